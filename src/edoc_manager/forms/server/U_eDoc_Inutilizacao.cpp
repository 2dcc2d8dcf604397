// "Inutiliza" of the document-server manager: the voiding dialog of the page shown; CT-e
// numbers through the CT-e dialog, NF-e and NFS-e numbers through the shared one. Both talk to
// the server themselves.

#include "U_eDoc.h"

#include "edoc_control/U_Inutilizacao_CTe.h"
#include "edoc_control/U_Inutilizacao_eDoc.h"
#include "framework/U_NORVA.h"

#include <memory>

namespace edoc_manager {

void TF_eDoc::btnInutilizaClick(QObject*)
{
    // Voiding takes numbers out of use: it needs the session's right to delete.
    U_NORVA::ExigeDireito(U_NORVA::LeDireitosSessao().NO_Delete, QStringLiteral("excluir"));
    RichProgresso->Clear();
    inutilizarFacade();
}

void TF_eDoc::inutilizarFacade()
{
    const TipoAba aba = tipoAba();
    if (aba == TipoAba::MDFe) {
        ui::MessageDlg(QStringLiteral("Falta Desenvolver!"), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    if (aba == TipoAba::CTe) {
        const std::unique_ptr<edoc_control::TF_Inutilizacao_CTe, void (*)(edoc_control::TF_Inutilizacao_CTe*)> dialogo(
            ui::CreateForm<edoc_control::TF_Inutilizacao_CTe>(this), [](edoc_control::TF_Inutilizacao_CTe* d) { d->Free(); });
        dialogo->ShowModal();
        return;
    }
    const std::unique_ptr<edoc_control::TF_Inutilizacao_eDoc, void (*)(edoc_control::TF_Inutilizacao_eDoc*)> dialogo(
        ui::CreateForm<edoc_control::TF_Inutilizacao_eDoc>(this), [](edoc_control::TF_Inutilizacao_eDoc* d) { d->Free(); });
    edoc_control::TF_Inutilizacao_eDoc::setarTipoInutilizacao(aba == TipoAba::NFSe ? 1 : 0);
    dialogo->ShowModal();
}

}  // namespace edoc_manager
