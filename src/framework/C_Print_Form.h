#pragma once
// The report-parameter forms: a toolbar with "&Visualiza" and "&Imprime", a printer-setup
// dialog and a guard against double clicks. Heirs bind their own click handlers to the two
// buttons in their constructors; on creation the form keeps them and wraps them, so that a
// second click while the first still runs (a preview is open, a print goes on) is ignored.

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

namespace framework {

// What the report-parameter forms of both generations share: the guarded buttons, the
// printer setup and Enter moving on.
class TF_Print_FormBase : public platform::ui::Form {
    Q_OBJECT
protected:
    TF_Print_FormBase(QObject* owner, const QString& name);

public:
    platform::ui::Panel* Panel_ToolBar = nullptr;
    platform::ui::Bevel* Bevel_Panel = nullptr;
    platform::ui::Panel* Panel_TopToolBar = nullptr;
    platform::ui::ToolBar* ToolBar1 = nullptr;
    platform::ui::SpeedButton* B_Visualiza = nullptr;
    platform::ui::SpeedButton* B_Imprime = nullptr;
    platform::ui::SpeedButton* B_Sair = nullptr;
    // The printer setup: page numbers allowed.
    platform::ui::PrintDialogOptions PrintDialog1;

    bool BotaoClicado = false;
    platform::ui::Notify EventoVisualizaFilho;
    platform::ui::Notify EventoImprimeFilho;

    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    // Empty: heirs bind their own handlers to the buttons.
    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    virtual void B_SairClick(QObject* Sender);
    // Runs the printer setup; true when confirmed.
    bool B_ConfiguraClick(QObject* Sender);
    void ExecutaEventoVisualiza(QObject* Sender);
    void ExecutaEventoImprime(QObject* Sender);

protected:
    // Builds the toolbar frame and the two report buttons; each generation adds the rest.
    void criaBotoes(const QString& hintVisualiza, const QString& hintImprime);
    // Whether Enter in a memo types a new line there.
    bool EnterNoMemo = false;

private:
    void executaGuardado(const platform::ui::Notify& evento, QObject* Sender);
};

class TF_Print_Form : public TF_Print_FormBase {
    Q_OBJECT
public:
    explicit TF_Print_Form(QObject* owner = nullptr, const QString& name = QStringLiteral("F_Print_Form"));

    platform::ui::Divider* ToolButton3 = nullptr;
    platform::ui::PopupMenu* PopupMenu1 = nullptr;
    platform::ui::MenuItem* Visualiza1 = nullptr;
    platform::ui::MenuItem* Imprime1 = nullptr;
    platform::ui::MenuItem* Sair1 = nullptr;

    // The preview and print buttons as the session's rights allow.
    void FormShow(QObject* Sender) override;
};

}  // namespace framework
