/*
 * Takes the text of a correction letter and shows how its transmission proceeds. OK hands control
 * to the list that owns the dialog; the list reads the memo, disables the controls, writes its
 * steps to the progress box and enables the controls again. The dialog then asks the list for the
 * outcome, and closes only after a stored letter.
 */
#include "edoc_control/U_CartaCorrecaoEletronicaDetalhe.h"

#include "edoc_control/U_CartaCorrecaoEletronicaLista.h"

#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace edoc_control {

namespace ui = platform::ui;

// The list passes itself as owner and as lista, so the reference stays valid for as long as the
// dialog exists.
TF_CartaCorrecaoEletronicaDetalhe::TF_CartaCorrecaoEletronicaDetalhe(QObject* owner, TF_CartaCorrecaoEletronicaLista& lista)
    : TF_DetailGrid5(owner, QStringLiteral("F_CartaCorrecaoEletronicaDetalhe")), lista_(lista)
{
    SetCaption(QStringLiteral("Carta de Correcao Eletrônica Detalhe"));
    SetClientSize(640, 460);
    B_Novo->setVisible(false);
    Novo1->SetVisible(false);
    B_Grava->setText(QStringLiteral("&OK"));
    B_Grava->OnClick = ui::method(this, &TF_CartaCorrecaoEletronicaDetalhe::B_GravaClick);
    Grava1->OnClick = ui::method(this, &TF_CartaCorrecaoEletronicaDetalhe::B_GravaClick);

    auto* l1 = new ui::Label(this, QStringLiteral("Label1"), QStringLiteral("Texto da Correção"));
    ui::setBounds(l1, 8, 48, 200, 16);
    cxMemoTextoCorrecao = new ui::Memo(this, QStringLiteral("cxMemoTextoCorrecao"));
    ui::setBounds(cxMemoTextoCorrecao, 8, 66, 624, 170);
    auto* l2 = new ui::Label(this, QStringLiteral("Label2"), QStringLiteral("Progresso da Operação"));
    ui::setBounds(l2, 8, 244, 200, 16);
    logProgresso = new ui::ProgressLog(this, QStringLiteral("logProgresso"));
    logProgresso->setReadOnly(true);
    ui::setBounds(logProgresso, 8, 262, 624, 190);
    FirstTabField = cxMemoTextoCorrecao;
}

void TF_CartaCorrecaoEletronicaDetalhe::limparFormulario()
{
    cxMemoTextoCorrecao->clear();
    logProgresso->Clear();
}

void TF_CartaCorrecaoEletronicaDetalhe::habilitarControles(bool habilita)
{
    // exibirLog handles pending window messages during a send, so a second click on OK could
    // otherwise start another send inside the first.
    B_Grava->setEnabled(habilita);
    B_Sair->setEnabled(habilita);
    cxMemoTextoCorrecao->setEnabled(habilita);
}

void TF_CartaCorrecaoEletronicaDetalhe::exibirLog(const QString& texto, ui::Color cor)
{
    logProgresso->AddLine(texto, cor, cor == ui::clRed);
    if (isVisible()) logProgresso->setFocus();
    // The send runs on the interface thread; without this call the new line would not be painted
    // until the send had ended.
    ui::application().ProcessMessages();
}

void TF_CartaCorrecaoEletronicaDetalhe::B_GravaClick(QObject*)
{
    // The list that showed the dialog sends: it was opened for the note's company.
    lista_.enviarCCE(this);
    // 135 is the status enviarCCE records once the letter is stored. With another status the
    // dialog stays open, keeping the typed text and the red log line for a new try.
    if (lista_.getcStat() != QLatin1String("135")) return;
    if (lista_.getcStatusEmail())
        ui::application().MessageBox(QStringLiteral("Carta de Correção enviada com sucesso! "), QStringLiteral("Informação"),
                                     ui::MB_OK | ui::MB_ICONINFORMATION);
    else
        ui::application().MessageBox(
            QStringLiteral("Carta de Correção enviada com sucesso! \rATENÇÃO: Ocorreu um erro de envio de e-mail do xml ao "
                           "destinatário. Por favor execute o reenvio de e-mail manualmente na tela anterior."),
            QStringLiteral("Atenção"), ui::MB_OK | ui::MB_ICONWARNING);
    Close();
}

}  // namespace edoc_control
