// "Inutiliza" of the in-process manager: the voiding dialog for the NF-e and NFS-e pages, and
// the NF-e component's voiding the dialog calls back for a company outside the server.

#include "U_eDoc_Nativo.h"

#include "edoc_control/U_Inutilizacao_eDoc.h"

#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

// Kept as UTF-8 bytes, so it has to go through QString::fromUtf8 before it is shown; a Latin-1
// conversion would break the accents.
const char* const kAvisoInutilizacaoCTe =
    "A partir de 24/04/2023 para ambientes de homologação e 26/06/2023 para ambientes de produção o serviço de "
    "Inutilização de CT-e será desativado pela SEFAZ conforme Norma Técnica 2023.001";

}  // namespace

void TF_eDoc_Nativo::inutilizarFacade()
{
    // A page counts as showing only when it is both visible and the active one, because a page
    // control can keep a hidden tab as its active page.
    const auto mostrando = [this](ui::TabSheet* t) { return t->TabVisible() && PageControl1->ActivePage() == t; };
    if (mostrando(TabSheetMDFe)) {
        ui::MessageDlg(QStringLiteral("Falta Desenvolver!"), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    if (TabSheetCTe->TabVisible() || mostrando(TabSheetViagem)) {
        ui::MessageDlg(QString::fromUtf8(kAvisoInutilizacaoCTe), ui::MsgDlgType::Error, ui::mbOK);
        return;
    }
    auto* f = ui::CreateForm<edoc_control::TF_Inutilizacao_eDoc>(this);
    // Frees the dialog on every way out, including an exception from the setup or from ShowModal.
    struct Libera {
        ui::Form* f;
        ~Libera() { f->Free(); }
    } libera{f};
    // The type is set on the class, not on the instance, so it must be in place before the dialog
    // is shown: 1 for the NFS-e page, 0 otherwise.
    edoc_control::TF_Inutilizacao_eDoc::setarTipoInutilizacao(mostrando(TabSheetNFSe) ? 1 : 0);
    // The callback captures this form, which stays alive while ShowModal blocks.
    f->setarInutilizadorNFe([this](const QString& ano, const QString& cnpj, const QString& modelo, const QString& serie,
                                   const QString& ini, const QString& fin, const QString& justificativa) {
        return InutilizarNFe(ano, cnpj, modelo, serie, ini, fin, justificativa);
    });
    f->ShowModal();
}

edoc_control::TRetornoManager TF_eDoc_Nativo::InutilizarNFe(const QString& aAno, const QString& aCNPJCPF,
                                                            const QString& aModelo, const QString& aSerie,
                                                            const QString& aNFIni, const QString& aNFFin,
                                                            const QString& aJustificativa)
{
    // The component's text reply is turned into the same TRetornoManager the dialog expects. An
    // exception from the component is not caught here and reaches the dialog's call.
    const QString resposta = spdNFe().InutilizarNF({}, aAno, aCNPJCPF, aModelo, aSerie, aNFIni, aNFFin, aJustificativa);
    return edoc_control::LeRetornoInutilizacao(resposta);
}

}  // namespace edoc_manager
