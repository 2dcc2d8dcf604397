// "Inutiliza" of the document-server manager: CT-e numbers are voided through the server by
// the CT-e voiding dialog; the voiding of the other pages is not in the module yet.

#include "edoc_manager/U_eDoc.h"

#include "edoc_control/U_Inutilizacao_CTe.h"
#include "framework/U_NORVA.h"

#include <memory>

namespace edoc_manager {

void TF_eDoc::btnInutilizaClick(QObject*)
{
    // Voiding takes numbers out of use: it needs the session's right to delete.
    U_NORVA::ExigeDireito(U_NORVA::LeDireitosSessao().NO_Delete, QStringLiteral("excluir"));
    RichProgresso->Clear();
    if (tipoAba() != TipoAba::CTe) {
        indisponivel(btnInutiliza->text());
        return;
    }
    const std::unique_ptr<edoc_control::TF_Inutilizacao_CTe, void (*)(edoc_control::TF_Inutilizacao_CTe*)> dialogo(
        ui::CreateForm<edoc_control::TF_Inutilizacao_CTe>(this), [](edoc_control::TF_Inutilizacao_CTe* d) { d->Free(); });
    dialogo->ShowModal();
}

}  // namespace edoc_manager
