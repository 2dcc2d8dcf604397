#include "payables/U_Copia_Config_Boleto.h"

#include "payables/U_Titulo_Pagar_Controles.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace controles;

TF_Copia_Config_Boleto* F_Copia_Config_Boleto = nullptr;

namespace {
QString L(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TF_Copia_Config_Boleto::TF_Copia_Config_Boleto(QObject* owner) : TFilter(owner, QStringLiteral("F_Copia_Config_Boleto"))
{
    SetCaption(L("Copiar Configuração do Boleto de um Banco para Outro"));
    SetClientSize(560, 190);
    QWidget* p = this;
    rotulo(p, "Label1", "Banco Origem", 12, 64, 130);
    L_BancoOrigem = rotulo(p, "L_BancoOrigem", "", 150, 64, 390);
    rotulo(p, "Label2", "Tipo de CodBar Origem", 12, 92, 130);
    L_TipoCodBarOrigem = rotulo(p, "L_TipoCodBarOrigem", "", 150, 92, 390);
    rotulo(p, "Label3", "Banco Destino", 12, 124, 130);
    edtBanco = new ui::Edit(p, QStringLiteral("edtBanco"));
    ui::setBounds(edtBanco, 150, 120, 70, 22);
    ui::setColor(edtBanco, ui::clWindow);
    edtBanco->SetText(QStringLiteral("0"));
    b_banco = busca(p, "b_banco", 224, 120);
    Label36 = rotulo(p, "Label36", "", 256, 124, 290);

    // The SQL of the copy: the type under a new key of the destination bank, not its default,
    // and every position of the type under new keys of its own.
    Q_ExecCopia.SQL.SetText(QStringLiteral(
        "BEGIN /*PRG #3564*/\n"
        "  INSERT INTO NORVA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO)\n"
        "  SELECT NORVA_FIN.SQ_TIPO_CODBAR.NEXTVAL, :Codigo_Banco_Destino, T.DESCRICAO\n"
        "    FROM NORVA_FIN.TIPO_CODBAR T WHERE T.ID_TIPO_CODBAR = :id_tipo_codbar_origem;\n"
        "  INSERT INTO NORVA_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, CODIGO_BANCO, ORDEM, DESCRICAO, NOME_CAMPO,\n"
        "                                       POSICAO, TAMANHO, TIPO)\n"
        "  SELECT NORVA_FIN.SQ_CONFIG_BOLETO.NEXTVAL, NORVA_FIN.SQ_TIPO_CODBAR.CURRVAL, :Codigo_Banco_Destino, C.ORDEM, C.DESCRICAO,\n"
        "         C.NOME_CAMPO, C.POSICAO, C.TAMANHO, C.TIPO\n"
        "    FROM NORVA_FIN.CONFIG_BOLETO C\n"
        "   WHERE C.ID_TIPO_CODBAR = :id_tipo_codbar_origem\n"
        "     AND EXISTS (SELECT 1 FROM NORVA_FIN.TIPO_CODBAR T WHERE T.ID_TIPO_CODBAR = :id_tipo_codbar_origem);\n"
        "END;"));

    b_banco->OnClick = ui::method(this, &TF_Copia_Config_Boleto::b_bancoClick);
    edtBanco->OnExit = ui::method(this, &TF_Copia_Config_Boleto::edtBancoExit);
    edtBanco->OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers) { edtBancoKeyDown(s, k); };
    edtBanco->OnKeyPress = [](QObject*, QChar& k) {
        // Digits and the editing keys (backspace, Enter, Ctrl+letters).
        if (!k.isNull() && !k.isDigit() && k.unicode() >= 0x20) k = QChar();
    };
    // The destination's name follows the code as it is typed, as on leaving the edit: the
    // dialog has no other field to move to.
    edtBanco->OnChange = ui::method(this, &TF_Copia_Config_Boleto::edtBancoExit);
}

void TF_Copia_Config_Boleto::b_bancoClick(QObject*)
{
    if (!framework::F_PesquisaGlobal) framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    framework::TF_PesquisaGlobal& p = *framework::F_PesquisaGlobal;
    p.Query.SQL.Clear();
    p.Query.SQL.SetText(L("SELECT /*PRG #3564*/ Nome \"Nome\", codigo_banco \"Código\" FROM NORVA_FIN.Banco "
                          "WHERE UPPER(Nome) LIKE UPPER(:WordSearch) ORDER BY Nome"));
    p.ResultField = 2;
    p.WordSearch = true;
    const QVariant r = p.Open();
    if (r.isNull() || !r.isValid()) return;
    edtBanco->SetText(QString::number(r.toLongLong()));
    edtBancoExit(edtBanco);
}

void TF_Copia_Config_Boleto::edtBancoExit(QObject*)
{
    const double banco = edtBanco->Text().trimmed().toDouble();
    const QVariant nome = banco != 0 ? U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.Banco"), QStringLiteral("Nome"),
                                                           QStringLiteral("codigo_banco"), QString(), banco)
                                     : QVariant();
    Label36->SetCaption(nome.isNull() ? QString() : nome.toString());
}

void TF_Copia_Config_Boleto::edtBancoKeyDown(QObject*, int& Key)
{
    if (Key != Qt::Key_F3) return;
    Key = 0;
    b_banco->Click();
}

void TF_Copia_Config_Boleto::B_OKClick(QObject* Sender)
{
    TFilter::B_OKClick(Sender);
    bool ok = false;
    const double destino = edtBanco->Text().trimmed().toDouble(&ok);
    const bool existe = ok && !U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.Banco"), QStringLiteral("codigo_banco"),
                                                   QStringLiteral("codigo_banco"), QString(), destino)
                                   .isNull();
    if (!existe) {
        ui::application().MessageBox(L("Banco Destino informado (") + edtBanco->Text() + L(") não encontrado !\nInforme um Banco válido!"),
                                     L(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    data::Database& db = *Q_ExecCopia.database();
    if (!db.InTransaction()) db.StartTransaction();
    try {
        Q_ExecCopia.ParamByName(QStringLiteral("id_tipo_codbar_origem")).SetAsFloat(idTipoCodBarOrigem);
        Q_ExecCopia.ParamByName(QStringLiteral("Codigo_Banco_Destino")).SetAsFloat(destino);
        Q_ExecCopia.ExecSQL();
        if (db.InTransaction()) db.Commit();
    } catch (const data::Abort&) {
        if (db.InTransaction()) db.Rollback();
        throw;
    } catch (const std::exception& e) {
        if (db.InTransaction()) db.Rollback();
        ui::application().MessageBox(L("Problemas ao Copiar Tipo. Processo Cancelado!\n\n") + QString::fromUtf8(e.what()),
                                     L(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
    }
}

}  // namespace payables
