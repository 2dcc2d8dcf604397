// The single forms and parameter dialogs of both generations: their life cycle records,
// Esc through the menu item, and what Enter does on a grid, a memo and an edit.

#include "platform/ui/MemoryDataSet.h"
#include "platform/ui/UiTest.h"

#include "framework/C_Filter.h"
#include "framework/C_Filter5.h"
#include "framework/C_Form.h"
#include "framework/C_Form5.h"
#include "framework/U_NORVA.h"

#include "platform/data/DataSource.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace framework;
namespace ui = platform::ui;

namespace {

template <class F>
class SingleForms : public ::testing::Test {};
using SingleFormTypes = ::testing::Types<TF_Single_Form, TF_Single_Form5>;
TYPED_TEST_SUITE(SingleForms, SingleFormTypes);

TYPED_TEST(SingleForms, RecordTheFormShownAndCloseWithEscThroughTheMenuItem)
{
    // The flag is global and an earlier test may have left it true, so it is reset to prove that
    // this creation sets it.
    U_NORVA::FormCriado = false;
    // The pointer does not own the form. The test gives the form back with Free(), because what
    // that does to FormAtivo is the last thing checked.
    QPointer<TypeParam> form = ui::CreateForm<TypeParam>(nullptr, QStringLiteral("F_Teste"));
    EXPECT_TRUE(U_NORVA::FormCriado);
    ASSERT_TRUE(uitest::showActive(*form));
    EXPECT_EQ(U_NORVA::FormAtivo, "F_Teste");

    int exits = 0;
    // The button's own handler is wrapped rather than replaced: the count shows that Esc reached
    // the button, and the wrapped handler still does the closing.
    const ui::Notify close = form->B_Sair->OnClick;
    form->B_Sair->OnClick = [&](QObject* s) {
        ++exits;
        close(s);
    };
    // The key goes to the widget with the focus, or to the form itself when no widget has it.
    QTest::keyClick(form->focusWidget() ? form->focusWidget() : form.data(), Qt::Key_Escape);
    EXPECT_EQ(exits, 1);   // Esc went through Sair1 to the exit button
    EXPECT_FALSE(form->Visible());

    form->Free();
    EXPECT_TRUE(U_NORVA::FormAtivo.isEmpty());
}

// ---- Enter ----

enum class Kind { Single, Single5, Filter, Filter5 };
enum class On { GridLastColumn, Memo, Edit };
// The expected outcome. NextControl means one step further in the order in which the constructor
// adds the widgets: from Memo1 to Edit1, and from Edit1 to Edit2.
enum class Then { FirstColumn, NextControl, NewLineInMemo };

struct EnterCase {
    Kind kind;
    On on;
    Then then;
    const char* name;
};
// googletest finds this function by the argument's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }

std::unique_ptr<ui::Form> makeForm(Kind k)
{
    switch (k) {
    case Kind::Single: return std::unique_ptr<ui::Form>(ui::CreateForm<TF_Single_Form>());
    case Kind::Single5: return std::unique_ptr<ui::Form>(ui::CreateForm<TF_Single_Form5>());
    case Kind::Filter: return std::unique_ptr<ui::Form>(ui::CreateForm<TFilter>());
    case Kind::Filter5: return std::unique_ptr<ui::Form>(ui::CreateForm<TFilter5>());
    }
    // The four kinds all return above; this only gives the path after the switch a value.
    return nullptr;
}

class EnterKey : public ::testing::TestWithParam<EnterCase> {
protected:
    // Puts the same body on whichever form the case names: a grid over the products, a memo and
    // two edits. Edit2 exists so that Enter on Edit1 has somewhere to go.
    EnterKey()
        : data(uitest::productColumns(), uitest::productRows()), source(&data), form(makeForm(GetParam().kind))
    {
        auto* body = new QWidget(form.get());
        ui::setAlign(body, ui::Align::Client);
        auto* box = new QVBoxLayout(body);
        grid = new ui::DBGrid(body, "DBGrid1");
        grid->SetDataSource(&source);
        grid->AddColumn("ID");
        grid->AddColumn("NOME");
        grid->AddColumn("VALOR");
        memo = new ui::Memo(body, "Memo1");
        edit = new ui::Edit(body, "Edit1");
        after = new ui::Edit(body, "Edit2");
        for (QWidget* w : {static_cast<QWidget*>(grid), static_cast<QWidget*>(memo), static_cast<QWidget*>(edit),
                           static_cast<QWidget*>(after)})
            box->addWidget(w);
        data.Open();
        // Stands on the second row, so that a grid which jumps back to the first record can be
        // told from one that only changes its column.
        data.Next();
    }

    // Members are destroyed in reverse order, so the form with its grid goes before the source and
    // the data set that it shows.
    uitest::MemoryDataSet data;
    platform::data::DataSource source;
    std::unique_ptr<ui::Form> form;
    ui::DBGrid* grid = nullptr;
    ui::Memo* memo = nullptr;
    ui::Edit* edit = nullptr;
    ui::Edit* after = nullptr;
};

TEST_P(EnterKey, MovesAsTheFormSays)
{
    const EnterCase c = GetParam();
    ASSERT_TRUE(uitest::showActive(*form));
    QWidget* start = c.on == On::GridLastColumn ? static_cast<QWidget*>(grid)
                     : c.on == On::Memo         ? static_cast<QWidget*>(memo)
                                                : static_cast<QWidget*>(edit);
    form->SetActiveControl(start);
    // Columns count from 0, so 2 is VALOR, the last of the three. Enter has to wrap from there to
    // 0.
    if (c.on == On::GridLastColumn)
        grid->SetSelectedIndex(2);
    QTest::keyClick(start, Qt::Key_Return);

    switch (c.then) {
    case Then::FirstColumn:
        EXPECT_EQ(form->ActiveControl(), grid);
        EXPECT_EQ(grid->SelectedIndex(), 0);
        EXPECT_EQ(data.RecNo(), 2);   // the row stays
        break;
    case Then::NewLineInMemo:
        EXPECT_EQ(form->ActiveControl(), memo);
        // The memo starts empty, so a single Return leaves exactly one line break.
        EXPECT_EQ(memo->Text(), "\n");
        break;
    case Then::NextControl:
        EXPECT_EQ(form->ActiveControl(), c.on == On::Memo ? static_cast<QWidget*>(edit) : static_cast<QWidget*>(after));
        // The memo must not keep the key as well: a form that moved on and also wrote the line
        // break would fail here.
        EXPECT_EQ(memo->Text(), "");
        break;
    }
}

// The memo is where the forms differ: Single and Filter5 move on from it, while Single5 and Filter
// write a new line. Neither the generation nor the kind of form predicts it alone, so all twelve
// combinations are listed.
INSTANTIATE_TEST_SUITE_P(
    Forms, EnterKey,
    ::testing::Values(EnterCase{Kind::Single, On::GridLastColumn, Then::FirstColumn, "Single_Grid"},
                      EnterCase{Kind::Single, On::Memo, Then::NextControl, "Single_Memo"},
                      EnterCase{Kind::Single, On::Edit, Then::NextControl, "Single_Edit"},
                      EnterCase{Kind::Single5, On::GridLastColumn, Then::FirstColumn, "Single5_Grid"},
                      EnterCase{Kind::Single5, On::Memo, Then::NewLineInMemo, "Single5_Memo"},
                      EnterCase{Kind::Single5, On::Edit, Then::NextControl, "Single5_Edit"},
                      EnterCase{Kind::Filter, On::GridLastColumn, Then::FirstColumn, "Filter_Grid"},
                      EnterCase{Kind::Filter, On::Memo, Then::NewLineInMemo, "Filter_Memo"},
                      EnterCase{Kind::Filter, On::Edit, Then::NextControl, "Filter_Edit"},
                      EnterCase{Kind::Filter5, On::GridLastColumn, Then::FirstColumn, "Filter5_Grid"},
                      EnterCase{Kind::Filter5, On::Memo, Then::NextControl, "Filter5_Memo"},
                      EnterCase{Kind::Filter5, On::Edit, Then::NextControl, "Filter5_Edit"}),
    [](const ::testing::TestParamInfo<EnterCase>& i) { return std::string(i.param.name); });

// Leaving the first edit raises an error in its OnExit while Enter is moving the focus. The form
// has to swallow it, so nothing may arrive at the application's handler, which collects whatever
// does.
TEST(Filter5Enter, ErrorsOfTheMoveAreNotReported)
{
    std::unique_ptr<TFilter5> form(ui::CreateForm<TFilter5>());
    auto* body = new QWidget(form.get());
    ui::setAlign(body, ui::Align::Client);
    auto* box = new QVBoxLayout(body);
    auto* first = new ui::Edit(body, "Edit1");
    auto* second = new ui::Edit(body, "Edit2");
    box->addWidget(first);
    box->addWidget(second);
    first->OnExit = [](QObject*) { throw std::runtime_error("valor inválido"); };
    QStringList errors;
    ui::application().OnException = [&](const std::exception& e) { errors << e.what(); };
    ASSERT_TRUE(uitest::showActive(*form));
    form->SetActiveControl(first);
    QTest::keyClick(first, Qt::Key_Return);
    // The handler refers to the local list, so it is taken out before the list goes out of scope.
    ui::application().OnException = nullptr;
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
