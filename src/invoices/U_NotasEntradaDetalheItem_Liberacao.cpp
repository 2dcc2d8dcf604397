// The liberation boxes of the ICMS, IPI, PIS/COFINS and ISS tabs: while a box is ticked its
// value is typed by hand and the recomputations leave it alone; unticking it by hand locks the
// value again and recomputes it. The box's flag lives in the item row, so a typed value
// survives saving.

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotaEntradaRotinas.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "platform/ui/Color.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {


// Handles the click of every liberation box in one method, which picks its branch by the name of
// the field the box is bound to. A branch stores the flag in the item row and, except for the
// manual taxation box, unticks the box and stops when the tax lacks the data it depends on.
// Otherwise a routine of U_NotaEntradaRotinas adjusts the edits, and then a ticked box takes the
// focus to its value while one unticked by the user calls ReavaliaSituacao with the flag of that
// tax. The row must be in edit or insert, since the flag is written to it.
void trava(ui::DBEdit* e)
{
    e->SetReadOnly(true);
    ui::setColor(e, ui::clBtnFace);
}

void focaSePuder(ui::Form* form, QWidget* w)
{
    if (ui::canFocus(w)) form->SetActiveControl(w);
}

}  // namespace

void TF_NotasEntradaDetalheItem::chkLiberadoICMSClick(QObject* Sender)
{
    auto* box = qobject_cast<ui::DBCheckBox*>(Sender);
    if (!box) return;
    data::Query& item = Item();
    if (!item.Active()) return;
    const auto estado = item.State();
    // A box also changes when the form merely shows another row; outside edit and insert there is
    // nothing to write or recompute.
    if (estado != data::DataSetState::Edit && estado != data::DataSetState::Insert) return;

    const bool marcado = box->Checked();
    // Recomputing is kept for clicks made by the user, so a box changed by code does not set off a
    // new calculation.
    const bool peloUsuario = CliquePeloUsuario(box);
    const QString campo = box->DataField().toUpper();
    const auto gravaFlag = [this](ui::DBCheckBox* b) {
        PoeValor(b->DataField().toLatin1().constData(), b->Checked() ? 1 : 0);
    };
    const auto desmarca = [](ui::DBCheckBox* b) {
        if (b->Checked()) b->SetChecked(false);
    };
    TF_NotasEntradaDetalhe* d = Detalhe();

    if (campo == QLatin1String("TRIBUTACAO_ALTERADA_MANUAL")) {
        gravaFlag(box);
        U_NotaEntradaRotinas::AtualizaCampoLiberacao(DBEdit4, box);
        if (marcado) focaSePuder(this, DBEdit4);
        if (peloUsuario) {
            desmarca(chkLiberadoICMS);
            // Ticking raises only the third flag; unticking raises the second, third, sixth,
            // eighth and ninth, so more is worked out again when the manual taxation is given up.
            ReavaliaSituacao(false, !marcado, true, false, false, !marcado, false, !marcado, !marcado);
        }
    } else if (campo == QLatin1String("LIBERADO_VALOR_ICMS_NFE")) {
        gravaFlag(box);
        // Without a situation code there is nothing to validate the value against, so the box is
        // unticked and the value locked.
        if (item.FieldByName(QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA")).IsNull()) {
            desmarca(box);
            trava(DBEdit5);
            return;
        }
        U_NotaEntradaRotinas::ValidaSituacaoTributariaICMS(str("CODIGO_SITUACAO_TRIBUTARIA"), false, DBEdit18,
                                                           d ? d->vnotaTransferenciaICMS : 0, DBEdit5, box, QString(),
                                                           d ? d->V_PossuiRegimeEspecial : 0);
        // The validation received the box, so its state is read again here and not taken from
        // marcado.
        if (box->Checked() && ui::canFocus(DBEdit5)) SetActiveControl(DBEdit5);
        else if (!box->Checked() && peloUsuario) ReavaliaSituacao(false, false, true);
    } else if (campo == QLatin1String("LIBERADO_VALOR_IPI_NFE")) {
        gravaFlag(box);
        if (item.FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_IPI")).IsNull()) {
            desmarca(box);
            trava(DBEdit21);
            return;
        }
        U_NotaEntradaRotinas::ValidaSituacaoTributariaIPI(str("SITUACAO_TRIBUTARIA_IPI"), false, DBEdit21, DBEdit48, box);
        if (box->Checked()) focaSePuder(this, DBEdit48);
        else if (peloUsuario) ReavaliaSituacao(false, false, false, false, true);
    } else if (campo == QLatin1String("LIBERADO_VALOR_ISS")) {
        gravaFlag(box);
        // Both base and rate must be above zero: a base of 100 with a rate of 0 unticks the box
        // and locks the value.
        if (!(num("BASE_CALCULO_ISS") > 0) || !(num("ALIQUOTA_ISS") > 0)) {
            desmarca(box);
            trava(DBEdit60);
            return;
        }
        U_NotaEntradaRotinas::AtualizaCheckLiberacao(DBEdit58, DBEdit59, DBEdit60, box);
        if (box->Checked()) focaSePuder(this, DBEdit60);
        else if (peloUsuario) ReavaliaSituacao(false, false, false, false, false, false, false, false, false, true);
    } else if (campo == QLatin1String("LIBERADO_VALOR_PIS_NFE") || campo == QLatin1String("LIBERADO_VALOR_COFINS_NFE")) {
        // PIS and COFINS share one situation code and one validation, so both flags are stored
        // whichever box was clicked, and a missing code unticks and locks both.
        gravaFlag(chkLiberadoPIS);
        gravaFlag(chkLiberadoCOFINS);
        if (item.FieldByName(QStringLiteral("SITUACAO_TRIBUTARIA_PIS")).IsNull()) {
            desmarca(chkLiberadoPIS);
            trava(DBEdit56);
            desmarca(chkLiberadoCOFINS);
            trava(DBEdit57);
            return;
        }
        U_NotaEntradaRotinas::ValidaSituacaoTributariaPisCofins(str("SITUACAO_TRIBUTARIA_PIS"), false, DBEdit53, DBEdit56,
                                                                DBEdit54, DBEdit57, chkLiberadoPIS, chkLiberadoCOFINS);
        const bool ehPis = box == chkLiberadoPIS;
        // Only the tax of the clicked box is recomputed: the eighth flag stands for PIS, the ninth
        // for COFINS.
        if (box->Checked()) focaSePuder(this, ehPis ? DBEdit56 : DBEdit57);
        else if (peloUsuario) ReavaliaSituacao(false, false, false, false, false, false, false, ehPis, !ehPis);
    } else if (campo == QLatin1String("LIBERA_VALOR_DESONERACAO")) {
        gravaFlag(box);
        U_NotaEntradaRotinas::AtualizaCampoLiberacao(DBEdit26, box);
        if (item.FieldByName(QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA")).IsNull()) {
            desmarca(box);
            trava(DBEdit26);
            return;
        }
        // Read-only is switched off in both cases, because this value is opened and closed by
        // enabling the edit, below, with the colours following the same state.
        DBEdit26->SetReadOnly(false);
        if (box->Checked()) focaSePuder(this, DBEdit26);
        else if (peloUsuario)
            ReavaliaSituacao(false, false, false, false, false, false, false, false, false, false, true);
        DBEdit26->setEnabled(box->Checked());
        ui::setColor(DBEdit26, box->Checked() ? kDigitavel : ui::clBtnFace);
        ui::setFontColor(DBEdit26, box->Checked() ? ui::clBlack : ui::clGray);
    }
}

}  // namespace invoices
