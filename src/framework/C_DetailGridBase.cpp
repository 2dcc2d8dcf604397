/*
 * Drives a record form over a query owned by the caller. Opening for insert or change stores the
 * query in MainTable, reads the rights, prepares the row and blocks in ShowModal; once the form
 * closes, a pending insert or edit is cancelled. Without the update right a lock is requested
 * through SaveObjectsNow, taken at the activation and given back at the next such opening. Save
 * and delete apply the cached change, call OnCommit and commit, and clear the cache only after
 * that.
 */
#include "framework/C_DetailGridBase.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

namespace framework {

TF_DetailGridBase::TF_DetailGridBase(QObject* owner, const QString& name, const Layout& layout) : ui::Form(owner, name) {
    SetCaption(layout.caption);
    KeyPreview = true;
    Position = ui::FormPosition::ScreenCenter;

    Panel_ToolBar = new ui::Panel(this, "Panel_ToolBar");
    ui::setAlign(Panel_ToolBar, ui::Align::Top, layout.toolBarHeight);
    ui::setColor(Panel_ToolBar, *ui::colorFromString("clWhite"));
    Bevel_Panel = new ui::Bevel(Panel_ToolBar, "Bevel_Panel");
    ui::setAlign(Bevel_Panel, ui::Align::Bottom, 2);
    Panel_TopToolBar = new ui::Panel(Panel_ToolBar, "Panel_TopToolBar");
    ui::setAlign(Panel_TopToolBar, ui::Align::Client);
    ToolBar1 = new ui::ToolBar(Panel_TopToolBar, "ToolBar1");
    ui::setAlign(ToolBar1, ui::Align::Client);
    // Each generation binds its own save and insert.
    B_Novo = ToolBar1->AddButton("B_Novo", "&Novo", layout.hintNovo);
    B_Grava = ToolBar1->AddButton("B_Grava", "&Grava", layout.hintGrava);
    B_Sair = ToolBar1->AddButton("B_Sair", "&Sair", layout.hintSair, ui::method(this, &TF_DetailGridBase::B_SairClick));

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Novo1 = PopupMenu1->Add("Novo1", "&Novo", "Ins", ui::method(this, &TF_DetailGridBase::Novo1Click));
    Grava1 = PopupMenu1->Add("Grava1", "&Grava", "Ctrl+S", ui::method(this, &TF_DetailGridBase::Grava1Click));
    N1 = PopupMenu1->AddSeparator("N1");
    Sair1 = PopupMenu1->Add("Sair1", "&Sair", "Esc", ui::method(this, &TF_DetailGridBase::Sair1Click));
    SetPopupMenu(PopupMenu1);

    // Heirs bind these to their item grids.
    PopupMenu2 = new ui::PopupMenu(this, "PopupMenu2");
    Adiciona1 = PopupMenu2->Add("Adiciona1", "&Adiciona", "Ins");
    Modifica1 = PopupMenu2->Add("Modifica1", "&Modifica", layout.modificaShortCut);
    Exclui1 = PopupMenu2->Add("Exclui1", "&Exclui", "Ctrl+Del");

    lang_ = new ui::LangComponent(this, layout.langName);
    lang_->Add("Novo1", "Caption", "&Novo", "&Nuevo", "&New");
    lang_->Add("Sair1", "Caption", "&Sair", "&Salir", "E&xit");
    lang_->Add("Adiciona1", "Caption", "&Adiciona", "&Añade", "&Adds");
    lang_->Add("Exclui1", "Caption", "&Exclui", "&Borra", "&Delete");

    OnShow = ui::method(this, &TF_DetailGridBase::FormShow);
    OnActivate = ui::method(this, &TF_DetailGridBase::FormActivate);
    OnKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TF_DetailGridBase::LeDireitos() {
    const U_NORVA::DireitosSessao d = U_NORVA::LeDireitosSessao();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
}

void TF_DetailGridBase::ExigeInclusao() const { U_NORVA::ExigeDireito(NO_Insert, "incluir"); }

void TF_DetailGridBase::ExigeExclusao() const { U_NORVA::ExigeDireito(NO_Delete, "excluir"); }

void TF_DetailGridBase::RestauraObjetos() {
    // Slot 0 is recognised by its index, the others by SavedClass. A grid gets back only ReadOnly,
    // the one property the lock changes on it; each slot is then reset, which drops the handlers
    // it held.
    for (int i = 0; i < SavedObjectsCount; ++i) {
        TSavedObject& s = SavedObjects[i];
        if (i == 0) {
            OnShow = s.OnShow;
        } else if (s.SavedClass == "TSpeedButton") {
            if (auto* b = qobject_cast<QWidget*>(s.SavedObject)) b->setEnabled(s.Enabled);
        } else if (s.SavedClass == "TMenuItem") {
            if (auto* m = qobject_cast<ui::MenuItem*>(s.SavedObject)) m->SetEnabled(s.Enabled);
        } else if (s.SavedClass == "TDBGrid") {
            if (auto* g = qobject_cast<ui::DBGrid*>(s.SavedObject)) g->SetReadOnly(s.ReadOnly);
        }
        s = TSavedObject();
    }
    SavedObjectsCount = 0;
}

void TF_DetailGridBase::CancelaPendente() {
    if (!MainTable) return;
    const auto st = MainTable->State();
    if (st == data::DataSetState::Insert || st == data::DataSetState::Edit) MainTable->Cancel();
}

void TF_DetailGridBase::saveSlot(TSavedObject s) {
    // The table has room for the form's handler and 512 controls.
    if (SavedObjectsCount >= int(SavedObjects.size())) return;
    SavedObjects[SavedObjectsCount++] = std::move(s);
}

void TF_DetailGridBase::FormActivate(QObject*) {
    if (!SaveObjectsNow) return;
    if (!Visible()) Show();
    SavedObjects[0] = TSavedObject();
    SavedObjects[0].SavedObject = this;
    SavedObjects[0].OnShow = OnShow;
    OnShow = nullptr;
    SavedObjectsCount = 1;
    for (QObject* c : Components()) {
        if (auto* b = qobject_cast<ui::SpeedButton*>(c)) {
            // The exit button and, below, the exit item stay usable, or a locked form could not be
            // left through them.
            if (b == B_Sair) continue;
            saveSlot({b, "TSpeedButton", b->isEnabled(), false, {}, {}, {}, {}});
            b->setEnabled(false);
        } else if (auto* m = qobject_cast<ui::MenuItem*>(c)) {
            if (m == Sair1 || m->isSeparator()) continue;
            saveSlot({m, "TMenuItem", m->Enabled(), false, {}, {}, {}, {}});
            m->SetEnabled(false);
        } else if (auto* g = qobject_cast<ui::DBGrid*>(c)) {
            saveSlot({g, "TDBGrid", g->isEnabled(), g->ReadOnly(), {}, g->OnEnter, g->OnExit, g->OnKeyDown});
            g->SetReadOnly(true);
        }
    }
    // Cleared so that the next activation does not save again: by then the buttons are disabled,
    // and that state would be stored as the one to give back.
    SaveObjectsNow = false;
}

void TF_DetailGridBase::AbreInclusao(data::Query& MTable, const std::function<void()>& novo) {
    MainTable = &MTable;
    LeDireitos();
    // A denied insert stops here, before an earlier lock is released or a row is made.
    ExigeInclusao();
    RestauraObjetos();
    SaveObjectsNow = false;
    novo();
    ShowModal();
    // A row still in insert when the form closes, also one started by the insert button after a
    // save, is dropped here.
    CancelaPendente();
}

void TF_DetailGridBase::AlteraRegistro(data::Query& MTable) {
    MainTable = &MTable;
    LeDireitos();
    if (SomenteLeitura && SomenteLeitura()) NO_Update = true;
    if (!OnShow && SavedObjectsCount > 0) OnShow = SavedObjects[0].OnShow;
    // A lock taken for one row gives way to a row that may be changed; one held on is taken
    // again afresh at the activation, so what the show enables is locked too.
    if (SavedObjectsCount > 0) RestauraObjetos();
    // Only a request: FormActivate disables the controls during ShowModal. With NO_Update true the
    // row still goes into edit below, and CancelaPendente leaves that edit after the form closes.
    SaveObjectsNow = NO_Update;
    Altera();
    ShowModal();
    CancelaPendente();
}

void TF_DetailGridBase::AbreConsulta(data::Query& MTable, bool devolveEstado) {
    MainTable = &MTable;
    // Reads the four states when it is built, so it has to stand ahead of the disabling; f comes
    // first because later members are initialised through it. The destructor also runs when
    // ShowModal throws. A button found disabled gives false || !true = false and stays disabled
    // with devolveEstado, while false || !false = true enables it without.
    struct Devolve {
        TF_DetailGridBase* f;
        bool devolve;
        bool grava = f->B_Grava->isEnabled(), novo = f->B_Novo->isEnabled();
        bool grava1 = f->Grava1->Enabled(), novo1 = f->Novo1->Enabled();
        ~Devolve() {
            f->B_Grava->setEnabled(grava || !devolve);
            f->B_Novo->setEnabled(novo || !devolve);
            f->Grava1->SetEnabled(grava1 || !devolve);
            f->Novo1->SetEnabled(novo1 || !devolve);
        }
    } devolve{this, devolveEstado};
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->SetEnabled(false);
    Novo1->SetEnabled(false);
    ShowModal();
}

void TF_DetailGridBase::Altera() { MainTable->Edit(); }

void TF_DetailGridBase::Cancela() { MainTable->CancelUpdates(); }

namespace {

data::Database& bancoDe(data::Query& q) {
    data::Database* db = q.database();
    // Raised before a transaction is started, so a query without a database leaves nothing to roll
    // back.
    if (!db) throw data::DataError(QString("%1: no database").arg(q.Name));
    return *db;
}

}  // namespace

void TF_DetailGridBase::GravaNaTransacao() {
    data::Database& db = bancoDe(*MainTable);
    // A transaction that is already open is joined, and the commit or rollback below ends it too.
    if (!db.InTransaction()) db.StartTransaction();
    try {
        // Post runs the query's own before-post and after-post handlers.
        const auto st = MainTable->State();
        // In another state there is no row to post, yet updates cached earlier are still applied.
        if (st == data::DataSetState::Edit || st == data::DataSetState::Insert) MainTable->Post();
        MainTable->ApplyUpdates();
        if (OnCommit) OnCommit(0);
        // Asked again because the OnCommit hook may have ended the transaction itself.
        if (db.InTransaction()) db.Commit();
    } catch (...) {
        if (db.InTransaction()) db.Rollback();
        Altera();
        throw;
    }
    // The cache is cleared only after the database has committed; until then a failed save still
    // needs it for another try.
    MainTable->CommitUpdates();
}

void TF_DetailGridBase::ExcluiNaTransacao(data::Query& MTable) {
    MainTable = &MTable;
    data::Database& db = bancoDe(MTable);
    if (!db.InTransaction()) db.StartTransaction();
    try {
        MainTable->Delete();
        MainTable->ApplyUpdates();
        if (OnCommit) OnCommit(1);
        if (db.InTransaction()) db.Commit();
    } catch (...) {
        if (db.InTransaction()) db.Rollback();
        // Unlike a failed save, which goes back to editing, a failed delete drops the cached
        // deletion, so the row is in the list again.
        Cancela();
        throw;
    }
    MainTable->CommitUpdates();
}

void TF_DetailGridBase::PerguntaAoFechar(ui::CloseAction& action, const QString& pergunta,
                                         const std::function<void()>& grava) {
    // Either test alone is enough to ask. MainTable is not checked here, so the caller must have
    // made sure of it.
    if (!MainTable->UpdatesPending() && !U_NORVA::RegistroAlterado(MainTable)) return;
    switch (ui::MessageDlg(pergunta, ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo | ui::mbCancel)) {
        case ui::mrYes: grava(); break;
        case ui::mrNo: Cancela(); break;
        // An answer other than Yes and No, Cancel included, stops the close.
        default: action = ui::CloseAction::None; break;
    }
}

void TF_DetailGridBase::FormShow(QObject*) {
    try {
        if (FirstTabField && FirstTabField->isEnabled() && ui::canFocus(FirstTabField)) SetActiveControl(FirstTabField);
    } catch (...) {
        // A field that cannot take the focus now is no reason to refuse the form.
    }
}

void TF_DetailGridBase::FormKeyPress(QObject*, QChar& key) {
    if (key != QChar('\r')) return;
    QWidget* active = ActiveControl();
    if (auto* grid = qobject_cast<ui::DBGrid*>(active)) {
        key = QChar();
        grid->SelectNextColumn();
        return;
    }
    if (qobject_cast<ui::Memo*>(active) || qobject_cast<QPlainTextEdit*>(active)) return;
    // The null key marks Enter as used. With no active control the casts above give null and the
    // focus still moves on.
    key = QChar();
    SelectNext();
}

void TF_DetailGridBase::B_SairClick(QObject*) { Close(); }
// The menu items go through the buttons, so one binding made by the heir serves both.
void TF_DetailGridBase::Novo1Click(QObject*) { B_Novo->Click(); }
void TF_DetailGridBase::Grava1Click(QObject*) { B_Grava->Click(); }
void TF_DetailGridBase::Sair1Click(QObject*) { B_Sair->Click(); }

}  // namespace framework
