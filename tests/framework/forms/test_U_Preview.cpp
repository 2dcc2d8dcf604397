// The preview window over a three-page report: paging buttons and the page edit follow each
// other, the keys inside the page edit page and scroll, and the zoom list sets the viewer.

#include "platform/ui/MemoryDataSet.h"

#include "framework/U_Preview.h"

#include "platform/report/PreviewHooks.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace framework;
namespace ui = platform::ui;
namespace report = platform::report;

namespace {

// 150 rows of 5 mm on A4 portrait: three pages.
class PreviewTest : public ::testing::Test {
protected:
    // Rows carry the IDs 1 to 150, and each prints one 5 mm detail band: 750 mm in all. A 297 mm
    // sheet holds at most 59 such bands, so two sheets are too few. The page numbers in the tests
    // rest on this total, so a change of row count or band height must still give three pages.
    PreviewTest()
        : rows({uitest::column("ID", platform::data::FieldType::Float)}, 150,
               [](int i) { return std::vector<platform::data::Value>{double(i + 1)}; })
    {
        rows.Open();
        rel.SetDataSet(&rows);
        rel.Detail().Height = 5;
        rel.Detail().AddDataText({0, 0, 40, 5}, "ID");
    }
    // The hooks are static and outlive the fixture. The printing test installs a lambda that
    // refers to its own locals, so it has to be gone before another test runs.
    ~PreviewTest() override { report::PreviewHooks::restoreDefaults(); }

    // Shows the preview and runs the steps while it is open.
    void show(const std::function<void(TF_Preview&)>& steps)
    {
        std::unique_ptr<TF_Preview> f(ui::CreateForm<TF_Preview>());
        // Shows that the modal handler was reached. If Execute never opened the window, the
        // expectations inside steps would be skipped silently and the test would pass.
        bool ran = false;
        dialogs.OnModal("F_Preview", [&](ui::Form&) {
            ran = true;
            // A fixed size and a round of event processing settle the layout first, because the
            // steps read scroll ranges that depend on the window's height.
            f->resize(900, 700);
            QApplication::processEvents();
            steps(*f);
        });
        f->Execute(rel);
        EXPECT_TRUE(ran);
    }

    // Declared ahead of scope, which takes a reference to it: members are built in this order and
    // destroyed in reverse. The same holds for rows and rel, since the report is given a pointer
    // to the rows.
    ui::ScriptedDialogs dialogs;
    ui::DialogsScope scope{dialogs};
    uitest::MemoryDataSet rows;
    report::Report rel;
};

// The buttons walk the viewer through pages 1, 3, 2, 1 and 2: last, previous, first, next.
TEST_F(PreviewTest, PagingButtonsAndThePageEditFollowEachOther)
{
    show([](TF_Preview& f) {
        ASSERT_EQ(f.ppViewer1->pageCount(), 3);
        EXPECT_EQ(f.NumEdit1->Value(), 1);
        EXPECT_EQ(f.L_Status->text(), "Página 1 de 3");
        f.SpeedButton6->Click();
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
        EXPECT_EQ(f.NumEdit1->Value(), 3);
        f.SpeedButton4->Click();
        EXPECT_EQ(f.NumEdit1->Value(), 2);
        f.SpeedButton3->Click();
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        f.SpeedButton5->Click();
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(f.L_Status->text(), "Página 2 de 3");

        // A typed page and Enter show it; the edit then follows the viewer again.
        f.NumEdit1->setFocus();
        // The viewer is on page 2 here. Selecting the old text makes the typed 3 replace it
        // instead of joining it.
        f.NumEdit1->selectAll();
        QTest::keyClicks(f.NumEdit1, "3");
        QTest::keyClick(f.NumEdit1, Qt::Key_Return);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
        EXPECT_TRUE(f.Executed);
        f.SpeedButton3->Click();
        EXPECT_EQ(f.NumEdit1->Value(), 1);
    });
}

TEST_F(PreviewTest, KeysInThePageEditPageAndScroll)
{
    show([](TF_Preview& f) {
        ASSERT_EQ(f.ppViewer1->pageCount(), 3);
        QScrollBar* v = f.ppViewer1->verticalScrollBar();
        // Page Down is expected to move ten single steps. With a shorter range the scroll bar
        // would clamp the value at its maximum, and the exact check below would fail for a reason
        // unrelated to the keys.
        ASSERT_GT(v->maximum(), 10 * v->singleStep()) << "the page must be taller than the window";
        f.NumEdit1->setFocus();

        QTest::keyClick(f.NumEdit1, Qt::Key_PageDown);
        EXPECT_EQ(v->value(), 10 * v->singleStep());
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        QTest::keyClick(f.NumEdit1, Qt::Key_End);
        EXPECT_EQ(v->value(), v->maximum());
        QTest::keyClick(f.NumEdit1, Qt::Key_PageDown);   // at the bottom: next page, its top
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(v->value(), 0);
        QTest::keyClick(f.NumEdit1, Qt::Key_PageUp);     // at the top: previous page, its bottom
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(v->value(), v->maximum());
        QTest::keyClick(f.NumEdit1, Qt::Key_Home);
        EXPECT_EQ(v->value(), 0);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        QTest::keyClick(f.NumEdit1, Qt::Key_Down);
        EXPECT_EQ(v->value(), v->singleStep());
        QTest::keyClick(f.NumEdit1, Qt::Key_Up);
        EXPECT_EQ(v->value(), 0);

        QTest::keyClick(f.NumEdit1, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
        // Ctrl with Shift is not Ctrl alone: Home scrolls and the page stays.
        QTest::keyClick(f.NumEdit1, Qt::Key_End);
        // The End before this leaves the view at the bottom, so a scroll value of 0 proves that
        // Home acted. Had the combination counted as plain Ctrl, the viewer would have gone to
        // page 1.
        QTest::keyClick(f.NumEdit1, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
        EXPECT_EQ(v->value(), 0);

        // Page Down at the bottom of the last page stays there and scrolls to its top.
        QTest::keyClick(f.NumEdit1, Qt::Key_End);
        QTest::keyClick(f.NumEdit1, Qt::Key_PageDown);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 3);
        EXPECT_EQ(v->value(), 0);

        QTest::keyClick(f.NumEdit1, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(f.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(f.NumEdit1->Value(), 1);
    });
}

TEST_F(PreviewTest, TheZoomListSetsTheViewer)
{
    show([](TF_Preview& f) {
        EXPECT_EQ(f.VelmarComboBox1->Text(), "Largura da Página");
        EXPECT_EQ(f.ppViewer1->zoomMode(), report::ReportViewer::ZoomMode::PageWidth);
        // Calls the change handler itself, so the test doesn't depend on SetItemIndex raising the
        // event. A failed ASSERT_GE leaves just this lambda, and the checks after the call still
        // run.
        auto choose = [&](const QString& text) {
            const int i = f.VelmarComboBox1->findText(text);
            ASSERT_GE(i, 0) << text.toStdString();
            f.VelmarComboBox1->SetItemIndex(i);
            f.VelmarComboBox1Change(f.VelmarComboBox1);
        };
        choose("Página Inteira");
        EXPECT_EQ(f.ppViewer1->zoomMode(), report::ReportViewer::ZoomMode::WholePage);
        choose("50%");
        EXPECT_EQ(f.ppViewer1->zoomPercent(), 50);
        choose("Tamanho Normal");
        EXPECT_EQ(f.ppViewer1->zoomPercent(), 100);
        // The viewer is already at 100 percent from the choice before. Going through 10% makes the
        // next choice a real change, which a dead list entry could not pass.
        choose("10%");
        choose("100%");
        EXPECT_EQ(f.ppViewer1->zoomPercent(), 100);
        choose("Largura da Página");
        EXPECT_EQ(f.ppViewer1->zoomMode(), report::ReportViewer::ZoomMode::PageWidth);
    });
}

TEST_F(PreviewTest, PrintsThePagesAndEscCloses)
{
    int printed = 0;
    QTemporaryDir saida;
    // Takes the place of the printer choice and sends the output to a PDF in the temporary
    // directory. The counter ends at 2: one call for the button and one for Ctrl+P.
    report::PreviewHooks::choosePrinter = [&](QPrinter& p, QWidget*) {
        ++printed;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(saida.filePath("preview_print_test.pdf"));
        return true;
    };
    bool closed = false;
    show([&](TF_Preview& f) {
        f.B_Imprime->Click();
        // Qt gives a widget the keyboard focus only when its window is active, so the test waits
        // for that before setFocus and the keys.
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.NumEdit1->setFocus();
        QTest::keyClick(f.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(f.NumEdit1, Qt::Key_Escape);
        // Read here because show destroys the form before it returns. An early exit from the steps
        // leaves closed false, and the final check fails too.
        closed = f.ModalResult() == ui::mrCancel;
    });
    EXPECT_EQ(printed, 2);
    EXPECT_TRUE(closed);
}

}  // namespace
