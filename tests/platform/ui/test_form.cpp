/*
 * Covers the life of a form: the order of its events, closing, modal runs, the components it owns,
 * and how keys and focus travel through it. Modal forms run through scripted dialogs, where a
 * callback registered under the form's name plays the user, and one test swaps in the real Qt
 * loop. Deletion by Release or by a close action is deferred until messages are processed, while
 * Free acts at once. Keys are sent to the focused widget, and form, control and menu handlers get
 * their chance in a fixed order before the widget acts on them.
 */
#include "MemoryDataSet.h"
#include "UiTest.h"

#include "platform/data/DataSource.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace platform::ui;
using platform::data::DataSource;

namespace {

// Installs scripted dialogs for the length of a test, so that ShowModal does not wait for a user,
// and gathers errors that reach the application's handler.
class Forms : public ::testing::Test {
protected:
    Forms() : scope(dialogs) { application().OnException = [this](const std::exception& e) { errors << e.what(); }; }
    // The handler captures this, and the application object outlives the fixture, so it must be
    // taken away here.
    ~Forms() override { application().OnException = nullptr; }
    // Forms waiting to be deleted go away during this call, which is why tests look at their
    // pointers before and after it.
    void process() { application().ProcessMessages(); }

    ScriptedDialogs dialogs;
    DialogsScope scope;
    QStringList errors;
};

// A form that records its events; the close action and the close answer are settable.
class LoggingForm : public Form {
public:
    // The log is held by reference and written to up to the destroy event, so it must outlive the
    // form. OnCreate is assigned after the base constructor has run, so the create event has to be
    // fired later, by CreateForm or by an explicit AfterConstruction.
    LoggingForm(QStringList& log, const QString& name = "F_Log") : Form(nullptr, name), log_(log)
    {
        OnCreate = [this](QObject*) { log_ << "create"; };
        OnShow = [this](QObject*) { log_ << "show"; };
        OnActivate = [this](QObject*) { log_ << "activate"; };
        OnCloseQuery = [this](QObject*, bool& can) {
            log_ << "closequery";
            can = allowClose;
        };
        OnClose = [this](QObject*, CloseAction& a) {
            log_ << "close";
            a = action;
        };
        OnHide = [this](QObject*) { log_ << "hide"; };
        OnDestroy = [this](QObject*) { log_ << "destroy"; };
    }
    // The handlers read these two at the moment of closing, so a test can change them between two
    // Close calls on the same form.
    bool allowClose = true;
    CloseAction action = CloseAction::Hide;

private:
    QStringList& log_;
};

TEST_F(Forms, EventsRunInTheFormLibraryOrder)
{
    QStringList log;
    // QPointer turns null when the form is deleted, so the test can check for deletion without
    // touching freed memory.
    QPointer<LoggingForm> f = CreateForm<LoggingForm>(log);
    f->action = CloseAction::Free;
    f->Show();
    f->Close();
    EXPECT_TRUE(f);                 // freed once the current handlers are done
    process();
    EXPECT_FALSE(f);
    EXPECT_EQ(log, (QStringList{"create", "show", "activate", "closequery", "close", "hide", "destroy"}));
}

// The form lives on the stack, so the actions tried here are None and Hide, which leave it alive.
// With None the form stays visible even though OnCloseQuery agreed.
TEST_F(Forms, CloseActionsAndRefusal)
{
    QStringList log;
    LoggingForm f(log);
    f.AfterConstruction();
    f.Show();
    f.allowClose = false;
    f.Close();
    EXPECT_TRUE(f.Visible());
    EXPECT_FALSE(log.contains("close"));   // refused before OnClose

    f.allowClose = true;
    f.action = CloseAction::None;
    f.Close();
    EXPECT_TRUE(f.Visible());

    f.action = CloseAction::Hide;
    f.Close();
    EXPECT_FALSE(f.Visible());
}

// Calls Qt's own close, not the form's Close, so the question is asked from inside Qt's event
// handling. An exception must not travel through Qt's code: it is caught, passed to the
// application's handler, and counts as a refusal.
TEST_F(Forms, TheWindowCloseButtonAsksTheFormAndErrorsStayOutOfQt)
{
    QStringList log;
    LoggingForm f(log);
    f.Show();
    f.OnCloseQuery = [](QObject*, bool&) { throw std::runtime_error("não fecha"); };
    f.close();   // what the window manager's close does
    EXPECT_TRUE(f.Visible());
    EXPECT_EQ(errors, QStringList{"não fecha"});
}

TEST_F(Forms, ModalRunEndsWhenAButtonSetsTheResult)
{
    QStringList log;
    auto* f = CreateForm<LoggingForm>(log, "F_Filtro");
    auto* ok = new Button(f, "B_OK", "&OK");
    ok->ModalResult = mrOk;
    // The callback runs inside ShowModal, once the form is visible. Clicking the button puts its
    // mrOk on the form, and that is what lets ShowModal return.
    dialogs.OnModal("F_Filtro", [&](Form& form) {
        EXPECT_TRUE(form.Visible());
        EXPECT_TRUE(form.inModal());
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    EXPECT_FALSE(f->Visible());
    EXPECT_EQ(log, (QStringList{"create", "show", "activate", "closequery", "close", "hide"}));
    // A second run starts with no result and fires the events again.
    dialogs.OnModal("F_Filtro", [](Form& form) { form.Close(); });
    // Closing a modal form without choosing a result counts as mrCancel. The mrOk of the first run
    // must not be carried over.
    EXPECT_EQ(f->ShowModal(), mrCancel);
    EXPECT_EQ(log.count("show"), 2);
    EXPECT_EQ(dialogs.Shown().back().kind, ScriptedDialogs::Kind::Modal);
    EXPECT_EQ(dialogs.Shown().back().result, mrCancel);
    // The form was created without an owner and its close action is Hide, so nothing else would
    // delete it.
    f->Free();
}

// The close question is refused the first time and accepted the second. The first result, mrOk, is
// dropped and reset to mrNone, so the run goes on until mrYes is set and asked about again.
TEST_F(Forms, ARefusedCloseKeepsTheModalRunGoing)
{
    QStringList log;
    LoggingForm f(log, "F_Detalhe");
    int asked = 0;
    f.OnCloseQuery = [&](QObject*, bool& can) { can = ++asked > 1; };
    dialogs.OnModal("F_Detalhe", [&](Form& form) {
        form.SetModalResult(mrOk);
        // Processing messages inside the callback gives the form the chance to act on the result,
        // which is where the refusal happens.
        application().ProcessMessages();
        EXPECT_TRUE(form.inModal());     // refused: still running, result cleared
        EXPECT_EQ(form.ModalResult(), mrNone);
        form.SetModalResult(mrYes);
    });
    EXPECT_EQ(f.ShowModal(), mrYes);
    EXPECT_EQ(asked, 2);
}

// A forgotten script must not block the test run: the form is cancelled, and the count of
// unanswered dialogs gives it away.
TEST_F(Forms, ModalRunWithoutScriptIsCancelledAndCounted)
{
    Form f(nullptr, "F_SemRoteiro");
    EXPECT_EQ(f.ShowModal(), mrCancel);
    EXPECT_EQ(dialogs.Unanswered(), 1);
    EXPECT_FALSE(f.Visible());
}

// The form must survive the return of ShowModal, because callers read its fields after the run.
// The deletion requested by the close action waits for the next round of messages.
TEST_F(Forms, ModalFormClosedWithFreeIsReleasedAfterTheRun)
{
    QStringList log;
    QPointer<LoggingForm> f = CreateForm<LoggingForm>(log, "F_Libera");
    f->action = CloseAction::Free;
    dialogs.ModalResultFor("F_Libera", mrOk);
    EXPECT_EQ(f->ShowModal(), mrOk);
    EXPECT_TRUE(f);
    process();
    EXPECT_FALSE(f);
    EXPECT_EQ(log.back(), "destroy");
}

// The misuse is reported as a logic_error to the caller, and not through the application's
// handler.
TEST_F(Forms, AVisibleFormCannotBeShownModally)
{
    Form f(nullptr, "F_Visivel");
    f.Show();
    EXPECT_THROW(f.ShowModal(), std::logic_error);
}

// The inner form opens from within the outer one's callback, and each run keeps its own result.
// The record is in order of opening: the outer form comes first although it finishes last.
TEST_F(Forms, NestedModalFormsRunInsideEachOther)
{
    Form outer(nullptr, "F_Fora"), inner(nullptr, "F_Dentro");
    dialogs.OnModal("F_Fora", [&](Form& f) {
        EXPECT_EQ(inner.ShowModal(), mrYes);
        f.SetModalResult(mrOk);
    });
    dialogs.ModalResultFor("F_Dentro", mrYes);
    EXPECT_EQ(outer.ShowModal(), mrOk);
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].text, "F_Fora");
    EXPECT_EQ(dialogs.Shown()[1].text, "F_Dentro");
}

TEST_F(Forms, TheQtModalLoopEndsOnTheModalResult)
{
    // The real implementation: a queued result ends the loop without anyone waiting.
    QtDialogs qt;
    // This scope covers the fixture's scripted one, so ShowModal enters a real event loop until
    // the end of the test.
    DialogsScope real(qt);
    Form f(nullptr, "F_Real");
    // A zero timer fires once the loop is running, so the result is set while ShowModal is already
    // waiting.
    QTimer::singleShot(0, &f, [&] { f.SetModalResult(mrNo); });
    // The form is the timer's context object, so a timer still pending when the form is destroyed
    // is dropped with it and cannot call into a dead form.
    QTimer::singleShot(5000, &f, [&] { f.abandonModal(); });   // a safety net only
    EXPECT_EQ(f.ShowModal(), mrNo);
    EXPECT_FALSE(f.Visible());
}

// The button whose click is being handled is a child of the form. Deleting the form at once would
// destroy that button in the middle of its own click.
TEST_F(Forms, ReleaseFromAHandlerFreesAfterTheHandler)
{
    QPointer<Form> f = new Form(nullptr, "F_Release");
    auto* b = new SpeedButton(f, "B_Sair");
    b->OnClick = [&](QObject*) { f->Release(); };
    b->click();
    EXPECT_TRUE(f);   // still there for the rest of the handler's work
    process();
    EXPECT_FALSE(f);
}

// ---- components ----

struct Sentinel {
    // Points at the test's log, which the destructor writes to, so the log must outlive the form
    // that owns this object.
    QStringList* log;
    ~Sentinel() { *log << "component"; }
};

// A bare child widget that reports its destruction, so the log shows when the form's controls go
// in relation to its owned components.
struct Probe : QWidget {
    Probe(QWidget* parent, QStringList* l) : QWidget(parent), log(l) {}
    ~Probe() override { *log << "control"; }
    QStringList* log;
};

// Widgets, datasets, sources and menu items share one list, ordered by creation. The search goes
// down through panels and toolbars, but stops at a child form, which is listed itself while its
// contents stay its own.
TEST_F(Forms, ComponentsInCreationOrderFoundByNameAndType)
{
    Form f(nullptr, "F_Componentes");
    auto* panel = new Panel(&f, "Panel_ToolBar");
    auto* tb = new ToolBar(panel, "ToolBar1");
    tb->AddButton("B_Novo", "&Novo");
    tb->AddDivider("ToolButton5");
    SpeedButton* sair = tb->AddButton("B_Sair", "&Sair");
    auto& q = f.Own<uitest::MemoryDataSet>("Q_Produto", uitest::productColumns(), uitest::productRows());
    auto& ds = f.Own<DataSource>("DS_Produto", &q);
    auto* menu = new PopupMenu(&f, "PopupMenu1");
    menu->Add("Novo1", "&Novo", "Ins");
    new Edit(&f, "Edit1");
    new Edit(&f);                        // unnamed: not a component
    auto* child = new Form(&f, "F_Filho");
    new SpeedButton(child, "B_DoFilho");

    QStringList names;
    for (QObject* o : f.Components())
        names << o->objectName();
    EXPECT_EQ(names, (QStringList{"Panel_ToolBar", "ToolBar1", "B_Novo", "ToolButton5", "B_Sair", "Q_Produto",
                                  "DS_Produto", "PopupMenu1", "Novo1", "Edit1", "F_Filho"}));
    EXPECT_EQ(f.FindComponent("b_sair"), sair);                   // names ignore case
    EXPECT_EQ(f.FindComponentAs<SpeedButton>("B_Sair"), sair);
    EXPECT_EQ(f.FindComponentAs<Edit>("B_Sair"), nullptr);
    EXPECT_EQ(f.FindComponentAs<uitest::MemoryDataSet>("Q_Produto"), &q);
    // The lookup converts by real type: the object was created as a MemoryDataSet and is still
    // found when its base is asked for, while an unrelated type gives null.
    EXPECT_EQ(f.FindComponentAs<platform::data::DataSet>("Q_Produto"), &q);   // as its base
    EXPECT_EQ(f.FindComponentAs<DataSource>("Q_Produto"), nullptr);
    EXPECT_EQ(f.FindComponentAs<DataSource>("DS_Produto"), &ds);
    EXPECT_EQ(ds.Name, "DS_Produto");
    EXPECT_EQ(f.FindComponent("B_DoFilho"), nullptr);             // the child form's own
    // The two are B_Novo and B_Sair. The divider and the button inside the child form are not
    // counted.
    EXPECT_EQ(f.ComponentsOf<SpeedButton>().size(), 2u);
    EXPECT_EQ(f.ComponentsOf<platform::data::DataSet>().size(), 1u);

    // A component owned elsewhere can be registered; the form does not free it.
    auto outside = uitest::products();
    // Lookup goes by the name given here, which may differ from the component's own Name. The
    // owned source above had no name yet and took the one it was registered under.
    f.Register("Q_Externa", *outside);
    EXPECT_EQ(f.Components().back()->objectName(), "Q_Externa");
    EXPECT_EQ(f.FindComponentAs<platform::data::DataSet>("Q_Externa"), outside.get());
    EXPECT_EQ(outside->Name, "Q_Memory");   // a name it had stays
}

// Left to Qt, child widgets would be deleted in the QWidget destructor, after the form's own
// members are gone. The form therefore has to delete its controls earlier, while the components
// they are bound to still exist.
TEST_F(Forms, ControlsGoBeforeTheComponentsTheyUseAndChildFormsGetTheirDestroy)
{
    QStringList log;
    auto* f = new Form(nullptr, "F_Dono");
    f->Own<Sentinel>("S", &log);
    new Probe(f, &log);
    // A data control bound to an owned source: the source must still be there when the
    // control lets go of it.
    auto& q = f->Own<uitest::MemoryDataSet>("Q", uitest::productColumns(), uitest::productRows());
    auto& ds = f->Own<DataSource>("DS", &q);
    auto* edit = new DBEdit(f, "DBEdit1");
    edit->SetDataSource(&ds);
    edit->SetDataField("NOME");
    auto* child = new Form(f, "F_Filho");
    child->OnDestroy = [&](QObject*) { log << "child destroy"; };
    f->OnDestroy = [&](QObject*) { log << "destroy"; };
    // Free deletes at once: the log is complete on the next line, without any messages being
    // processed.
    f->Free();
    EXPECT_EQ(log, (QStringList{"destroy", "child destroy", "control", "component"}));
}

// Owned by the application object, the form can be found by name in any case. Its entry must
// vanish with it, or FindForm would return a dangling pointer.
TEST_F(Forms, FormsOwnedByTheApplicationAreListedAndFound)
{
    QPointer<Form> f = new Form(&application(), "F_DaAplicacao");
    EXPECT_EQ(application().FindForm("f_daaplicacao"), f.data());
    EXPECT_EQ(f->Owner(), &application());
    f->Free();
    EXPECT_EQ(application().FindForm("F_DaAplicacao"), nullptr);
}

// ---- keys and focus ----

class FormKeys : public Forms {
protected:
    // The three edits are created in tab order, which SelectNext relies on. The form is shown
    // before the focus is set, and tests start with Edit1 active and KeyPreview on.
    FormKeys() : form(nullptr, "F_Teclas")
    {
        auto* box = new QVBoxLayout(&form);
        for (const char* n : {"Edit1", "Edit2", "Edit3"}) {
            auto* e = new Edit(&form, n);
            box->addWidget(e);
            edits.push_back(e);
        }
        form.KeyPreview = true;
        active = uitest::showActive(form);
        form.SetActiveControl(edits[0]);
    }
    // Sends the key to whichever widget has the focus at that moment, so a test has to set the
    // active control first, and one must exist.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(form.focusWidget(), Qt::Key(key), mods);
    }

    Form form;
    std::vector<Edit*> edits;
    bool active = false;
};

// With KeyPreview on, the form's handler runs before the control's. Setting the character to a
// null QChar swallows the key, so the edit's handler is not called for Enter.
TEST_F(FormKeys, PreviewSeesEnterFirstSwallowsItAndMovesOn)
{
    QStringList seen;
    form.OnKeyPress = [&](QObject*, QChar& k) {
        seen << "form";
        if (k == QLatin1Char('\r')) {
            k = QChar();
            form.SelectNext();
        }
    };
    edits[0]->OnKeyPress = [&](QObject*, QChar&) { seen << "edit"; };
    press(Qt::Key_Return);
    EXPECT_EQ(form.ActiveControl(), edits[1]);
    // A single "form" shows that the Enter was not delivered again to the edit that had just
    // received the focus.
    EXPECT_EQ(seen, QStringList{"form"});
    // Other keys go on to the control and the widget.
    form.SetActiveControl(edits[0]);
    press(Qt::Key_A);
    EXPECT_EQ(seen, (QStringList{"form", "form", "edit"}));
    EXPECT_EQ(edits[0]->text(), "a");
}

// Both the key-down and the key-press handler of the form are skipped, and the character still
// arrives in the edit.
TEST_F(FormKeys, WithoutPreviewTheFormSeesNothing)
{
    form.KeyPreview = false;
    int calls = 0;
    form.OnKeyPress = [&](QObject*, QChar&) { ++calls; };
    form.OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) { ++calls; };
    press(Qt::Key_B);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(edits[0]->text(), "b");
}

// Handlers get the key by reference. Setting it to 0 in key-down stops F3 before the control hears
// of it, and changing the character in key-press alters what is typed: x becomes X.
TEST_F(FormKeys, KeyDownCanSwallowAndKeyPressCanReplaceTheCharacter)
{
    form.OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3)
            key = 0;
    };
    int controlDown = 0;
    edits[0]->OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) { ++controlDown; };
    press(Qt::Key_F3);
    EXPECT_EQ(controlDown, 0);
    edits[0]->OnKeyPress = [](QObject*, QChar& k) { k = k.toUpper(); };
    press(Qt::Key_X);
    EXPECT_EQ(edits[0]->text(), "X");
    // One call in total: it comes from the X key, as the swallowed F3 did not count.
    EXPECT_EQ(controlDown, 1);
}

// The key is dropped, as the failed handler may have meant to refuse it, and the error goes to the
// application's handler and not through Qt.
TEST_F(FormKeys, AnErrorInAKeyHandlerSwallowsTheKeyAndReachesTheHandler)
{
    form.OnKeyPress = [](QObject*, QChar&) { throw std::runtime_error("tecla"); };
    press(Qt::Key_Z);
    EXPECT_EQ(edits[0]->text(), "");
    EXPECT_EQ(errors, QStringList{"tecla"});
}

// The text is the shortcut as written in the menu and also the result expected, while key and mods
// are what is really pressed.
struct ShortcutCase {
    const char* text;
    int key;
    Qt::KeyboardModifiers mods;
};

// Found by GoogleTest through the type's namespace, so a failure shows the shortcut text and not
// the raw bytes of the struct.
void PrintTo(const ShortcutCase& c, std::ostream* os) { *os << c.text; }

class MenuShortcuts : public FormKeys, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(MenuShortcuts, ClickTheItemWhileTheFormHasFocus)
{
    const ShortcutCase c = GetParam();
    auto* menu = new PopupMenu(&form, "PopupMenu1");
    QString clicked;
    // The whole set is in the menu for each case, so a key that matched the wrong item would show
    // up as a different text.
    for (const char* s : {"Ins", "Alt+Enter", "Ctrl+Enter", "Ctrl+Del", "Ctrl+F", "Ctrl+P", "Ctrl+S", "Esc", "F9", "Ctrl+L"})
        menu->Add(QString("Item_%1").arg(s), s, s, [&clicked, s](QObject*) { clicked = s; });
    form.SetPopupMenu(menu);
    edits[1]->setText("abc");
    // An edit with text has the focus on purpose: it has uses of its own for several of these
    // keys, such as Ctrl+Del, and the menu must come first.
    form.SetActiveControl(edits[1]);
    press(c.key, c.mods);
    EXPECT_EQ(clicked, c.text);
    EXPECT_EQ(edits[1]->text(), "abc");   // the key went to the item, not the edit
}

// Enter is tried in both its forms: the main key with Alt, and the keypad key with Ctrl, where Qt
// adds the keypad modifier. The shortcut text says Enter for both, so the match must ignore that
// difference.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuShortcuts,
    ::testing::Values(ShortcutCase{"Ins", Qt::Key_Insert, Qt::NoModifier},
                      ShortcutCase{"Alt+Enter", Qt::Key_Return, Qt::AltModifier},
                      ShortcutCase{"Ctrl+Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
                      ShortcutCase{"Ctrl+Del", Qt::Key_Delete, Qt::ControlModifier},
                      ShortcutCase{"Ctrl+F", Qt::Key_F, Qt::ControlModifier},
                      ShortcutCase{"Ctrl+P", Qt::Key_P, Qt::ControlModifier},
                      ShortcutCase{"Ctrl+S", Qt::Key_S, Qt::ControlModifier},
                      ShortcutCase{"Esc", Qt::Key_Escape, Qt::NoModifier},
                      ShortcutCase{"F9", Qt::Key_F9, Qt::NoModifier},
                      ShortcutCase{"Ctrl+L", Qt::Key_L, Qt::ControlModifier}),
    [](const ::testing::TestParamInfo<ShortcutCase>& i) {
        // GoogleTest allows letters, digits and underscores in these names, so "Ctrl+Del" becomes
        // "Ctrl_Del".
        std::string n = i.param.text;
        for (char& ch : n)
            if (ch == '+')
                ch = '_';
        return n;
    });

// Hiding an item takes it out of sight but leaves its key working, so the way to switch off a
// shortcut is to disable the item.
TEST_F(FormKeys, DisabledItemsIgnoreTheirShortcutHiddenOnesKeepIt)
{
    auto* menu = new PopupMenu(&form, "PopupMenu1");
    int novo = 0, exclui = 0;
    MenuItem* n = menu->Add("Novo1", "&Novo", "Ins", [&](QObject*) { ++novo; });
    MenuItem* x = menu->Add("Exclui1", "&Exclui", "Ctrl+Del", [&](QObject*) { ++exclui; });
    form.SetPopupMenu(menu);
    n->SetEnabled(false);
    x->SetVisible(false);
    press(Qt::Key_Insert);
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(novo, 0);
    EXPECT_EQ(exclui, 1);
}

// Both menus claim Ins. Edit1 has no menu of its own, so the form's item is clicked, while on
// Edit3 its own menu wins and the form's item is not clicked as well.
TEST_F(FormKeys, AControlsOwnMenuComesBeforeTheFormsMenu)
{
    auto* formMenu = new PopupMenu(&form, "PopupMenu1");
    auto* gridMenu = new PopupMenu(&form, "PopupMenu2");
    QStringList clicked;
    formMenu->Add("Novo1", "&Novo", "Ins", [&](QObject*) { clicked << "Novo1"; });
    gridMenu->Add("Adiciona1", "&Adiciona", "Ins", [&](QObject*) { clicked << "Adiciona1"; });
    form.SetPopupMenu(formMenu);
    setPopupMenu(edits[2], gridMenu);
    press(Qt::Key_Insert);
    form.SetActiveControl(edits[2]);
    press(Qt::Key_Insert);
    EXPECT_EQ(clicked, (QStringList{"Novo1", "Adiciona1"}));
}

// Exit of the old control comes before enter of the new one. Edit1 was already active when the
// handlers were set, so the log starts with its exit, and setting no control gives an exit without
// an enter.
TEST_F(FormKeys, EnterAndExitHandlersFollowTheActiveControl)
{
    QStringList log;
    for (Edit* e : edits) {
        e->OnEnter = [&log](QObject* s) { log << "enter " + s->objectName(); };
        e->OnExit = [&log](QObject* s) { log << "exit " + s->objectName(); };
    }
    form.SetActiveControl(edits[1]);
    form.SetActiveControl(nullptr);
    EXPECT_EQ(log, (QStringList{"exit Edit1", "enter Edit2", "exit Edit2"}));
    EXPECT_EQ(form.ActiveControl(), nullptr);
}

// The exit handler claims the focus for the control being left and then throws. The nested call
// must not fire that control's OnExit again, or it would recurse without end, and Edit2 must not
// get its enter event.
TEST_F(FormKeys, AnExitCheckPutsTheFocusBackAndAbandonsSilently)
{
    bool entered = false;
    edits[0]->OnExit = [&](QObject*) {
        form.SetActiveControl(edits[0]);
        throw platform::data::Abort();
    };
    edits[1]->OnEnter = [&](QObject*) { entered = true; };
    EXPECT_THROW(form.SetActiveControl(edits[1]), platform::data::Abort);
    EXPECT_EQ(form.ActiveControl(), edits[0]);
    EXPECT_FALSE(entered);
}

// The search for the next control skips disabled edits and those on hidden pages, and wraps round
// at the end: from EdtC it returns to EdtA, as EdtB is on the second tab.
TEST_F(Forms, FocusShowsTheTabFirstAndSelectNextSkipsWhatCannotTakeIt)
{
    Form f(nullptr, "F_Abas");
    auto* box = new QVBoxLayout(&f);
    auto* pages = new PageControl(&f, "PageControl1");
    box->addWidget(pages);
    auto* t1 = new TabSheet(pages, "TabSheet1", "&Geral");
    auto* t2 = new TabSheet(pages, "TabSheet2", "&Itens");
    auto* l1 = new QVBoxLayout(t1);
    auto* a = new Edit(t1, "EdtA");
    auto* off = new Edit(t1, "EdtDesligado");
    auto* c = new Edit(t1, "EdtC");
    l1->addWidget(a);
    l1->addWidget(off);
    l1->addWidget(c);
    off->setEnabled(false);
    auto* b = new Edit(t2, "EdtB");
    (new QVBoxLayout(t2))->addWidget(b);
    f.Show();
    pages->SetActivePage(t1);

    EXPECT_EQ(f.FindNextControl(a), c);         // the disabled edit is skipped
    EXPECT_EQ(f.FindNextControl(c), a);         // the edit on the hidden page too: round to the first
    // A widget on a hidden page cannot take the focus, so the form has to bring up its tab first.
    f.SetActiveControl(b);
    EXPECT_EQ(pages->ActivePage(), t2);
    EXPECT_EQ(f.ActiveControl(), b);
    EXPECT_EQ(t2->Caption(), "&Itens");
    t2->SetTabVisible(false);
    EXPECT_FALSE(t2->TabVisible());
}

// The handler gets its answer by reference, and a refusal must leave the first page active. The
// same click is sent twice, so the handler's answer is the one thing that differs.
TEST_F(Forms, PageChangesCanBeRefused)
{
    Form f(nullptr, "F_Paginas");
    auto* pages = new PageControl(&f, "PageControl1");
    new TabSheet(pages, "TabSheet1", "Um");
    auto* t2 = new TabSheet(pages, "TabSheet2", "Dois");
    pages->resize(300, 200);
    f.Show();
    bool allow = false;
    pages->OnChanging = [&](QObject*, bool& a) { a = allow; };
    // The tab's rectangle is read after the control has been sized and shown, so that the click
    // lands on the second tab.
    const QPoint tab2 = pages->tabBar()->tabRect(1).center();
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, tab2);
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    allow = true;
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, tab2);
    EXPECT_EQ(pages->ActivePage(), t2);
}

}  // namespace
