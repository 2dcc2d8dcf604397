#pragma once
// What the record-edit forms of both generations share: the toolbar and menus, the rights
// of the session, the read-only lock with its table of saved controls, and the save and
// delete of the caller's cached-update row inside one transaction. Each generation keeps
// its own operations and texts and builds them from these steps.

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

class TF_DetailGridBase : public ui::Form {
    Q_OBJECT
public:
    // Edits the current row of the caller's query (read-only without the update right).
    void AlteraRegistro(data::Query& MTable);
    void Altera();
    void Cancela();

    QString LogNorva;
    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    data::Query* MainTable = nullptr;
    int ButtonResult = ui::mrNone;
    QWidget* FirstTabField = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // A row the form may only show whatever the session's rights (a cancelled document):
    // asked by AlteraRegistro, which then opens it as without the update right.
    std::function<bool()> SomenteLeitura;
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

protected:
    struct Layout {
        QString caption;
        int toolBarHeight;
        QString hintNovo, hintGrava, hintSair;
        QString modificaShortCut;
        QString langName;
    };
    TF_DetailGridBase(QObject* owner, const QString& name, const Layout& layout);

    // The language component with the captions both generations translate.
    ui::LangComponent* lang_;

    // Opens the form on a new row of MTable made by novo, after the insert right.
    void AbreInclusao(data::Query& MTable, const std::function<void()>& novo);
    // Shows the row with saving and inserting disabled; afterwards the four controls get
    // back the state they had (devolveEstado) or are enabled.
    void AbreConsulta(data::Query& MTable, bool devolveEstado);
    // Reads the session's rights into the NO_ flags.
    void LeDireitos();
    // Gives back what a read-only lock disabled and empties the table.
    void RestauraObjetos();
    // Leaves a pending insert or edit of MainTable.
    void CancelaPendente();
    // Refuses an insert or a delete the session may not do, before anything starts.
    void ExigeInclusao() const;
    void ExigeExclusao() const;

    // Post, apply, the commit hook with 0, commit; on failure roll back, back into edit,
    // and raise again.
    void GravaNaTransacao();
    // Delete the current row of MTable, apply, the commit hook with 1, commit; on failure
    // roll back, cancel the cached updates and raise again.
    void ExcluiNaTransacao(data::Query& MTable);
    // The close prompt: nothing to ask when nothing changed; Yes saves, No cancels,
    // Cancel keeps the form open.
    void PerguntaAoFechar(ui::CloseAction& action, const QString& pergunta, const std::function<void()>& grava);
    // Focuses FirstTabField when it can take the focus.
    void FormShow(QObject* sender);
    // Takes the read-only lock when SaveObjectsNow is set.
    void FormActivate(QObject* sender);
    // Enter: the next column in a grid, the key left alone in a memo, the next control
    // elsewhere.
    void FormKeyPress(QObject* sender, QChar& key);
    void B_SairClick(QObject* sender);
    void Novo1Click(QObject* sender);
    void Grava1Click(QObject* sender);
    void Sair1Click(QObject* sender);

private:
    void saveSlot(TSavedObject s);
};

}  // namespace framework
