// The parameter dialogs' modal results: the first generation's buttons only close (Cancel
// unless an heir sets a result); the second's write the focused data control first.

#include "platform/ui/MemoryDataSet.h"

#include "framework/C_Filter.h"
#include "framework/C_Filter5.h"

#include "platform/data/DataSource.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace framework;
namespace ui = platform::ui;

namespace {

// An heir that says OK from its own OK handler and leaves Cancel to the base.
class TFiltroComOk : public TFilter {
public:
    TFiltroComOk() : TFilter(nullptr, "FiltroComOk") {}
    void B_OKClick(QObject*) override { SetModalResult(ui::mrOk); }
};

struct FilterCase {
    bool heirSetsOk;
    bool pressOk;
    int expected;
    const char* name;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterResult : public ::testing::TestWithParam<FilterCase> {
protected:
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
};

TEST_P(FilterResult, IsCancelUnlessTheHeirSetsOne)
{
    const FilterCase c = GetParam();
    std::unique_ptr<TFilter> form(c.heirSetsOk ? ui::CreateForm<TFiltroComOk>() : ui::CreateForm<TFilter>());
    dialogs.OnModal(form->Name(), [&](ui::Form&) { (c.pressOk ? form->B_OK : form->B_Cancela)->Click(); });
    EXPECT_EQ(form->ShowModal(), c.expected);
    EXPECT_FALSE(form->Visible());
}

INSTANTIATE_TEST_SUITE_P(Buttons, FilterResult,
                         ::testing::Values(FilterCase{false, true, ui::mrCancel, "BaseOk"},
                                           FilterCase{false, false, ui::mrCancel, "BaseCancel"},
                                           FilterCase{true, true, ui::mrOk, "HeirOk"},
                                           FilterCase{true, false, ui::mrCancel, "HeirCancel"}),
                         [](const ::testing::TestParamInfo<FilterCase>& i) { return std::string(i.param.name); });

// Both buttons of the second generation make the focused edit write what was typed, so
// that the caller reads the value it shows; only the result differs.
class Filter5Buttons : public ::testing::TestWithParam<bool> {
protected:
    Filter5Buttons() : data(uitest::productColumns(), uitest::productRows()), source(&data)
    {
        form.reset(ui::CreateForm<TFilter5>());
        edit = new ui::DBEdit(form.get(), "DBEdit1");
        ui::setAlign(edit, ui::Align::Top, 24);
        edit->SetDataSource(&source);
        edit->SetDataField("NOME");
        data.Open();
    }
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    uitest::MemoryDataSet data;
    platform::data::DataSource source;
    std::unique_ptr<TFilter5> form;
    ui::DBEdit* edit = nullptr;
};

TEST_P(Filter5Buttons, WriteTheFocusedValueBeforeReturning)
{
    const bool ok = GetParam();
    dialogs.OnModal("Filter5", [&](ui::Form& f) {
        f.SetActiveControl(edit);
        edit->selectAll();
        QTest::keyClicks(edit, "Fraldinha");
        EXPECT_EQ(data.FieldByName("NOME").AsString(), "Alcatra");   // still only typed
        (ok ? form->SpeedButton2 : form->SpeedButton1)->Click();
    });
    EXPECT_EQ(form->ShowModal(), ok ? ui::mrOk : ui::mrCancel);
    EXPECT_EQ(data.FieldByName("NOME").AsString(), "Fraldinha");
}

INSTANTIATE_TEST_SUITE_P(OkAndCancel, Filter5Buttons, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Ok" : "Cancel"; });

}  // namespace
