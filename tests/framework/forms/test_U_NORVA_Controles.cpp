// Locking and unlocking the controls of a screen region, focusing across tab pages, the
// deferral edit and the month names.

#include "FormsTest.h"
#include "platform/ui/MemoryDataSet.h"
#include "platform/ui/UiTest.h"

#include "framework/U_NORVA.h"

#include "platform/data/DataSource.h"
#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Color.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/PageControl.h"

#include <QGroupBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace U_NORVA;
namespace ui = platform::ui;
namespace data = platform::data;

namespace {

// Checks the control-locking, tab-focusing, deferral and month-name routines by calling them on
// live widgets and then reading each widget's state. Region builds one panel of mixed controls
// over an in-memory row set, and EditorRegion adds further data editors to that same panel, so one
// call on the panel has to treat every kind by its own rule. Values travel from a widget through
// the data source into the row, which lets a test tell a blocked keystroke or click from one that
// was merely not displayed. Diferimento pairs such a row with tax situations stored in the test
// database, where the deferral flag is looked up.
bool inTabOrder(const QWidget* w) { return w->focusPolicy() & Qt::TabFocus; }

// A screen region with one control of each kind the routines know, bound to a row.
class Region : public ::testing::Test {
protected:
    Region() : rows(uitest::productColumns(), uitest::productRows()), source(&rows), form(nullptr, "F_Regiao")
    {
        panel = new ui::Panel(&form, "Panel1");
        auto* box = new QVBoxLayout(panel);
        // The generic lambda hands back the concrete pointer type, so each control can be added to
        // the layout and stored in its member without a cast.
        auto add = [&](auto* w) {
            box->addWidget(w);
            return w;
        };
        edit = add(new ui::Edit(panel, "Edit1"));
        dbEdit = add(new ui::DBEdit(panel, "DBEdit1"));
        memo = add(new ui::Memo(panel, "Memo1"));
        dbMemo = add(new ui::DBMemo(panel, "DBMemo1"));
        date = add(new ui::DateEdit(panel, "DateEdit1"));
        combo = add(new ui::DBComboBox(panel, "DBComboBox1"));
        button = add(new ui::Button(panel, "Button1", "&OK"));
        check = add(new ui::CheckBox(panel, "CheckBox1", "Ativo"));
        // A nested panel is entered too.
        auto* inner = add(new ui::Panel(panel, "Panel2"));
        auto* innerBox = new QVBoxLayout(inner);
        innerEdit = new ui::Edit(inner, "Edit2");
        innerButton = new ui::SpeedButton(inner, "SpeedButton1", "&Busca");
        innerBox->addWidget(innerEdit);
        innerBox->addWidget(innerButton);
        // These three share NOME, so they show the same field of the same row. They are bound
        // while the row set is still closed and get their text when Open runs below.
        for (ui::DataControl* c : std::initializer_list<ui::DataControl*>{dbEdit, dbMemo, combo}) {
            c->SetDataSource(&source);
            c->SetDataField("NOME");
        }
        // Alcatra is the first row's NOME and Bisteca the item after it, which is what the key
        // test relies on when it presses Down once.
        combo->SetItems({"Alcatra", "Bisteca", "Costela"});
        rows.Open();
    }

    // Declaration order matters here: source takes the address of rows, so rows must be
    // constructed first. Destruction runs backwards, so the form and its child widgets go while
    // the source and the rows they are bound to still exist.
    uitest::MemoryDataSet rows;
    data::DataSource source;
    ui::Form form;
    ui::Panel* panel;
    ui::Edit* edit;
    ui::DBEdit* dbEdit;
    ui::Memo* memo;
    ui::DBMemo* dbMemo;
    ui::DateEdit* date;
    ui::DBComboBox* combo;
    ui::Button* button;
    ui::CheckBox* check;
    ui::Edit* innerEdit;
    ui::SpeedButton* innerButton;
};

TEST_F(Region, HabilitaControlesMakesEditsReadOnlyAndDisablesTheRest)
{
    HabilitaControles(panel, false);
    // Edits take the read-only route and keep their enabled state; asserting both tells this lock
    // apart from the disabling applied to the controls in the next loop.
    for (QLineEdit* e : {static_cast<QLineEdit*>(edit), static_cast<QLineEdit*>(dbEdit), static_cast<QLineEdit*>(innerEdit)}) {
        EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        EXPECT_TRUE(e->isEnabled()) << e->objectName().toStdString();
    }
    for (QWidget* w : {static_cast<QWidget*>(memo), static_cast<QWidget*>(dbMemo), static_cast<QWidget*>(date),
                       static_cast<QWidget*>(button), static_cast<QWidget*>(check), static_cast<QWidget*>(innerButton)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(combo->isEnabled());   // a data combo is not among them

    HabilitaControles(panel, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_FALSE(dbEdit->ReadOnly());
    EXPECT_TRUE(memo->isEnabled());
    EXPECT_TRUE(innerButton->isEnabled());
}

TEST_F(Region, LiberaEdicaoControlesLocksAndUnlocksEveryEditAndSwitch)
{
    button->setEnabled(true);
    // The region routine takes 0 to lock and 1 to unlock, while LiberaEdicaoControle, for a single
    // control, is called with false and true.
    LiberaEdicaoControles(panel, 0);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(dbEdit->ReadOnly());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(dbMemo->isReadOnly());
    EXPECT_TRUE(date->isReadOnly());
    EXPECT_TRUE(innerEdit->isReadOnly());
    // The combo belongs to this lock although HabilitaControles passes it over. Being locked shows
    // here as three things together: out of the tab order, menu-coloured and still enabled.
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(dbEdit), static_cast<QWidget*>(date),
                       static_cast<QWidget*>(combo)}) {
        EXPECT_FALSE(inTabOrder(w)) << w->objectName().toStdString();
        EXPECT_EQ(ui::color(w), ui::clMenu) << w->objectName().toStdString();
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();   // locking leaves it enabled
    }
    // Memos stay reachable, so that a long text can still be read.
    EXPECT_TRUE(inTabOrder(memo));
    EXPECT_TRUE(inTabOrder(dbMemo));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    EXPECT_FALSE(innerButton->isEnabled());

    LiberaEdicaoControles(panel, 1);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(dbEdit), static_cast<QWidget*>(memo),
                       static_cast<QWidget*>(dbMemo), static_cast<QWidget*>(date), static_cast<QWidget*>(combo)}) {
        // The memos are in this list as well, so unlocking must give them the white colour and
        // leave them reachable by Tab.
        EXPECT_TRUE(inTabOrder(w)) << w->objectName().toStdString();
        EXPECT_EQ(ui::color(w), ui::clWhite) << w->objectName().toStdString();
    }
    EXPECT_FALSE(dbEdit->ReadOnly());
    EXPECT_FALSE(memo->isReadOnly());
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(Region, ALockedComboIgnoresTheKeysThatWouldChangeIt)
{
    // Focus can only be given in an active window, so the test stops here if the form never
    // becomes active.
    ASSERT_TRUE(uitest::showActive(form));
    form.SetActiveControl(combo);
    LiberaEdicaoControle(combo, false);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), "Alcatra");
    // The field is read as well as the text, because a key that got through could change the row
    // behind the combo.
    EXPECT_EQ(rows.FieldByName("NOME").AsString(), "Alcatra");
    LiberaEdicaoControle(combo, true);
    // The same key now moves Alcatra to Bisteca, which shows that the first press was held back by
    // the lock and not lost for some other reason.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), "Bisteca");
}

TEST_F(Region, AContainerWithOneControlAndDerivedEditsAreLeftAlone)
{
    // A group box holding a single check box is not entered.
    auto* group = new QGroupBox(panel);
    auto* lone = new ui::CheckBox(group, "CheckBox2", "Sozinho");
    new QVBoxLayout(group);
    group->layout()->addWidget(lone);
    // An edit of a class derived from the plain edit reaches LiberaEdicaoControle, which
    // handles the edit classes themselves only.
    struct NumEdit : ui::Edit {
        using ui::Edit::Edit;
    };
    // NumEdit inherits the constructors and adds nothing, so its run-time type is all that
    // separates it from the plain edit that does get locked.
    auto* derived = new NumEdit(panel, "NumEdit1");

    LiberaEdicaoControles(panel, 0);
    EXPECT_TRUE(lone->isEnabled());
    EXPECT_FALSE(derived->isReadOnly());
    EXPECT_TRUE(inTabOrder(derived));
    // The direct call shows that LiberaEdicaoControle itself passes over the derived class,
    // whatever the walk through the panel does.
    LiberaEdicaoControle(derived, false);
    EXPECT_FALSE(derived->isReadOnly());
}

// The grid library's data editors and the data-bound radio group, each with a rule of its own.
class EditorRegion : public Region {
protected:
    EditorRegion()
    {
        // The cast holds because Region's constructor has already run and given the panel a
        // QVBoxLayout. Rows are open by then too, so the editors below are bound to an open data
        // set, unlike those in Region.
        auto* box = static_cast<QVBoxLayout*>(panel->layout());
        dbDate = new ui::DBDateEdit(panel, "cxDBDateEdit1");
        calc = new ui::DBCalcEdit(panel, "cxDBCalcEdit1");
        cxMemo = new ui::CxDBMemo(panel, "cxDBMemo1");
        radio = new ui::DBRadioGroup(panel, "cxDBRadioGroup1", "Grupo");
        radio->SetItems({"Bovinos", "Suínos"});
        // Values pairs with the items by position: choosing the button at index 1, Suínos, stores
        // "2" in GRUPO.
        radio->Values = {"1", "2"};
        for (QWidget* w : {static_cast<QWidget*>(dbDate), static_cast<QWidget*>(calc), static_cast<QWidget*>(cxMemo),
                           static_cast<QWidget*>(radio)})
            box->addWidget(w);
        // The date editor is left unbound on purpose of these tests alone: they read its state and
        // never a value from it.
        calc->SetDataSource(&source);
        calc->SetDataField("VALOR");
        cxMemo->SetDataSource(&source);
        cxMemo->SetDataField("NOME");
        radio->SetDataSource(&source);
        radio->SetDataField("GRUPO");
    }
    ui::DBDateEdit* dbDate;
    ui::DBCalcEdit* calc;
    ui::CxDBMemo* cxMemo;
    ui::DBRadioGroup* radio;
};

TEST_F(EditorRegion, LockingARegionLocksDateAndCalculatorEditorsAndMakesTheRadioGroupReadOnly)
{
    LiberaEdicaoControles(panel, 0);
    for (ui::DBEdit* e : {static_cast<ui::DBEdit*>(dbDate), static_cast<ui::DBEdit*>(calc)}) {
        EXPECT_TRUE(e->ReadOnly()) << e->objectName().toStdString();
        EXPECT_FALSE(inTabOrder(e)) << e->objectName().toStdString();
        EXPECT_EQ(ui::color(e), ui::clMenu) << e->objectName().toStdString();
    }
    EXPECT_TRUE(radio->ReadOnly());
    EXPECT_TRUE(radio->isEnabled());
    // A click on a locked group changes nothing.
    radio->Button(1)->click();
    // The first row starts with GRUPO 1 and the clicked button stands for 2, so a value still at 1
    // means the click did not reach the row.
    EXPECT_EQ(rows.FieldByName("GRUPO").AsFloat(), 1.0);
    // The grid library's memo is not among the region's controls.
    EXPECT_FALSE(cxMemo->isReadOnly());

    LiberaEdicaoControles(panel, 1);
    for (ui::DBEdit* e : {static_cast<ui::DBEdit*>(dbDate), static_cast<ui::DBEdit*>(calc)}) {
        EXPECT_FALSE(e->ReadOnly()) << e->objectName().toStdString();
        EXPECT_TRUE(inTabOrder(e)) << e->objectName().toStdString();
        EXPECT_EQ(ui::color(e), ui::clWhite) << e->objectName().toStdString();
    }
    EXPECT_FALSE(radio->ReadOnly());
    radio->Button(1)->click();
    // The identical click now writes 2, which proves that the locked case was refused by the
    // read-only state.
    EXPECT_EQ(rows.FieldByName("GRUPO").AsFloat(), 2.0);
}

TEST_F(EditorRegion, TheGridLibrarysMemoKeepsItsEnabledStateAndTabStop)
{
    // Both properties start opposite to what unlocking gives other controls; from the defaults, an
    // untouched memo and a re-enabled one would look the same. ClickFocus lacks the Qt::TabFocus
    // bit that inTabOrder tests, while StrongFocus, used further down, includes it.
    cxMemo->setEnabled(false);
    cxMemo->setFocusPolicy(Qt::ClickFocus);
    LiberaEdicaoControle(cxMemo, true);
    EXPECT_FALSE(cxMemo->isReadOnly());
    EXPECT_EQ(ui::color(cxMemo), ui::clWhite);
    EXPECT_FALSE(cxMemo->isEnabled());          // unlocking does not enable it
    EXPECT_FALSE(inTabOrder(cxMemo));          // nor put it in the tab order
    cxMemo->setEnabled(true);
    cxMemo->setFocusPolicy(Qt::StrongFocus);
    LiberaEdicaoControle(cxMemo, false);
    EXPECT_TRUE(cxMemo->isReadOnly());
    EXPECT_EQ(ui::color(cxMemo), ui::clMenu);
    EXPECT_TRUE(inTabOrder(cxMemo));           // locking leaves its tab stop as it was
}

TEST_F(EditorRegion, HabilitaControlesDisablesTheDateEditorAndLeavesCalculatorAndMemoAlone)
{
    HabilitaControles(panel, false);
    // The date editor is disabled outright, where the plain DBEdit of the same panel is only made
    // read-only.
    EXPECT_FALSE(dbDate->isEnabled());
    EXPECT_FALSE(radio->isEnabled());
    EXPECT_TRUE(calc->isEnabled());
    // The calculator editor is checked for both forms of locking, since staying enabled alone
    // would not rule out read-only.
    EXPECT_FALSE(calc->ReadOnly());
    EXPECT_TRUE(cxMemo->isEnabled());
    HabilitaControles(panel, true);
    EXPECT_TRUE(dbDate->isEnabled());
    EXPECT_TRUE(radio->isEnabled());
}

TEST(FocaControle, ShowsEveryTabOnTheWayAndFocusesTheControl)
{
    ui::Form form(nullptr, "F_Abas");
    auto* outer = new ui::PageControl(&form, "PageControl1");
    ui::setAlign(outer, ui::Align::Client);
    auto* outerFirst = new ui::TabSheet(outer, "TabSheet1", "Geral");
    auto* outerSecond = new ui::TabSheet(outer, "TabSheet2", "Outros");
    new ui::Edit(outerSecond, "Edit0");
    auto* inner = new ui::PageControl(outerFirst, "PageControl2");
    new QVBoxLayout(outerFirst);
    outerFirst->layout()->addWidget(inner);
    new ui::TabSheet(inner, "TabSheet3", "Itens");
    auto* innerSecond = new ui::TabSheet(inner, "TabSheet4", "Impostos");
    auto* target = new ui::Edit(innerSecond, "Edit1");
    // Both page controls start on the wrong page, so the target is hidden at two levels.
    // FocaControle has to bring TabSheet1 forward in the outer control and TabSheet4 in the inner
    // one, because Qt gives no keyboard focus to a widget that is not visible.
    outer->SetActivePage(outerSecond);
    inner->SetActivePageIndex(0);
    ASSERT_TRUE(uitest::showActive(form));

    FocaControle(target);
    EXPECT_EQ(outer->ActivePage(), outerFirst);
    EXPECT_EQ(inner->ActivePage(), innerSecond);
    // The form's own record of its active control and Qt's real focus are separate facts, so both
    // are checked.
    EXPECT_EQ(form.ActiveControl(), target);
    EXPECT_TRUE(target->hasFocus());
}

// ---- the deferral edit ----

class Diferimento : public formstest::FormsFixture {
protected:
    Diferimento()
        : rows({uitest::column("ALIQ_DIFERIMENTO", data::FieldType::Float)}, {{12.0}}), source(&rows)
    {
        // The three situations cover a flag of 1, a flag of 0 and, for 090, a row inserted without
        // one.
        exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, DIFERIMENTO) "
             "VALUES ('051', 'Diferimento', 1)");
        exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, DIFERIMENTO) "
             "VALUES ('000', 'Tributada integralmente', 0)");
        exec("INSERT INTO NORVA_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO) "
             "VALUES ('090', 'Outras')");
        edit = new ui::DBEdit(nullptr, "DBEdtDiferimento");
        edit->SetDataSource(&source);
        edit->SetDataField("ALIQ_DIFERIMENTO");
        rows.Open();
        // Closing the edit writes 0 into the field, which needs the row in edit state, so the
        // fixture puts it there in advance.
        rows.Edit();
    }
    // The edit has no parent to delete it. The destructor body runs before the members are
    // destroyed, so the edit goes while its source and row set are still alive.
    ~Diferimento() override { delete edit; }
    // Reads the field and not the edit's text, so a test sees what was actually written to the
    // row.
    double value() const { return rows.FieldByName("ALIQ_DIFERIMENTO").AsFloat(); }

    uitest::MemoryDataSet rows;
    data::DataSource source;
    ui::DBEdit* edit;
};

// A diferimento of 0 or 1 decides by itself; -1 asks for the flag to be looked up by cst. With -1,
// "051" opens the edit and "000" closes it, and an empty cst closes it without an error.
struct DiferimentoCase {
    const char* cst;
    int diferimento;
    bool opens;
    const char* name;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages in place of raw bytes.
void PrintTo(const DiferimentoCase& c, std::ostream* os) { *os << c.name; }

class DiferimentoCases : public Diferimento, public ::testing::WithParamInterface<DiferimentoCase> {};

TEST_P(DiferimentoCases, OpensOrClosesTheEdit)
{
    const DiferimentoCase c = GetParam();
    HabilitaDiferimento(QString::fromLatin1(c.cst), edit, c.diferimento);
    EXPECT_EQ(edit->isEnabled(), c.opens);
    EXPECT_EQ(ui::color(edit), c.opens ? ui::clWhite : ui::clMenu);
    // Opening keeps the row's 12.0, while closing also clears the rate to 0.0.
    EXPECT_EQ(value(), c.opens ? 12.0 : 0.0);
}

// "999" has no row: a flag given by the caller needs no lookup.
INSTANTIATE_TEST_SUITE_P(
    Flags, DiferimentoCases,
    ::testing::Values(DiferimentoCase{"999", 0, false, "ZeroWithoutLookup"},
                      DiferimentoCase{"999", 1, true, "OneWithoutLookup"},
                      DiferimentoCase{"", -1, false, "EmptyCstCloses"},
                      DiferimentoCase{"051", -1, true, "CstWithDeferral"},
                      DiferimentoCase{"000", -1, false, "CstWithoutDeferral"}),
    [](const ::testing::TestParamInfo<DiferimentoCase>& i) { return std::string(i.param.name); });

TEST_F(Diferimento, ATaxSituationWithoutAFlagFailsAsAConversion)
{
    // One code has no row and the other a row without a flag; with -1 both lookups end in the same
    // exception, not in a closed edit.
    for (const char* cst : {"999", "090"})
        EXPECT_THROW(HabilitaDiferimento(cst, edit, -1), data::ConversionError) << cst;
}

TEST_F(Diferimento, ClosingNeedsTheRowInEdit)
{
    // Cancel takes the row out of edit with 12.0 still in it. Closing must write 0 over that
    // value, and the write is what fails.
    rows.Cancel();
    EXPECT_THROW(HabilitaDiferimento("000", edit, -1), data::DataError);
}

TEST_F(Diferimento, ClosingAnAlreadyEmptyBoxLeavesAViewedRowAlone)
{
    rows.FieldByName("ALIQ_DIFERIMENTO").SetAsFloat(0);
    // Post returns the row to browse with 0 already stored. Closing then has nothing to clear, so
    // the same call that throws in the test above succeeds and starts no edit.
    rows.Post();
    HabilitaDiferimento("000", edit, -1);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(rows.State(), data::DataSetState::Browse);
    EXPECT_EQ(value(), 0.0);
}

TEST(NomeMes, NamesTheMonthsInPortuguese)
{
    EXPECT_EQ(NomeMes(1), "Janeiro");
    EXPECT_EQ(NomeMes(3), "Março");
    EXPECT_EQ(NomeMes(12), "Dezembro");
    // A number past December raises an exception and does not yield an empty name.
    EXPECT_THROW(NomeMes(13), platform::data::DataError);
}

}  // namespace
