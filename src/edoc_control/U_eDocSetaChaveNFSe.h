#pragma once
// "Informe Chave NFSe": the key the user read on the municipality's site for an NFS-e it
// accepted without one, written into the NFS-e component's own database (alias "EdocNFSe")
// so that the manager's next resolution finds the NFS-e sent.

#include "framework/C_Filter.h"

#include "platform/data/Database.h"
#include "platform/ui/Controls.h"

namespace edoc_control {

// Where the alias "EdocNFSe" points: NORVA_EDOC_NFSE_DB, else the key EdocNFSe of the
// [Database] section of the host's norva.ini; empty when neither names it.
QString ArquivoBancoEdocNFSe();

class TF_eDocSetaChaveNFSe : public framework::TFilter {
    Q_OBJECT
public:
    explicit TF_eDocSetaChaveNFSe(QObject* owner = nullptr);

    void B_OKClick(QObject* Sender) override;

    platform::ui::Edit* edNFSe = nullptr;
    platform::ui::Edit* edChave = nullptr;
    platform::ui::Label* lblAviso = nullptr;
    // The NFS-e component's database, opened at the first key applied.
    platform::data::Database& Database1 = Own<platform::data::Database>("Database1", QStringLiteral("EdocNFSe"));
};

}  // namespace edoc_control
