/*
 * Builds the toolbar of the report-parameter windows and sends clicks on its preview and print
 * buttons through one shared guard. The base constructor installs the form events, a derived
 * constructor calls criaBotoes and may rebind the two buttons, and FormCreate then replaces their
 * handlers with wrappers around the stored ones. Both wrappers share BotaoClicado, so a running
 * preview also holds back a print. TF_Print_Form adds an exit button and a popup menu, and sets
 * both report buttons by permission when shown.
 */
#include "framework/C_Print_Form.h"

#include "framework/C_Form.h"
#include "framework/C_Global_Form.h"
#include "framework/U_NORVA.h"

#include "platform/ui/Application.h"

namespace framework {

namespace ui = platform::ui;

TF_Print_FormBase::TF_Print_FormBase(QObject* owner, const QString& name) : Form(owner, name)
{
    PrintDialog1.MinPage = 1;
    // The lambdas call virtual methods when the event fires, so an override in a derived class is
    // reached although the base constructor binds them.
    OnCreate = [this](QObject* s) { FormCreate(s); };
    OnShow = [this](QObject* s) { FormShow(s); };
    OnKeyPress = [this](QObject* s, QChar& k) { FormKeyPress(s, k); };
}

void TF_Print_FormBase::criaBotoes(const QString& hintVisualiza, const QString& hintImprime)
{
    const ToolBarFrame f = buildToolBarFrame(*this);
    Panel_ToolBar = f.Panel_ToolBar;
    Bevel_Panel = f.Bevel_Panel;
    Panel_TopToolBar = f.Panel_TopToolBar;
    ToolBar1 = f.ToolBar1;
    SetCaption(QStringLiteral("Relatorio"));
    SetClientSize(420, 240);
    KeyPreview = true;
    B_Visualiza = ToolBar1->AddButton(QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"), hintVisualiza,
                                      [this](QObject* s) { B_VisualizaClick(s); });
    B_Imprime = ToolBar1->AddButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), hintImprime,
                                    [this](QObject* s) { B_ImprimeClick(s); });
}

void TF_Print_FormBase::FormCreate(QObject*)
{
    ui::application().ProcessMessages();
    // Must run once, after the constructors have bound their handlers. A second pass would store
    // the wrapper itself, whose nested call finds BotaoClicado set and returns without running the
    // report. A handler assigned to OnClick later bypasses the guard.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject* s) { ExecutaEventoVisualiza(s); };
    B_Imprime->OnClick = [this](QObject* s) { ExecutaEventoImprime(s); };
    BotaoClicado = false;
}

void TF_Print_FormBase::FormShow(QObject*) {}

void TF_Print_FormBase::FormKeyPress(QObject*, QChar& Key)
{
    EnterMovesOn(*this, Key, EnterNoMemo ? EnterInMemo::TypesInMemo : EnterInMemo::MovesOn);
}

void TF_Print_FormBase::B_VisualizaClick(QObject*) {}
void TF_Print_FormBase::B_ImprimeClick(QObject*) {}
void TF_Print_FormBase::B_SairClick(QObject*) { Close(); }

bool TF_Print_FormBase::B_ConfiguraClick(QObject*) { return ui::dialogs().Print(PrintDialog1); }

void TF_Print_FormBase::ExecutaEventoVisualiza(QObject* Sender) { executaGuardado(EventoVisualizaFilho, Sender); }
void TF_Print_FormBase::ExecutaEventoImprime(QObject* Sender) { executaGuardado(EventoImprimeFilho, Sender); }

void TF_Print_FormBase::executaGuardado(const ui::Notify& evento, QObject* Sender)
{
    // Focus is dropped before the flag is tested, so even an ignored click takes it from the
    // active control.
    SetActiveControl(nullptr);
    if (BotaoClicado)
        return;
    BotaoClicado = true;
    // Clears the flag on a normal return and on an exception alike; otherwise one failed report
    // would leave both buttons dead. It is declared after the early return so that an ignored
    // click does not clear the flag of the run in progress.
    struct Libera {
        bool& b;
        ~Libera() { b = false; }
    } libera{BotaoClicado};
    if (evento)
        evento(Sender);
}

TF_Print_Form::TF_Print_Form(QObject* owner, const QString& name) : TF_Print_FormBase(owner, name)
{
    criaBotoes(QStringLiteral("Exibe o relatório no vídeo"), QStringLiteral("Imprime o relatório"));
    ToolButton3 = ToolBar1->AddDivider(QStringLiteral("ToolButton3"));
    B_Sair = ToolBar1->AddButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"),
                                 [this](QObject* s) { B_SairClick(s); });
    // The items carry no handlers: heirs give them theirs.
    PopupMenu1 = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    Visualiza1 = PopupMenu1->Add(QStringLiteral("Visualiza1"), QStringLiteral("&Visualiza"), QStringLiteral("Ctrl+L"));
    Imprime1 = PopupMenu1->Add(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QStringLiteral("Ctrl+P"));
    PopupMenu1->AddSeparator(QStringLiteral("N1"));
    Sair1 = PopupMenu1->Add(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"));
    SetPopupMenu(PopupMenu1);
}

void TF_Print_Form::FormShow(QObject*)
{
    // The form's object name is part of the permission lookup, so renaming a form changes which
    // right is checked.
    const bool pode = U_NORVA::VerificaPermissao(QStringLiteral("print"), Name());
    B_Imprime->setEnabled(pode);
    B_Visualiza->setEnabled(pode);
}

}  // namespace framework
