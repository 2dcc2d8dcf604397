// The layout check: a control whose text does not fit, that its container cuts off or that
// lies over another one is found; one that fits is not.

#include "MemoryDataSet.h"

#include "platform/data/DataSource.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/PageControl.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace platform::ui;

namespace {

// Has to need more than 60 pixels and fit in 600 in the controls below, since those are the two
// widths the test tries.
const QString kLong = QStringLiteral("Custo Médio Unitário do Material");

// One kind of control to be tried at two widths. The form is the control's parent and so deletes
// it; the returned pointer lets the test widen the same control afterwards.
struct Case {
    const char* name;
    std::function<QWidget*(QWidget* form, int width)> make;   // the control at the given width
};

// Each entry may produce just one fault at width 60, because the test asserts a single one.
// Anything else an entry puts on the form must fit and lie clear of the control.
const Case kCases[] = {
    {"label",
     [](QWidget* f, int w) {
         auto* x = new Label(f, "Label1", kLong);
         // With auto-sizing on, the label would widen itself to its caption and the narrow width
         // would not last.
         x->SetAutoSize(false);
         setBounds(x, 4, 4, w, 18);
         return x;
     }},
    {"label with accelerator",
     [](QWidget* f, int w) {
         // The ampersand only marks the accelerator and is not drawn. The test compares the
         // fault's text with kLong, so the mark must be gone from it.
         auto* x = new Label(f, "Label1", "&" + kLong);
         x->SetAutoSize(false);
         x->SetFocusControl(new Edit(f, "Edit9"));
         setBounds(x, 4, 4, w, 18);
         // The label covers y 4 to 21 and the edit starts at y 40, so the two do not overlap and
         // add no second fault.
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
    {"combo box list item",   // shown when chosen, as a zoom list's longest choice
     [](QWidget* f, int w) {
         auto* x = new QComboBox(f);
         x->setObjectName("Combo1");
         // The first item, "50%", becomes the current one and is short, so the expected fault
         // comes from an item that is not showing yet.
         x->addItems({"50%", kLong});
         setBounds(x, 4, 4, w, 24);
         return x;
     }},
    {"group box title",
     [](QWidget* f, int w) {
         auto* x = new QGroupBox(kLong, f);
         x->setObjectName("Group1");
         setBounds(x, 4, 4, w, 60);
         return x;
     }},
    {"rich-text label",
     [](QWidget* f, int w) {
         auto* x = new Label(f, "Label1", "<b>" + kLong + "</b>");
         x->SetAutoSize(false);
         setBounds(x, 4, 4, w, 18);
         return x;
     }},
    {"word-wrapped label's word",
     [](QWidget* f, int w) {
         // Without spaces the text is a single word, which word wrapping cannot break at 60
         // pixels. This entry is the reason the test compares texts without regard to spaces and
         // case.
         auto* x = new Label(f, "Label1", kLong.toUpper().remove(' '));
         x->SetAutoSize(false);
         x->setWordWrap(true);
         setBounds(x, 4, 4, w, 18);
         return x;
     }},
    {"tree view column",
     [](QWidget* f, int w) {
         auto* x = new QTreeWidget(f);
         x->setObjectName("Tree1");
         x->setHeaderHidden(true);
         x->setColumnCount(2);
         x->setRootIsDecorated(false);
         x->addTopLevelItem(new QTreeWidgetItem(QStringList{kLong, "x"}));
         setBounds(x, 4, 4, 700, 80);
         // The view itself stays 700 pixels wide; here the given width goes to the first column,
         // which is what cuts the text.
         x->setColumnWidth(0, w);
         return x;
     }},
};

// GoogleTest finds this function through the argument's namespace and prints the case by its name
// instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class LayoutCheck : public ::testing::TestWithParam<Case> {};

// Builds the control at 60 pixels, expects one fault naming it and its text, then widens that same
// control to 600 and expects none. The second half guards against a check that reports every
// control.
TEST_P(LayoutCheck, ATextTooWideForItsControlIsFoundAndAWideEnoughOneIsNot)
{
    QWidget form;
    form.resize(900, 200);
    QWidget* c = GetParam().make(&form, 60);
    form.show();
    const std::vector<LayoutFault> narrow = layoutFaults(form);
    ASSERT_EQ(narrow.size(), 1u) << describe(narrow).toStdString();
    EXPECT_EQ(QString(narrow[0].text).remove(' ').toUpper(), QString(kLong).remove(' ').toUpper());
    // Only the start is compared, since a fault can name a part after the control, such as a
    // column or a tab.
    EXPECT_TRUE(narrow[0].control.startsWith(c->objectName())) << narrow[0].control.toStdString();
    EXPECT_TRUE(narrow[0].fault.startsWith("needs")) << narrow[0].fault.toStdString();

    // Widening the tree would not help its text, because the column keeps its own width; for a
    // tree the column is widened instead.
    if (auto* t = qobject_cast<QTreeView*>(c)) t->setColumnWidth(0, 600);
    else c->resize(600, c->height());
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Controls, LayoutCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "combo box list item" becomes "combo_box_list_item". Two
                             // entries that differ only in punctuation would end up with the same
                             // name, which it rejects.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Takes one form through a series of layouts, starting from one without faults. Each step moves
// the earlier controls back before it introduces its own fault, so that a count of one is about
// that step alone.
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
    // Label1 ends at x 83 and this one starts at x 90, so they sit side by side with a gap.
    setBounds(b, 90, 4, 80, 18);
    auto* e = new Edit(panel, "Edit1");
    setBounds(e, 4, 24, 80, 22);
    form.show();
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();

    // The edit's bottom reaches past the panel.
    setBounds(e, 4, 44, 80, 22);
    // The edit now runs from y 44 for 22 pixels, to 66, while the panel is 60 high: 6 pixels are
    // cut.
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
    // The label now ends at 250 + 80 = 330. That is inside the panel's 400 but past the form's
    // 300, so the form is named as what cuts it, not the panel.
    setBounds(b, 250, 4, 80, 18);
    f = layoutFaults(form);
    ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
    EXPECT_EQ(f[0].control, "Panel1/Label2");
    EXPECT_EQ(f[0].fault, "cut off by the form");

    // A caption running into the next one.
    form.resize(400, 200);
    // Label1 reaches 4 + 80 = 84, so a start at x 60 makes the two share 24 pixels.
    setBounds(b, 60, 4, 80, 18);
    f = layoutFaults(form);
    // The overlapping pair counts as one fault, not one for each label.
    ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
    EXPECT_EQ(f[0].fault, "lies over Panel1/Label2");

    // Hidden controls are not looked at.
    b->hide();
    EXPECT_TRUE(layoutFaults(form).empty());
}

// Text taller than the control that shows it, and a wrapped caption needing more lines than
// its label has room for.
struct HighCase {
    const char* name;
    std::function<QWidget*(QWidget* form, int height)> make;
};

// The test makes each of these 4 pixels high and then 200, so the content must be too tall for the
// first and fit the second. The widths must suffice at both, or a width fault would join the
// count.
const HighCase kHighCases[] = {
    {"label", [](QWidget* f, int h) { auto* x = new Label(f, "Label1", "Frete"); setBounds(x, 4, 4, 80, h); return x; }},
    {"edit", [](QWidget* f, int h) { auto* x = new Edit(f, "Edit1"); x->SetText("240,00"); setBounds(x, 4, 4, 80, h); return x; }},
    {"button", [](QWidget* f, int h) { auto* x = new Button(f, "Button1", "Ok"); setBounds(x, 4, 4, 80, h); return x; }},
    {"word-wrapped label",
     [](QWidget* f, int h) {
         // Twice the long text at 120 pixels wide has to wrap into several lines, so the height
         // needed depends on the wrapping and not on one line of the font.
         auto* x = new Label(f, "Label1", kLong + " " + kLong);
         x->setWordWrap(true);
         setBounds(x, 4, 4, 120, h);
         return x;
     }},
    {"rich-text label",
     [](QWidget* f, int h) {
         auto* x = new Label(f, "Label1", "<b>Frete</b><br>Seguro");
         setBounds(x, 4, 4, 120, h);
         return x;
     }},
};

TEST(LayoutCheckHeights, TextTallerThanItsControlIsFoundAndARoomyOneIsNot)
{
    for (const HighCase& c : kHighCases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        form.resize(400, 300);
        QWidget* w = c.make(&form, 4);
        form.show();
        const std::vector<LayoutFault> low = layoutFaults(form);
        ASSERT_EQ(low.size(), 1u) << describe(low).toStdString();
        // Checks that the fault ends with the height the control has, as a number. From "px high,
        // has 4" the last word gives 4 and the rebuilt ending matches; a last word that is not a
        // number turns into 0 and does not match.
        EXPECT_TRUE(low[0].fault.endsWith(QStringLiteral("px high, has %1").arg(low[0].fault.section(' ', -1).toInt())))
            << low[0].fault.toStdString();
        EXPECT_TRUE(low[0].fault.contains("high")) << low[0].fault.toStdString();
        // Only the height grows. The width stays, so a wrapped caption still needs the same number
        // of lines.
        w->resize(w->width(), 200);
        EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();
    }
}

TEST(LayoutCheckPlaces, ALabelUnderAMemoOrAGroupBoxsTitleIsFound)
{
    QWidget form;
    form.resize(500, 300);
    auto* memo = new QPlainTextEdit(&form);
    memo->setObjectName("Memo1");
    setBounds(memo, 4, 4, 200, 80);
    auto* label = new Label(&form, "Label1", "Observação");
    // The memo ends at y 84, so a label starting at y 90 is just clear of it.
    setBounds(label, 4, 90, 100, 18);
    auto* group = new QGroupBox("Endereço de entrega", &form);
    group->setObjectName("Group1");
    setBounds(group, 250, 20, 240, 120);
    auto* inner = new Label(group, "Label2", "Cidade");
    setBounds(inner, 10, 40, 80, 18);
    form.show();
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();

    // At y 60 to 77 the label lies wholly within the memo's area, which runs from y 4 to 83.
    label->move(4, 60);   // under the memo
    std::vector<LayoutFault> f = layoutFaults(form);
    ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
    EXPECT_EQ(f[0].fault, "lies over Memo1");

    // The label covers y 18 to 35 and the box starts at y 20, so it crosses the strip at the top
    // where the title is drawn.
    label->move(260, 18);   // over the group box's title
    f = layoutFaults(form);
    ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
    EXPECT_EQ(f[0].control, "Label1");
    EXPECT_EQ(f[0].fault, "lies over Group1");
    label->move(260, 100);   // over the box's frame below its title: the box's business, not the title's
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();
    // Parks the label below both the memo and the box, which ends at y 140, so that the next fault
    // can only come from the inner label.
    label->move(4, 200);

    // These coordinates are relative to the group box, so y 0 is its top edge. A label inside the
    // box is reported as under the title, while one beside it in the form lies over the box.
    inner->move(10, 0);   // inside the box, under its title
    f = layoutFaults(form);
    ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
    EXPECT_EQ(f[0].control, "Group1/Label2");
    EXPECT_EQ(f[0].fault, "lies under the title of Group1");
}

// Sizes a column to fit its plain texts, then lets a paint hook make them wider, so the fault
// appears only if the check asks the hook what each cell will really show.
TEST(LayoutCheckPlaces, AGridIsMeasuredAsItsDrawingHookLeavesTheCells)
{
    uitest::MemoryDataSet q(uitest::productColumns(), uitest::productRows());
    platform::data::DataSource ds;
    ds.SetDataSet(&q);
    QWidget form;
    form.resize(500, 300);
    auto* g = new DBGrid(&form, "Grid1");
    g->SetDataSource(&ds);
    setBounds(g, 4, 4, 480, 200);
    g->AddColumn("NOME", "Nome", 0);
    // With a CheckedValue the column shows a check box instead of its text, and it is the box that
    // must fit.
    g->AddColumn("ATIVO", "Ativo", 40).CheckedValue = "S";
    g->ColumnsChanged();
    q.Open();
    form.show();
    g->horizontalHeader()->hide();
    int widest = 0;
    // Measured with the grid's own font, so the column fits on machines with different fonts. The
    // names listed here must include the widest NOME among the product rows, or the first check
    // can fail.
    for (const char* nome : {"Alcatra", "Bisteca", "Costela"}) widest = std::max(widest, g->fontMetrics().horizontalAdvance(nome));
    // The 8 spare pixels must be enough for the plain text and its margins, yet too few for bold
    // type or for the added " bovina".
    g->horizontalHeader()->resizeSection(0, widest + 8);
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();

    // One hook changes the font and the other the text, the two ways a cell can outgrow what the
    // data set holds.
    for (const auto& hook : std::vector<CellPaintEvent>{[](CellPaint& p) { p.Bold = true; },
                                                        [](CellPaint& p) { p.Text += " bovina"; }}) {
        g->PaintHook = hook;
        const std::vector<LayoutFault> f = layoutFaults(form);
        // The column yields a single fault, not one for each cell that overflows.
        ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
        EXPECT_TRUE(f[0].control.endsWith("column 0")) << f[0].control.toStdString();
    }
    g->PaintHook = nullptr;
    // Lowers the smallest size a section may have, so that the 6 pixels set next are within the
    // limit.
    g->horizontalHeader()->setMinimumSectionSize(1);
    g->horizontalHeader()->resizeSection(1, 6);   // too narrow for the box
    const std::vector<LayoutFault> f = layoutFaults(form);
    // Other faults may accompany the one about the box at this width, so the whole description is
    // searched for it.
    ASSERT_GE(f.size(), 1u);
    EXPECT_TRUE(describe(f).contains("its check box needs")) << describe(f).toStdString();
}

TEST(LayoutCheckPlaces, AnAutoSizedLabelTakesTheWidthItsCaptionNeeds)
{
    QWidget form;
    form.resize(700, 100);
    auto* left = new Label(&form, "Label1", kLong);
    // 40 pixels are far too few for the long caption; auto-sizing is left on and must override
    // them.
    setBounds(left, 10, 4, 40, 18);
    auto* right = new Label(&form, "Label2", "Valor");
    // The alignment decides which edge stays put when the width changes: a left-aligned label
    // keeps x, this one keeps its right edge at 200 + 150 - 1 = 349.
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setBounds(right, 200, 30, 150, 18);   // right edge at 349
    form.show();
    EXPECT_EQ(left->x(), 10);
    EXPECT_EQ(left->width(), left->sizeHint().width());
    // Shows that the label really grew, which equality with the size hint alone would not tell.
    EXPECT_GT(left->width(), 40);
    EXPECT_EQ(right->geometry().right(), 349);   // keeps its right edge
    EXPECT_EQ(right->width(), right->sizeHint().width());
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();

    // A longer caption widens it again.
    left->SetCaption(kLong + kLong);
    EXPECT_EQ(left->width(), left->sizeHint().width());
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();
}

TEST(LayoutCheckPlaces, ATabWithoutRoomForItsCaptionIsFound)
{
    QWidget form;
    form.resize(700, 200);
    auto* pages = new PageControl(&form, "PageControl1");
    setBounds(pages, 0, 0, 700, 150);
    new TabSheet(pages, "TabSheet1", "A");
    new TabSheet(pages, "TabSheet2", kLong);
    auto* hidden = new TabSheet(pages, "TabSheet3", kLong + kLong);
    // Its caption is twice as long as the others' but the tab is not shown, so it must not be
    // reported here or in the narrow bar below.
    hidden->SetTabVisible(false);
    form.show();
    EXPECT_TRUE(layoutFaults(form).empty()) << describe(layoutFaults(form)).toStdString();

    // A bar too narrow for its tabs, with no scroll buttons, elides the long caption.
    pages->setUsesScrollButtons(false);
    pages->setElideMode(Qt::ElideRight);
    pages->resize(90, 150);
    const std::vector<LayoutFault> f = layoutFaults(form);
    ASSERT_EQ(f.size(), 1u) << describe(f).toStdString();
    // Tabs are counted from 0, so tab 1 is TabSheet2; "A" on tab 0 still has room.
    EXPECT_EQ(f[0].control, "PageControl1 tab 1");
    EXPECT_EQ(f[0].text, kLong);
    EXPECT_TRUE(f[0].fault.startsWith("needs")) << f[0].fault.toStdString();
}

}  // namespace
