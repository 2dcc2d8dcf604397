#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"

#include "payables/U_Titulo_Pagar_Controles.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace controles;

namespace {
QString L(const char* s) { return QString::fromUtf8(s); }
}  // namespace

QString NomeArquivoSeguro(const QString& Nome)
{
    QString n = Nome;
    const int barra = std::max(n.lastIndexOf(QLatin1Char('/')), n.lastIndexOf(QLatin1Char('\\')));
    if (barra >= 0) n = n.mid(barra + 1);
    QString limpo;
    for (const QChar c : n)
        if (c.unicode() >= 0x20 && c != QChar(0x7f) && c != QLatin1Char(':')) limpo += c;
    limpo = limpo.trimmed();
    if (limpo.isEmpty() || limpo == "." || limpo == "..") return QStringLiteral("anexo");
    return limpo;
}

bool AnexoPodeSerAberto(const QString& Nome, const QByteArray& Dados)
{
    static const QStringList kTipos = {"pdf", "png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp", "txt", "csv", "xml",
                                       "rtf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "odt", "ods", "odp"};
    if (!kTipos.contains(QFileInfo(Nome).suffix().toLower())) return false;
    // The name is not all: the desktop may go by the content, so a program under a document's
    // name is refused as well.
    static const QList<QByteArray> kProgramas = {QByteArray("\x7f" "ELF"), QByteArray("MZ"), QByteArray("#!"),
                                                 QByteArray("\xca\xfe\xba\xbe"), QByteArray("\xcf\xfa\xed\xfe"),
                                                 QByteArray("\xce\xfa\xed\xfe")};
    for (const QByteArray& m : kProgramas)
        if (Dados.startsWith(m)) return false;
    return true;
}

QString GravaAnexoTemporario(const QString& Nome, const QByteArray& Dados, const QString& Subpasta)
{
    // A folder of its own per attachment: two files of one name never replace each other.
    const QString pasta = platform::files::SubpastaTrabalho(Subpasta.isEmpty() ? QStringLiteral("Anexos")
                                                                                : QStringLiteral("Anexos/") + NomeArquivoSeguro(Subpasta));
    const QString caminho = pasta + QLatin1Char('/') + NomeArquivoSeguro(Nome);
    try {
        platform::files::GravaArquivo(caminho, Dados);
    } catch (const platform::files::EArquivo& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
    return caminho;
}

QString AbreAnexo(const QString& Tabela, const QString& Chave, double Id)
{
    // The names come from the code, never from the row.
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT NOME_ARQUIVO, ARQUIVO FROM %1 WHERE %2 = :ID").arg(Tabela, Chave));
    q.ParamByName(QStringLiteral("ID")).SetAsFloat(Id);
    q.Open();
    if (q.IsEmpty()) return QString();
    const QString nome = q.Fields(0).AsString();
    const QByteArray dados = q.Fields(1).AsBytes();
    if (!AnexoPodeSerAberto(NomeArquivoSeguro(nome), dados)) {
        ui::MessageDlg(L("O anexo \"%1\" não é um documento que possa ser aberto (PDF, imagem, documento de escritório ou texto).")
                           .arg(NomeArquivoSeguro(nome)),
                       ui::MsgDlgType::Warning, ui::mbOK);
        return QString();
    }
    const QString caminho = GravaAnexoTemporario(nome, dados, QStringLiteral("%1-%2").arg(Tabela).arg(Id, 0, 'f', 0));
    U_NORVA::AbreArquivo(caminho);
    return caminho;
}

TF_Titulo_Pagar_Detalhe_Anexos::TF_Titulo_Pagar_Detalhe_Anexos(QObject* owner)
    : TF_DetailGrid5(owner, QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos"))
{
    SetCaption(L("Título Pagar Detalhe Anexos"));
    SetClientSize(560, 230);
    data::DataSource* ds = F_Titulo_Pagar_Detalhe ? &F_Titulo_Pagar_Detalhe->DS_TituloPagarAnexos : nullptr;
    rotulo(this, "Label1", "Arquivo", 12, 64, 80);
    edtArquivo = campoEdit(this, "edtArquivo", ds, "NOME_ARQUIVO", 100, 60, 420);
    edtArquivo->SetReadOnly(true);
    ui::setColor(edtArquivo, ui::clMenu);
    B_Anexo = busca(this, "B_Anexo", 522, 60);
    B_Anexo->SetHint(QStringLiteral("Escolhe o arquivo (F3)"));
    rotulo(this, "Label2", "Descrição", 12, 92, 80);
    edtDescricao = new ui::DBMemo(this, QStringLiteral("edtDescricao"));
    edtDescricao->SetDataSource(ds);
    edtDescricao->SetDataField(QStringLiteral("DESCRICAO"));
    edtDescricao->MaxLength = 250;
    ui::setBounds(edtDescricao, 100, 90, 446, 120);
    B_Anexo->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Anexos::B_AnexoClick);
    edtArquivo->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3) return;
        key = 0;
        B_Anexo->Click();
    };
    B_Novo->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe_Anexos::B_NovoAnexoClick);
    OnShow = [this](QObject* s) { FormShow(s); };
    OnCreate = [this](QObject* s) { FormCreateAnexos(s); };
}

void TF_Titulo_Pagar_Detalhe_Anexos::FormCreateAnexos(QObject* Sender)
{
    TF_DetailGrid5::FormCreate(Sender);
    OnCommit = [this](int Operacao) {
        if (Operacao == 0) gravaArquivo();
    };
}

void TF_Titulo_Pagar_Detalhe_Anexos::FormShow(QObject* Sender)
{
    arquivoAnexado.clear();
    if (ui::canFocus(edtArquivo)) SetActiveControl(edtArquivo);
    TF_DetailGridBase::FormShow(Sender);
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_AnexoClick(QObject*)
{
    ui::FileDialogOptions o;
    o.Filter = QStringLiteral("*.*|*.*");
    QStringList nomes;
    if (!ui::dialogs().OpenFile(o, nomes) || nomes.isEmpty()) return;
    arquivoAnexado = nomes.first();
    if (ui::canFocus(edtDescricao)) SetActiveControl(edtDescricao);
    if (MainTable && MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    if (MainTable) MainTable->FieldByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(NomeArquivoSeguro(QFileInfo(arquivoAnexado).fileName()));
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_NovoAnexoClick(QObject* Sender)
{
    if (ui::canFocus(edtArquivo)) SetActiveControl(edtArquivo);
    TF_DetailGrid5::B_NovoClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Anexos::gravaArquivo()
{
    if (arquivoAnexado.isEmpty()) return;
    const std::optional<QByteArray> bytes = platform::files::LeArquivo(arquivoAnexado);
    if (!bytes) throw data::DataError(L("Não foi possível ler o arquivo \"%1\".").arg(arquivoAnexado));
    data::Query q;
    q.SQL.Add(QStringLiteral("UPDATE NORVA_FIN.TITULO_PAGAR_ANEXOS"));
    q.SQL.Add(QStringLiteral("   SET ARQUIVO = :ARQUIVO"));
    q.SQL.Add(QStringLiteral("WHERE ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS"));
    q.ParamByName(QStringLiteral("ARQUIVO")).SetAsBlob(*bytes);
    q.ParamByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS")).SetAsFloat(MainTable->FieldByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS")).AsFloat());
    q.ExecSQL();
    arquivoAnexado.clear();
}

}  // namespace payables
