/*
 * Runs the insert, view, save and delete steps of a record window, with transactions and
 * permission checks left to inherited helpers. Both buttons and the closing question save through
 * Grava, which first runs the focused edit's exit check.
 */
#include "C_DetailGrid2.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

namespace framework {

TF_DetailGrid2::TF_DetailGrid2(QObject* owner, const QString& name)
    : TF_DetailGridBase(owner, name,
                        {"F_DetailGrid2", 46, "Grava e insere um novo registro", "Grava e fecha a tela", "Fechar a tela",
                         "Alt+Enter", "siLang_F_DetailGrid2"}) {
    siLang_F_DetailGrid2 = lang_;
    B_Novo->OnClick = ui::method(this, &TF_DetailGrid2::B_NovoClick);
    B_Grava->OnClick = ui::method(this, &TF_DetailGrid2::B_GravaClick);

    OnCreate = ui::method(this, &TF_DetailGrid2::FormCreate);
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
}

void TF_DetailGrid2::FormCreate(QObject*) {
    // Empty callbacks instead of null ones; handlers assigned before FormCreate runs are
    // overwritten here.
    OnCommit = [](int) {};
    OnCancel = [] {};
    SavedObjectsCount = 0;
}

void TF_DetailGrid2::NovoRegistro(data::Query& MTable) { AbreInclusao(MTable, [this] { Novo(); }); }

// The four are enabled again afterwards, whatever they were before.
void TF_DetailGrid2::ConsultaRegistro(data::Query& MTable) { AbreConsulta(MTable, false); }

void TF_DetailGrid2::Novo() { MainTable->Insert(); }

void TF_DetailGrid2::ExecutaOnExit() {
    auto* edit = qobject_cast<ui::DBEdit*>(ActiveControl());
    if (!edit) return;
    // Detached so that clearing the focus does not run the check a second time.
    struct Detach {
        ui::DBEdit* e;
        ui::Notify handler;
        explicit Detach(ui::DBEdit* edit) : e(edit), handler(std::move(edit->OnExit)) { e->OnExit = nullptr; }
        // Puts the handler back even if the check throws, so the next save checks again.
        ~Detach() { e->OnExit = std::move(handler); }
    } detached(edit);
    SetActiveControl(nullptr);
    if (detached.handler) detached.handler(edit);
    // The handler may have disabled or hidden the edit, so focus returns only if it can.
    if (ui::canFocus(edit)) SetActiveControl(edit);
}

void TF_DetailGrid2::Grava() {
    ExecutaOnExit();
    GravaNaTransacao();
}

void TF_DetailGrid2::ExcluiRegistro(data::Query& MTable) {
    LeDireitos();
    ExigeExclusao();
    // Any answer but Yes leaves the record alone.
    if (ui::MessageDlg("Deseja excluir registro?", ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    ExcluiNaTransacao(MTable);
}

void TF_DetailGrid2::FormClose(QObject*, ui::CloseAction& action) {
    if (!MainTable || NO_Update || !MainTable->CachedUpdates) return;
    PerguntaAoFechar(action, "Dados alterados. Deseja gravar o registro?", [this] { Grava(); });
}

void TF_DetailGrid2::B_NovoClick(QObject*) {
    ExigeInclusao();
    // Saving comes first: an exception here skips the insert.
    Grava();
    Novo();
    // The window stays open, so its show handler is run by hand for the new record.
    if (OnShow) OnShow(this);
}

void TF_DetailGrid2::B_GravaClick(QObject*) {
    // If saving throws, Close is not reached and the window stays open.
    Grava();
    Close();
}


}  // namespace framework
