// The title detail's attachments tab: the list, adding, changing and deleting through the
// attachment dialog, opening a stored file, and the two views of the invoice behind the
// title (its attachments and its titles).

#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {
QString L(const char* s) { return QString::fromUtf8(s); }
}  // namespace

void TF_Titulo_Pagar_Detalhe::criaAbaAnexos()
{
    cxGridAnexosDBTV = new ui::DBGrid(tabAnexos, QStringLiteral("cxGridAnexosDBTV"));
    ui::setBounds(cxGridAnexosDBTV, 8, 8, 890, 360);
    cxGridAnexosDBTV->SetDataSource(&DS_TituloPagarAnexos);
    cxGridAnexosDBTV->SetReadOnly(true);
    cxGridAnexosDBTV->AddColumn(QStringLiteral("DESCRICAO"), L("Descrição"), 560);
    cxGridAnexosDBTV->AddColumn(QStringLiteral("NOME_ARQUIVO"), QStringLiteral("Arquivo"), 300);
    cxGridAnexosDBTV->ColumnsChanged();
    B_AdicionaAnexos = new ui::SpeedButton(tabAnexos, QStringLiteral("B_AdicionaAnexos"), QStringLiteral("&Adiciona"), QStringLiteral("Adiciona Anexo"));
    ui::setBounds(B_AdicionaAnexos, 906, 8, 92, 26);
    B_ExcluiAnexos = new ui::SpeedButton(tabAnexos, QStringLiteral("B_ExcluiAnexos"), QStringLiteral("E&xclui   "), QStringLiteral("Exclui Anexo"));
    ui::setBounds(B_ExcluiAnexos, 906, 38, 92, 26);
    B_ModificaAnexos = new ui::SpeedButton(tabAnexos, QStringLiteral("B_ModificaAnexos"), QStringLiteral("&Modifica"), QStringLiteral("Modifica Anexo"));
    ui::setBounds(B_ModificaAnexos, 906, 68, 92, 26);
    B_AdicionaAnexos->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::B_AdicionaAnexosClick);
    B_ExcluiAnexos->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::B_ExcluiAnexosClick);
    B_ModificaAnexos->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::B_ModificaAnexosClick);
    PopupAnexos = new ui::PopupMenu(cxGridAnexosDBTV, QStringLiteral("PopupAnexos"));
    MenuItem4 = PopupAnexos->Add(QStringLiteral("MenuItem4"), QStringLiteral("&Adiciona"), QString(), [this](QObject* s) { B_AdicionaAnexosClick(s); });
    MenuItem5 = PopupAnexos->Add(QStringLiteral("MenuItem5"), QStringLiteral("&Modifica"), QString(), [this](QObject* s) { B_ModificaAnexosClick(s); });
    MenuItem7 = PopupAnexos->Add(QStringLiteral("MenuItem7"), QStringLiteral("&Exclui"), QString(), [this](QObject* s) { B_ExcluiAnexosClick(s); });
    ui::setPopupMenu(cxGridAnexosDBTV, PopupAnexos);
    cxGridAnexosDBTV->OnDblClick = [this](QObject* s) { B_ModificaAnexosClick(s); };
    // The file name is a link: a click on it opens the file.
    QObject::connect(cxGridAnexosDBTV, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 1) ui::run([this] { cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick(); });
    });

    Q_TituloPagarAnexos.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ A.ID_TITULO_PAGAR_ANEXOS, A.SEQUENCIAL_TITULO_PAGAR, A.DESCRICAO, A.NOME_ARQUIVO
  FROM NORVA_FIN.TITULO_PAGAR_ANEXOS A
 WHERE A.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY A.ID_TITULO_PAGAR_ANEXOS)"));
    Q_TituloPagarAnexos.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).DataType = data::FieldType::Float;
    Q_TituloPagarAnexos.CachedUpdates = true;
    Q_TituloPagarAnexos.UpdateObject = &UPD_TituloPagarAnexos;
    UPD_TituloPagarAnexos.InsertSQL.SetText(QStringLiteral(
        "INSERT /*PRG #4044*/ INTO NORVA_FIN.TITULO_PAGAR_ANEXOS (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO) "
        "VALUES (:ID_TITULO_PAGAR_ANEXOS, :SEQUENCIAL_TITULO_PAGAR, :DESCRICAO, :NOME_ARQUIVO)"));
    UPD_TituloPagarAnexos.ModifySQL.SetText(QStringLiteral(
        "UPDATE /*PRG #4044*/ NORVA_FIN.TITULO_PAGAR_ANEXOS SET ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS, "
        "SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, DESCRICAO = :DESCRICAO, NOME_ARQUIVO = :NOME_ARQUIVO "
        "WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS"));
    UPD_TituloPagarAnexos.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG #4044*/ FROM NORVA_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS"));
    Q_TituloPagarAnexos.AfterOpen = [this](data::DataSet&) {
        const bool tem = !Q_TituloPagarAnexos.IsEmpty();
        B_ModificaAnexos->setEnabled(tem);
        B_ExcluiAnexos->setEnabled(tem);
    };
    Q_TituloPagarAnexos.AfterInsert = [this](data::DataSet&) {
        Q_TituloPagarAnexos.FieldByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS"))
            .SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_TITULO_PAGAR_ANEXOS")));
        Q_TituloPagarAnexos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    };
    Q_TituloPagarAnexos.BeforePost = [this](data::DataSet&) {
        if (Q_TituloPagarAnexos.FieldByName(QStringLiteral("NOME_ARQUIVO")).AsString().trimmed().isEmpty()) {
            ui::MessageDlg(L("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique."), ui::MsgDlgType::Error, ui::mbOK);
            throw data::Abort();
        }
        if (Q_TituloPagarAnexos.FieldByName(QStringLiteral("DESCRICAO")).AsString().trimmed().isEmpty()) {
            ui::MessageDlg(L("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique."),
                           ui::MsgDlgType::Error, ui::mbOK);
            throw data::Abort();
        }
    };

    // The invoice group's buttons.
    B_AnexosNotaEntrada = new ui::SpeedButton(pnlBotoesNotaEntrada, QStringLiteral("B_AnexosNotaEntrada"), QStringLiteral(" &Anexos"), QString());
    ui::setBounds(B_AnexosNotaEntrada, 4, 3, 90, 26);
    SpeedButton6 = new ui::SpeedButton(pnlBotoesNotaEntrada, QStringLiteral("SpeedButton6"), QStringLiteral("&Vencimentos"), QString());
    ui::setBounds(SpeedButton6, 98, 3, 100, 26);
    B_AnexosNotaEntrada->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::B_AnexosNotaEntradaClick);
    SpeedButton6->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::SpeedButton6Click);
}

void TF_Titulo_Pagar_Detalhe::ReabreAnexos(double Chave)
{
    Q_TituloPagarAnexos.Close();
    Q_TituloPagarAnexos.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(Chave);
    Q_TituloPagarAnexos.Open();
}

void TF_Titulo_Pagar_Detalhe::tabAnexosShow()
{
    B_AdicionaAnexos->setEnabled(true);
    MenuItem4->SetEnabled(true);
    const bool tem = Q_TituloPagarAnexos.Active() && !Q_TituloPagarAnexos.IsEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{B_ModificaAnexos, B_ExcluiAnexos}) w->setEnabled(tem);
    MenuItem5->SetEnabled(tem);
    MenuItem7->SetEnabled(tem);
}

void TF_Titulo_Pagar_Detalhe::B_AdicionaAnexosClick(QObject*)
{
    if (B_AdicionaAnexos->isEnabled() && emEdicao()) {
        if (MainTable->State() == data::DataSetState::Insert) {
            Grava();
            if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
        }
        F_Titulo_Pagar_Detalhe_Anexos->NovoRegistro(Q_TituloPagarAnexos);
        if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    }
    if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    ReabreAnexos(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
}

void TF_Titulo_Pagar_Detalhe::B_ModificaAnexosClick(QObject*)
{
    if (!B_ModificaAnexos->isEnabled() || !Q_TituloPagarAnexos.Active() || Q_TituloPagarAnexos.IsEmpty()) return;
    if (MainTable->State() == data::DataSetState::Insert) {
        Grava();
        if (MainTable->State() == data::DataSetState::Browse) MainTable->Edit();
    }
    F_Titulo_Pagar_Detalhe_Anexos->AlteraRegistro(Q_TituloPagarAnexos);
}

void TF_Titulo_Pagar_Detalhe::B_ExcluiAnexosClick(QObject*)
{
    if (!B_ExcluiAnexos->isEnabled() || !Q_TituloPagarAnexos.Active() || Q_TituloPagarAnexos.IsEmpty()) return;
    F_Titulo_Pagar_Detalhe_Anexos->ExcluiRegistro(Q_TituloPagarAnexos, true, ui::mrNone);
    ReabreAnexos(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
}

void TF_Titulo_Pagar_Detalhe::cxGridAnexosDBTVNOME_ARQUIVOPropertiesStartClick()
{
    if (!Q_TituloPagarAnexos.Active() || Q_TituloPagarAnexos.IsEmpty()) return;
    AbreAnexo(QStringLiteral("NORVA_FIN.TITULO_PAGAR_ANEXOS"), QStringLiteral("ID_TITULO_PAGAR_ANEXOS"),
              Q_TituloPagarAnexos.FieldByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS")).AsFloat());
}

void TF_Titulo_Pagar_Detalhe::B_AnexosNotaEntradaClick(QObject*)
{
    if (!B_AnexosNotaEntrada->isEnabled() || !Q_NotaEntrada.Active() || Q_NotaEntrada.IsEmpty()) return;
    auto* v = ui::CreateForm<TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada>(this);
    struct Libera {
        TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada* v;
        ~Libera() { v->Free(); }
    } libera{v};
    v->Q_NotaEntradaAnexos.Close();
    v->Q_NotaEntradaAnexos.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))
        .SetAsFloat(Q_NotaEntrada.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat());
    v->Q_NotaEntradaAnexos.Open();
    if (!v->Q_NotaEntradaAnexos.IsEmpty()) v->ShowModal();
    else ui::MessageDlg(L("ATENÇÃO! A Nota Fiscal selecionada não possue anexos."), ui::MsgDlgType::Warning, ui::mbOK);
}

void TF_Titulo_Pagar_Detalhe::SpeedButton6Click(QObject*)
{
    if (!Q_NotaEntrada.Active() || Q_NotaEntrada.IsEmpty()) return;
    const double nota = Q_NotaEntrada.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).AsFloat();
    if (nota < 1) return;
    auto* v = ui::CreateForm<TF_Titulo_Pagar_Vencimentos_Notas_Entrada>(this);
    struct Libera {
        TF_Titulo_Pagar_Vencimentos_Notas_Entrada* v;
        ~Libera() { v->Free(); }
    } libera{v};
    v->pb_Sequencial_Nota_Entrada = int(nota);
    v->ShowModal();
}

}  // namespace payables
