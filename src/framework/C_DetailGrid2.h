#pragma once
// The record-edit form of the first generation. A browse form hands it its own cached-update
// query; the form inserts, edits, shows or deletes that query's current row in place, and a
// save posts, applies and commits in one transaction, rolling everything back on failure.

#include "platform/data/Query.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Languages.h"
#include "platform/ui/Menus.h"

#include <array>
#include <functional>

namespace framework {

namespace ui = platform::ui;
namespace data = platform::data;

// The saved state of one control of a read-only lock.
struct TSavedObject {
    QObject* SavedObject = nullptr;
    QString SavedClass;
    bool Enabled = false;
    bool ReadOnly = false;
    ui::Notify OnShow;
    ui::Notify OnEnter;
    ui::Notify OnExit;
    ui::KeyDownEvent OnKeyDown;
};
// Slot 0 keeps the form's own show handler; slots 1 to 512 keep controls.
using TSavedObjects = std::array<TSavedObject, 513>;

// Called inside the save's transaction after the cache was applied: 0 after a save, 1 after
// a deletion.
using TOnCommit = std::function<void(int Operacao)>;

class TF_DetailGrid2 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_DetailGrid2(QObject* owner = nullptr, const QString& name = "F_DetailGrid2");

    // Called by the owner with its own query.
    void NovoRegistro(data::Query& MTable);
    void AlteraRegistro(data::Query& MTable);
    void ConsultaRegistro(data::Query& MTable);
    void ExcluiRegistro(data::Query& MTable);

    virtual void Novo();
    virtual void Grava();
    void Altera();
    void Cancela();
    // Runs the focused data edit's exit check, with its text written into the field first.
    void ExecutaOnExit();

    QString LogNorva;
    QWidget* CurrentComponent = nullptr;
    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    data::Query* MainTable = nullptr;
    int ButtonResult = ui::mrNone;
    QWidget* FirstTabField = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    TOnCommit OnCommit;
    std::function<void()> OnCancel;

    ui::Panel* Panel_ToolBar;
    ui::Bevel* Bevel_Panel;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::SpeedButton* B_Novo;
    ui::SpeedButton* B_Grava;
    ui::SpeedButton* B_Sair;
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Novo1;
    ui::MenuItem* Grava1;
    ui::MenuItem* N1;
    ui::MenuItem* Sair1;
    ui::PopupMenu* PopupMenu2;
    ui::MenuItem* Adiciona1;
    ui::MenuItem* Modifica1;
    ui::MenuItem* Exclui1;
    ui::LangComponent* siLang_F_DetailGrid2;

protected:
    void FormCreate(QObject* sender);
    void FormShow(QObject* sender);
    void FormActivate(QObject* sender);
    void FormClose(QObject* sender, ui::CloseAction& action);
    void FormKeyPress(QObject* sender, QChar& key);
    void B_NovoClick(QObject* sender);
    void B_GravaClick(QObject* sender);
    void B_SairClick(QObject* sender);
    void Novo1Click(QObject* sender);
    void Grava1Click(QObject* sender);
    void Sair1Click(QObject* sender);

private:
    void LeDireitos();
    void RestauraObjetos();
    void CancelaPendente();
    void saveSlot(TSavedObject s);
};

}  // namespace framework
