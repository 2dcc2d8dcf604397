#include "C_DetailGrid2.h"

#include "U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Color.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"

#include <memory>

namespace framework {

TF_DetailGrid2::TF_DetailGrid2(QObject* owner, const QString& name) : ui::Form(owner, name) {
    SetCaption("F_DetailGrid2");
    KeyPreview = true;
    Position = ui::FormPosition::ScreenCenter;

    Panel_ToolBar = new ui::Panel(this, "Panel_ToolBar");
    ui::setAlign(Panel_ToolBar, ui::Align::Top, 46);
    ui::setColor(Panel_ToolBar, *ui::colorFromString("clWhite"));
    Bevel_Panel = new ui::Bevel(Panel_ToolBar, "Bevel_Panel");
    ui::setAlign(Bevel_Panel, ui::Align::Bottom, 2);
    Panel_TopToolBar = new ui::Panel(Panel_ToolBar, "Panel_TopToolBar");
    ui::setAlign(Panel_TopToolBar, ui::Align::Client);
    ToolBar1 = new ui::ToolBar(Panel_TopToolBar, "ToolBar1");
    ui::setAlign(ToolBar1, ui::Align::Client);
    B_Novo = ToolBar1->AddButton("B_Novo", "&Novo", "Grava e insere um novo registro", ui::method(this, &TF_DetailGrid2::B_NovoClick));
    B_Grava = ToolBar1->AddButton("B_Grava", "&Grava", "Grava e fecha a tela", ui::method(this, &TF_DetailGrid2::B_GravaClick));
    B_Sair = ToolBar1->AddButton("B_Sair", "&Sair", "Fechar a tela", ui::method(this, &TF_DetailGrid2::B_SairClick));

    PopupMenu1 = new ui::PopupMenu(this, "PopupMenu1");
    Novo1 = PopupMenu1->Add("Novo1", "&Novo", "Ins", ui::method(this, &TF_DetailGrid2::Novo1Click));
    Grava1 = PopupMenu1->Add("Grava1", "&Grava", "Ctrl+S", ui::method(this, &TF_DetailGrid2::Grava1Click));
    N1 = PopupMenu1->AddSeparator("N1");
    Sair1 = PopupMenu1->Add("Sair1", "&Sair", "Esc", ui::method(this, &TF_DetailGrid2::Sair1Click));
    SetPopupMenu(PopupMenu1);

    // Heirs bind these to their item grids.
    PopupMenu2 = new ui::PopupMenu(this, "PopupMenu2");
    Adiciona1 = PopupMenu2->Add("Adiciona1", "&Adiciona", "Ins");
    Modifica1 = PopupMenu2->Add("Modifica1", "&Modifica", "Alt+Enter");
    Exclui1 = PopupMenu2->Add("Exclui1", "&Exclui", "Ctrl+Del");

    siLang_F_DetailGrid2 = new ui::LangComponent(this, "siLang_F_DetailGrid2");
    siLang_F_DetailGrid2->Add("Novo1", "Caption", "&Novo", "&Nuevo", "&New");
    siLang_F_DetailGrid2->Add("Sair1", "Caption", "&Sair", "&Salir", "E&xit");
    siLang_F_DetailGrid2->Add("Adiciona1", "Caption", "&Adiciona", "&Añade", "&Adds");
    siLang_F_DetailGrid2->Add("Exclui1", "Caption", "&Exclui", "&Borra", "&Delete");

    OnCreate = ui::method(this, &TF_DetailGrid2::FormCreate);
    OnShow = ui::method(this, &TF_DetailGrid2::FormShow);
    OnActivate = ui::method(this, &TF_DetailGrid2::FormActivate);
    OnClose = [this](QObject* s, ui::CloseAction& a) { FormClose(s, a); };
    OnKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TF_DetailGrid2::FormCreate(QObject*) {
    OnCommit = [](int) {};
    OnCancel = [] {};
    SavedObjectsCount = 0;
}

void TF_DetailGrid2::LeDireitos() {
    data::Query q;
    q.SQL.Add("SELECT NVL(norva.pkg_norva.get_NO_INSERT,0) NO_INSERT, NVL(norva.pkg_norva.get_NO_UPDATE,0) NO_UPDATE, "
              "NVL(norva.pkg_norva.get_NO_DELETE,0) NO_DELETE from DUAL");
    q.Open();
    NO_Insert = q.FieldByName("NO_INSERT").AsInteger() == 1;
    NO_Update = q.FieldByName("NO_UPDATE").AsInteger() == 1;
    NO_Delete = q.FieldByName("NO_DELETE").AsInteger() == 1;
}

void TF_DetailGrid2::RestauraObjetos() {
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

void TF_DetailGrid2::CancelaPendente() {
    if (!MainTable) return;
    const auto st = MainTable->State();
    if (st == data::DataSetState::Insert || st == data::DataSetState::Edit) MainTable->Cancel();
}

void TF_DetailGrid2::NovoRegistro(data::Query& MTable) {
    LeDireitos();
    RestauraObjetos();
    MainTable = &MTable;
    SaveObjectsNow = false;
    Novo();
    ShowModal();
    CancelaPendente();
}

void TF_DetailGrid2::AlteraRegistro(data::Query& MTable) {
    MainTable = &MTable;
    LeDireitos();
    if (!OnShow && SavedObjectsCount > 0) OnShow = SavedObjects[0].OnShow;
    SaveObjectsNow = NO_Update;
    Altera();
    ShowModal();
    CancelaPendente();
}

void TF_DetailGrid2::ConsultaRegistro(data::Query& MTable) {
    MainTable = &MTable;
    for (QObject* o : {static_cast<QObject*>(B_Grava), static_cast<QObject*>(B_Novo)})
        static_cast<QWidget*>(o)->setEnabled(false);
    Grava1->SetEnabled(false);
    Novo1->SetEnabled(false);
    struct Reenable {
        TF_DetailGrid2* f;
        ~Reenable() {
            f->B_Grava->setEnabled(true);
            f->B_Novo->setEnabled(true);
            f->Grava1->SetEnabled(true);
            f->Novo1->SetEnabled(true);
        }
    } reenable{this};
    ShowModal();
}

void TF_DetailGrid2::saveSlot(TSavedObject s) {
    // The table has room for the form's handler and 512 controls.
    if (SavedObjectsCount >= int(SavedObjects.size())) return;
    SavedObjects[SavedObjectsCount++] = std::move(s);
}

void TF_DetailGrid2::FormActivate(QObject*) {
    if (!SaveObjectsNow) return;
    if (!Visible()) Show();
    SavedObjects[0] = TSavedObject();
    SavedObjects[0].SavedObject = this;
    SavedObjects[0].OnShow = OnShow;
    OnShow = nullptr;
    SavedObjectsCount = 1;
    for (QObject* c : Components()) {
        if (auto* b = qobject_cast<ui::SpeedButton*>(c)) {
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
    SaveObjectsNow = false;
}

void TF_DetailGrid2::Novo() { MainTable->Insert(); }

void TF_DetailGrid2::Altera() { MainTable->Edit(); }

void TF_DetailGrid2::Cancela() { MainTable->CancelUpdates(); }

void TF_DetailGrid2::ExecutaOnExit() {
    auto* edit = qobject_cast<ui::DBEdit*>(ActiveControl());
    if (!edit) return;
    // Detached so that clearing the focus does not run the check a second time.
    struct Detach {
        ui::DBEdit* e;
        ui::Notify handler;
        explicit Detach(ui::DBEdit* edit) : e(edit), handler(std::move(edit->OnExit)) { e->OnExit = nullptr; }
        ~Detach() { e->OnExit = std::move(handler); }
    } detached(edit);
    SetActiveControl(nullptr);
    if (detached.handler) detached.handler(edit);
    if (ui::canFocus(edit)) SetActiveControl(edit);
}

void TF_DetailGrid2::Grava() {
    ExecutaOnExit();
    data::Database* db = MainTable->database();
    if (!db) throw data::DataError(QString("%1: no database").arg(MainTable->Name));
    if (!db->InTransaction()) db->StartTransaction();
    try {
        // Post runs the query's own before-post and after-post handlers.
        const auto st = MainTable->State();
        if (st == data::DataSetState::Edit || st == data::DataSetState::Insert) MainTable->Post();
        MainTable->ApplyUpdates();
        if (OnCommit) OnCommit(0);
        if (db->InTransaction()) db->Commit();
    } catch (...) {
        if (db->InTransaction()) db->Rollback();
        Altera();
        throw;
    }
    MainTable->CommitUpdates();
}

void TF_DetailGrid2::ExcluiRegistro(data::Query& MTable) {
    if (ui::MessageDlg("Deseja excluir registro?", ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    MainTable = &MTable;
    data::Database* db = MainTable->database();
    if (!db) throw data::DataError(QString("%1: no database").arg(MainTable->Name));
    if (!db->InTransaction()) db->StartTransaction();
    try {
        MainTable->Delete();
        MainTable->ApplyUpdates();
        if (OnCommit) OnCommit(1);
        if (db->InTransaction()) db->Commit();
    } catch (...) {
        if (db->InTransaction()) db->Rollback();
        Cancela();
        throw;
    }
    MainTable->CommitUpdates();
}

void TF_DetailGrid2::FormClose(QObject*, ui::CloseAction& action) {
    if (!MainTable || NO_Update || !MainTable->CachedUpdates) return;
    if (!MainTable->UpdatesPending() && !U_NORVA::RegistroAlterado(MainTable)) return;
    switch (ui::MessageDlg("Dados alterados. Deseja gravar o registro?", ui::MsgDlgType::Confirmation,
                           ui::mbYes | ui::mbNo | ui::mbCancel)) {
        case ui::mrYes: Grava(); break;
        case ui::mrNo: Cancela(); break;
        default: action = ui::CloseAction::None; break;
    }
}

void TF_DetailGrid2::FormShow(QObject*) {
    try {
        if (FirstTabField && FirstTabField->isEnabled() && ui::canFocus(FirstTabField)) SetActiveControl(FirstTabField);
    } catch (...) {
        // A field that cannot take the focus now is no reason to refuse the form.
    }
}

void TF_DetailGrid2::FormKeyPress(QObject*, QChar& key) {
    if (key != QChar('\r')) return;
    QWidget* active = ActiveControl();
    if (auto* grid = qobject_cast<ui::DBGrid*>(active)) {
        key = QChar();
        grid->SelectNextColumn();
        return;
    }
    if (qobject_cast<ui::Memo*>(active)) return;
    key = QChar();
    SelectNext();
}

void TF_DetailGrid2::B_NovoClick(QObject*) {
    Grava();
    Novo();
    if (OnShow) OnShow(this);
}

void TF_DetailGrid2::B_GravaClick(QObject*) {
    Grava();
    Close();
}

void TF_DetailGrid2::B_SairClick(QObject*) { Close(); }
void TF_DetailGrid2::Novo1Click(QObject*) { B_Novo->Click(); }
void TF_DetailGrid2::Grava1Click(QObject*) { B_Grava->Click(); }
void TF_DetailGrid2::Sair1Click(QObject*) { B_Sair->Click(); }

}  // namespace framework
