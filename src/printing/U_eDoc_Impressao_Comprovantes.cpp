/*
 * Runs a small choice dialog: two tick boxes, both ticked at creation, over the buttons of the
 * base print form. Preview and print both end in confirmaEscolha, which stores the mode in
 * vVisualiza and closes with mrOk, or warns and leaves the dialog open when neither box is ticked.
 * Leaving by B_SairClick gives mrCancel, and the boxes then mean nothing to the caller.
 */
#include "printing/U_eDoc_Impressao_Comprovantes.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Dialogs.h"

#include <QVBoxLayout>

namespace printing {

namespace ui = platform::ui;

TF_eDoc_Impressao_Comprovantes::TF_eDoc_Impressao_Comprovantes(QObject* owner)
    : TF_Print_Form5(owner, QStringLiteral("F_eDoc_Impressao_Comprovantes"))
{
    SetCaption(QStringLiteral("Impressão Comprovantes"));
    B_Imprime->SetCaption(QStringLiteral("Im&prime"));
    SetClientSize(300, 130);
    auto* corpo = new ui::Panel(this, QStringLiteral("Panel_Opcoes"));
    corpo->SetBevelOuter(ui::BevelKind::None);
    ui::setAlign(corpo, ui::Align::Client);
    auto* caixa = new QVBoxLayout(corpo);
    caixa->setContentsMargins(16, 12, 16, 12);
    cbxComprovanteEntrega = new ui::CheckBox(corpo, QStringLiteral("cbxComprovanteEntrega"), QStringLiteral("Comprovante de Entrega"));
    cbxRelacaoCanhotos = new ui::CheckBox(corpo, QStringLiteral("cbxRelacaoCanhotos"), QStringLiteral("Relação de Canhotos"));
    cbxComprovanteEntrega->SetChecked(true);
    cbxRelacaoCanhotos->SetChecked(true);
    caixa->addWidget(cbxComprovanteEntrega);
    caixa->addWidget(cbxRelacaoCanhotos);
    caixa->addStretch();
}

void TF_eDoc_Impressao_Comprovantes::FormCreate(QObject* Sender)
{
    TF_Print_Form5::FormCreate(Sender);
    // After the base's texts of the session's language.
    B_Imprime->SetCaption(QStringLiteral("Im&prime"));
}

void TF_eDoc_Impressao_Comprovantes::FormShow(QObject* Sender)
{
    TF_Print_Form5::FormShow(Sender);
    // Each showing starts in print mode, so a preview choice left from an earlier showing is not
    // carried over. The ticks are not reset here and keep their last state.
    vVisualiza = false;
}

void TF_eDoc_Impressao_Comprovantes::B_VisualizaClick(QObject* Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    confirmaEscolha(true);
}

void TF_eDoc_Impressao_Comprovantes::B_ImprimeClick(QObject*) { confirmaEscolha(false); }

void TF_eDoc_Impressao_Comprovantes::B_SairClick(QObject*) { SetModalResult(ui::mrCancel); }

void TF_eDoc_Impressao_Comprovantes::confirmaEscolha(bool visualiza)
{
    if (!cbxComprovanteEntrega->Checked() && !cbxRelacaoCanhotos->Checked()) {
        ui::MessageDlg(QStringLiteral("Não foi selecionado uma opção para impressão!"), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    // Stored before the modal result is set, so a caller that gets mrOk finds the mode of this
    // click.
    vVisualiza = visualiza;
    SetModalResult(ui::mrOk);
}

}  // namespace printing
