/*
 * Edits the freight row of the invoice detail, in which the user names another entry invoice by
 * supplier and number. The form keeps no data of its own: Vincula ties its controls to the
 * detail's Q_Frete_Nota and has to be called before the row is used. Leaving the supplier edit, or
 * picking from the search, refreshes the supplier's name in the row. Saving first turns supplier,
 * number and the detail's company into the invoice's sequence number, and goes on to the inherited
 * save only if exactly one invoice matches.
 */
#include "invoices/U_NotasEntradaFrete.h"

#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheDialogos.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

TF_NotasEntradaFrete* F_NotasEntradaFrete = nullptr;

// Builds the controls with their field names but no data source, which Vincula supplies later.
TF_NotasEntradaFrete::TF_NotasEntradaFrete(QObject* owner) : TF_DetailGrid2(owner, QStringLiteral("F_NotasEntradaFrete"))
{
    SetCaption(QStringLiteral("Rateio de Frete"));
    B_Novo->setVisible(false);
    resize(520, 170);
    auto* l1 = new ui::Label(this, QStringLiteral("Label1"), QStringLiteral("Fornecedor"));
    ui::setBounds(l1, 8, 56, 120, 16);
    DBEdit1 = new ui::DBEdit(this, QStringLiteral("DBEdit1"));
    DBEdit1->SetDataField(QStringLiteral("CODIGO_FORNECEDOR"));
    ui::setBounds(DBEdit1, 8, 72, 80, 22);
    b_fornecedor = new ui::SpeedButton(this, QStringLiteral("b_fornecedor"), QStringLiteral("..."));
    ui::setBounds(b_fornecedor, 90, 72, 24, 22);
    DBText1 = new ui::DBText(this, QStringLiteral("DBText1"));
    DBText1->SetDataField(QStringLiteral("RAZAO_SOCIAL"));
    ui::setBounds(DBText1, 118, 74, 390, 20);
    auto* l2 = new ui::Label(this, QStringLiteral("Label2"), QStringLiteral("Nota Entrada"));
    ui::setBounds(l2, 8, 100, 120, 16);
    DBEdit2 = new ui::DBEdit(this, QStringLiteral("DBEdit2"));
    DBEdit2->SetDataField(QStringLiteral("NOTA_ENTRADA"));
    ui::setBounds(DBEdit2, 8, 116, 106, 22);
    for (ui::DBEdit* e : {DBEdit1, DBEdit2}) ui::setColor(e, ui::clWhite);

    DBEdit1->OnExit = ui::method(this, &TF_NotasEntradaFrete::DBEdit1Exit);
    DBEdit1->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3) return;
        // Zeroing the key marks F3 as handled, so the edit does not process it again after the
        // search.
        key = 0;
        b_fornecedor->Click();
    };
    b_fornecedor->OnClick = ui::method(this, &TF_NotasEntradaFrete::b_fornecedorClick);
    // Routes the save button through this class, so that the invoice lookup comes before the
    // inherited save.
    B_Grava->OnClick = ui::method(this, &TF_NotasEntradaFrete::B_GravaClick);
    OnShow = ui::method(this, &TF_NotasEntradaFrete::FormShow);
}

TF_NotasEntradaFrete::~TF_NotasEntradaFrete()
{
    // Clears the global only if it still points at this form, so destroying another instance does
    // not unhook the current one.
    if (F_NotasEntradaFrete == this) F_NotasEntradaFrete = nullptr;
}

void TF_NotasEntradaFrete::Vincula(TF_NotasEntradaDetalhe& Detalhe)
{
    // Only the address is kept and the form does not own the detail, which must stay alive for as
    // long as the form is used.
    detalhe_ = &Detalhe;
    DBEdit1->SetDataSource(&Detalhe.DS_Frete_Nota);
    DBText1->SetDataSource(&Detalhe.DS_Frete_Nota);
    DBEdit2->SetDataSource(&Detalhe.DS_Frete_Nota);
}

data::Query& TF_NotasEntradaFrete::Linha() const
{
    // Guards against use before Vincula. Otherwise the result is the detail's own query, so
    // changes made through it show in the detail at once.
    if (!detalhe_) throw data::DataError(QStringLiteral("F_NotasEntradaFrete: no detail"));
    return detalhe_->Q_Frete_Nota;
}

void TF_NotasEntradaFrete::FormShow(QObject* Sender)
{
    // Set before the inherited FormShow so that it is already in place when that runs.
    FirstTabField = DBEdit1;
    TF_DetailGridBase::FormShow(Sender);
}

void TF_NotasEntradaFrete::b_fornecedorClick(QObject*)
{
    if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
    const QVariant r = pesquisa::Global2(
        QStringLiteral("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_fornecedor \"Código\", cgc \"CGC\", "
                       "nome_fantasia \"Fantasia\" FROM NORVA_MAT.Fornecedor"),
        2, 1, 1);
    // Closing the search without a choice leaves the row untouched and does not put it into edit.
    if (!pesquisa::Escolheu(r)) return;
    data::Query& q = Linha();
    // Only a row in browse state needs Edit; one already being inserted or edited keeps its state.
    if (q.State() == data::DataSetState::Browse) q.Edit();
    q.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).SetAsVariant(r);
    // Filling the field from code is not an exit from the edit, so the handler is called by hand
    // to bring the supplier's name up to date.
    DBEdit1Exit(DBEdit1);
}

void TF_NotasEntradaFrete::DBEdit1Exit(QObject*)
{
    // Merely tabbing through the edit outside an editing state must not write to the row.
    if (!EmEdicao(MainTable)) return;
    data::Query& q = Linha();
    const QVariant razao = U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.Fornecedor"), QStringLiteral("Razao_Social"),
                                               QStringLiteral("codigo_fornecedor"), QString(),
                                               q.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsVariant());
    q.FieldByName(QStringLiteral("razao_social")).SetAsVariant(razao);
}

void TF_NotasEntradaFrete::ObtemSequencialNota()
{
    data::Query& q = Linha();
    // What is typed counts, also when the focus has not left the edit yet.
    const QString numero = ActiveControl() == DBEdit2 ? DBEdit2->text() : q.FieldByName(QStringLiteral("NOTA_ENTRADA")).AsString();
    bool ok = false;
    // Surrounding blanks are accepted but the rest must be a whole number: " 1234 " gives 1234,
    // while "12a" or an empty edit raises the conversion error.
    const qlonglong n = numero.trimmed().toLongLong(&ok);
    if (!ok) throw data::ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(numero));
    data::Query s;
    s.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ sequencial_nota_entrada FROM NORVA_MAT.Nota_Entrada WHERE nota_entrada = :nota_entrada "
        "AND codigo_fornecedor = :codigo_fornecedor AND codigo_empresa = :codigo_empresa"));
    s.ParamByName(QStringLiteral("nota_entrada")).SetAsFloat(double(n));
    s.ParamByName(QStringLiteral("codigo_fornecedor")).SetAsFloat(q.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).AsFloat());
    // The company comes from the invoice open in the detail, so an invoice of another company with
    // the same number and supplier is not found.
    s.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(detalhe_->Nota().FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    s.Open();
    if (s.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Nenhuma nota de entrada da empresa com este número e fornecedor! Por favor verifique!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        throw data::Abort();
    }
    // With two or more matches nothing tells which one is meant, so the save stops instead of
    // taking the first.
    if (s.RecordCount() > 1) {
        ui::MessageDlg(QStringLiteral("Há mais de uma nota de entrada da empresa com este número e fornecedor! Por favor verifique!"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        throw data::Abort();
    }
    // The row is touched only after the number has parsed and a single invoice was found, so a
    // refusal leaves its sequence number as it was.
    if (q.State() == data::DataSetState::Browse) q.Edit();
    q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(s.FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat());
}

void TF_NotasEntradaFrete::B_GravaClick(QObject* Sender)
{
    // An exception from the lookup skips the inherited save, so the row is not saved with an
    // unresolved invoice.
    ObtemSequencialNota();
    TF_DetailGrid2::B_GravaClick(Sender);
}

}  // namespace invoices
