// The layout check: a control whose text does not fit, that its container cuts off or that
// lies over another one is found; one that fits is not.

#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/LayoutCheck.h"

#include <QComboBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::ui;

namespace {

const QString kLong = QStringLiteral("Custo Médio Unitário do Material");

struct Case {
    const char* name;
    std::function<QWidget*(QWidget* form, int width)> make;   // the control at the given width
};

const Case kCases[] = {
    {"label",
     [](QWidget* f, int w) {
         auto* x = new Label(f, "Label1", kLong);
         x->SetAutoSize(false);
         setBounds(x, 4, 4, w, 18);
         return x;
     }},
    {"label with accelerator",
     [](QWidget* f, int w) {
         auto* x = new Label(f, "Label1", "&" + kLong);
         x->SetAutoSize(false);
         x->SetFocusControl(new Edit(f, "Edit9"));
         setBounds(x, 4, 4, w, 18);
         x->buddy()->setGeometry(4, 40, 40, 22);
         return x;
     }},
    {"edit", [](QWidget* f, int w) { auto* x = new Edit(f, "Edit1"); x->SetText(kLong); setBounds(x, 4, 4, w, 22); return x; }},
    {"check box", [](QWidget* f, int w) { auto* x = new CheckBox(f, "Check1", kLong); setBounds(x, 4, 4, w, 20); return x; }},
    {"button", [](QWidget* f, int w) { auto* x = new Button(f, "Button1", kLong); setBounds(x, 4, 4, w, 26); return x; }},
    {"speed button",
     [](QWidget* f, int w) { auto* x = new SpeedButton(f, "Speed1", kLong); setBounds(x, 4, 4, w, 26); return x; }},
    {"combo box",
     [](QWidget* f, int w) {
         auto* x = new QComboBox(f);
         x->setObjectName("Combo1");
         x->addItem(kLong);
         setBounds(x, 4, 4, w, 24);
         return x;
     }},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LayoutCheck : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutCheck, ATextTooWideForItsControlIsFoundAndAWideEnoughOneIsNot)
{
    QWidget form;
    form.resize(900, 200);
    QWidget* c = GetParam().make(&form, 60);
    form.show();
    const std::vector<LayoutFault> narrow = layoutFaults(form);
    ASSERT_EQ(narrow.size(), 1u) << describe(narrow).toStdString();
    EXPECT_EQ(narrow[0].text, kLong);
    EXPECT_TRUE(narrow[0].control.endsWith(c->objectName())) << narrow[0].control.toStdString();
    EXPECT_TRUE(narrow[0].fault.startsWith("needs")) << narrow[0].fault.toStdString();

    c->resize(600, c->height());
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Controls, LayoutCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(LayoutCheckPlaces, AControlCutOffByItsContainerOrLyingOverAnotherIsFound)
{
    QWidget form;
    form.resize(400, 200);
    auto* panel = new Panel(&form, "Panel1");
    setBounds(panel, 0, 0, 400, 60);
    auto* a = new Label(panel, "Label1", "Frete");
    auto* b = new Label(panel, "Label2", "Seguro");
    a->SetAutoSize(false);
    b->SetAutoSize(false);
    setBounds(a, 4, 4, 80, 18);
    setBounds(b, 90, 4, 80, 18);
    auto* e = new Edit(panel, "Edit1");
    setBounds(e, 4, 24, 80, 22);
    form.show();
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();

    // The edit's bottom reaches past the panel.
    setBounds(e, 4, 44, 80, 22);
    std::vector<LayoutFault> f = layoutFaults(form);
    ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
    EXPECT_EQ(f[0].control, "Panel1/Edit1");
    EXPECT_EQ(f[0].fault, "cut off by Panel1");

    // The panel itself leaves the form: what it holds is cut by the form.
    setBounds(e, 4, 24, 80, 22);
    setBounds(panel, 0, 0, 400, 60);
    form.resize(300, 200);
    f = layoutFaults(form);
    ASSERT_EQ(f.size(), 0u) << describe(f).toStdString();   // the panel is cut, its controls are not
    setBounds(b, 250, 4, 80, 18);
    f = layoutFaults(form);
    ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
    EXPECT_EQ(f[0].control, "Panel1/Label2");
    EXPECT_EQ(f[0].fault, "cut off by the form");

    // A caption running into the next one.
    form.resize(400, 200);
    setBounds(b, 60, 4, 80, 18);
    f = layoutFaults(form);
    ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
    EXPECT_EQ(f[0].fault, "lies over Panel1/Label2");

    // Hidden controls are not looked at.
    b->hide();
    EXPECT_TRUE(layoutFaults(form).empty());
}

TEST(LayoutCheckPlaces, AnAutoSizedLabelTakesTheWidthItsCaptionNeeds)
{
    QWidget form;
    form.resize(700, 100);
    auto* left = new Label(&form, "Label1", kLong);
    setBounds(left, 10, 4, 40, 18);
    auto* right = new Label(&form, "Label2", "Valor");
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setBounds(right, 200, 30, 150, 18);   // right edge at 349
    form.show();
    EXPECT_EQ(left->x(), 10);
    EXPECT_EQ(left->width(), left->sizeHint().width());
    EXPECT_GT(left->width(), 40);
    EXPECT_EQ(right->geometry().right(), 349);   // keeps its right edge
    EXPECT_EQ(right->width(), right->sizeHint().width());
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();

    // A longer caption widens it again.
    left->SetCaption(kLong + kLong);
    EXPECT_EQ(left->width(), left->sizeHint().width());
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();
}

}  // namespace
