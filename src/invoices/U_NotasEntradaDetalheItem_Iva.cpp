// The IVA tab of a company of country 5860: the ICMS fields of the item under the IVA
// declaration's vocabulary ("Rubro" for the situation), with its "Inciso" and "Casilla".

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

// Builds the tab and handles leaving its edits. The edits work straight on columns of the item
// row, and the handlers share the inherited pairs of old and new values: entering the Rubro, base
// or rate stores the old one, and leaving it reads the new one and turns the difference into flags
// for ReavaliaSituacao. Each exit also calls Valor_Unitario, the Rubro after the re-evaluation and
// the base and rate before it. The old value must be stored on entry, or the comparison on exit
// runs against a stale one.
void TF_NotasEntradaDetalheItem::MontaIva()
{
    DBEditRubro = NovoEdit(TabIVA, "DBEditRubro", "CODIGO_SITUACAO_TRIBUTARIA", 8, 4, 50, "Rubro", 60);
    B_Rubro = new ui::SpeedButton(TabIVA, QStringLiteral("B_Rubro"), QStringLiteral("..."), QString());
    ui::setBounds(B_Rubro, 60, 20, 24, 22);
    DBText20 = new ui::DBText(TabIVA, QStringLiteral("DBText20"));
    DBText20->SetDataField(QStringLiteral("DESCRICAO_SITUACAO_TRIBUTARIA"));
    ui::setBounds(DBText20, 88, 22, 420, 20);
    // This text is created here and not through NovoEdit, so it is put in itemControls_ by hand.
    itemControls_.push_back(DBText20);
    DBEditAliquotaIVA = NovoEdit(TabIVA, "DBEditAliquotaIVA", "ICMS", 8, 46, 60, "Alíquota", 70);
    DBEditBaseIVA = NovoEdit(TabIVA, "DBEditBaseIVA", "BASE_CALCULO_ICMS", 84, 46, 100, "Base Cálculo", 100);
    DBEditImpostoIVA = NovoEdit(TabIVA, "DBEditImpostoIVA", "VALOR_ICMS_NFE", 196, 46, 100, "Valor Imposto", 100);
    DBEditInciso = NovoEdit(TabIVA, "DBEditInciso", "IVA_INCISO", 8, 88, 100, "Inciso", 100);
    DBEditCasilla = NovoEdit(TabIVA, "DBEditCasilla", "IVA_CAIXA", 120, 88, 100, "Casilla", 100);

    B_Rubro->OnClick = ui::method(this, &TF_NotasEntradaDetalheItem::B_RubroClick);
    LigaF3(DBEditRubro, B_Rubro);
    DBEditRubro->OnEnter = [this](QObject*) { sit_trib_Old = str("CODIGO_SITUACAO_TRIBUTARIA"); };
    DBEditRubro->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEditRubroExit);
    DBEditBaseIVA->OnEnter = [this](QObject*) { base_Old = num("BASE_CALCULO_ICMS"); };
    DBEditBaseIVA->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEditBaseIVAExit);
    DBEditAliquotaIVA->OnEnter = [this](QObject*) { aliq_Old = num("ICMS"); };
    DBEditAliquotaIVA->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEditAliquotaIVAExit);
    DBEditImpostoIVA->OnExit = ui::method(this, &TF_NotasEntradaDetalheItem::DBEditImpostoIVAExit);
}

void TF_NotasEntradaDetalheItem::B_RubroClick(QObject*)
{
    // A choice made with the button goes through the same steps as leaving the edit; when nothing
    // is chosen, nothing is validated or recomputed.
    if (EscolheSituacaoIcms(DBEditRubro)) DBEditRubroExit(B_Rubro);
}

void TF_NotasEntradaDetalheItem::DBEditRubroExit(QObject*)
{
    TF_NotasEntradaDetalhe* d = Detalhe();
    const QString situacao = str("CODIGO_SITUACAO_TRIBUTARIA");
    // Without a detail form the transfer and special regime arguments go in as 0. A refusal brings
    // the tab and the Rubro back before throwing, so neither the description nor the taxes are
    // touched for a refused code.
    if (!U_NotaEntradaRotinas::ValidaSituacaoTributariaICMS(situacao, false, DBEditAliquotaIVA,
                                                            d ? d->vnotaTransferenciaICMS : 0, DBEditImpostoIVA, nullptr,
                                                            QString(), d ? d->V_PossuiRegimeEspecial : 0)) {
        PageControl2->SetActivePage(TabIVA);
        SetActiveControl(DBEditRubro);
        throw data::Abort();
    }
    if (!situacao.trimmed().isEmpty() && Item().FindField(QStringLiteral("DESCRICAO_SITUACAO_TRIBUTARIA"))) {
        PoeTexto("DESCRICAO_SITUACAO_TRIBUTARIA",
                 U_NORVA::BuscaValor(QStringLiteral("Norva_fis.Situacao_tributaria"), QStringLiteral("descricao"),
                                     QStringLiteral("codigo_situacao_tributaria"), QString(),
                                     situacao.trimmed())
                     .toString());
    }
    // An empty Rubro warns and takes the focus back but does not throw, so the steps below still
    // run.
    if (DBEditRubro->Text().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Informe uma situação tributária válida"), ui::MsgDlgType::Error, ui::mbOK);
        U_NORVA::FocaControle(DBEditRubro);
    }
    sit_trib_New = situacao;
    // A first code is not a change: from empty to "10" gives false, from "10" to "20" gives true.
    const bool mudou = !sit_trib_Old.isEmpty() && sit_trib_Old != sit_trib_New;
    ReavaliaSituacao(false, mudou, mudou);
    Valor_Unitario(this);
}

void TF_NotasEntradaDetalheItem::DBEditBaseIVAExit(QObject*)
{
    Valor_Unitario(this);
    // Read after Valor_Unitario, so the comparison sees what that call left in the row. With 100
    // on entry and 120 now, only the third flag is true; with no difference the call is made with
    // all three false.
    base_New = num("BASE_CALCULO_ICMS");
    ReavaliaSituacao(false, false, base_New != base_Old);
}

void TF_NotasEntradaDetalheItem::DBEditAliquotaIVAExit(QObject*)
{
    Valor_Unitario(this);
    aliq_New = num("ICMS");
    const bool mudou = aliq_New != aliq_Old;
    // A new rate raises the second and third flags, where a new base raises the third alone.
    ReavaliaSituacao(false, mudou, mudou);
}

void TF_NotasEntradaDetalheItem::DBEditImpostoIVAExit(QObject*) { Valor_Unitario(this); }

}  // namespace invoices
