/*
 * Drives the report viewer, the preview window around it and Report::Print without a real dialog
 * or printer. A small generated document goes into the window, its named tool buttons are clicked,
 * and the page, the zoom or the written PDF is read back. The points where a user would be asked
 * are function hooks in PreviewHooks, shared state that a test replaces and the fixture puts back.
 * One test leaves the hooks alone and scripts the application's dialogs instead.
 */
#include "ReportTestSupport.h"

#include "platform/report/PreviewHooks.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace platform::report;

namespace {

// Each page carries its own number as text, so a test can tell from a printed PDF which pages
// arrived.
std::shared_ptr<Document> pages(int n) {
    auto doc = std::make_shared<Document>();
    doc->title = "Prévia";
    for (int i = 1; i <= n; ++i) {
        Page p;
        TextItem t;
        t.rect = QRectF(20, 20, 100, 10);
        t.font.pointSize = 24;
        t.lines = QStringList{QStringLiteral("Página %1").arg(i)};
        t.lineHeight = 10;
        p.items.emplace_back(t);
        doc->pages.push_back(p);
    }
    return doc;
}

class Preview : public ::testing::Test {
protected:
    // The hooks outlive a test, and the lambdas put in them refer to its local variables, so they
    // must not stay in place for the next one.
    void TearDown() override { PreviewHooks::restoreDefaults(); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Preview, ViewerPagesThroughTheDocumentAndReportsIt) {
    ReportViewer v;
    std::vector<int> changes;
    QStringList statuses;
    QObject::connect(&v, &ReportViewer::pageChanged, [&](int p) { changes.push_back(p); });
    QObject::connect(&v, &ReportViewer::statusChanged, [&](const QString& s) { statuses << s; });
    EXPECT_EQ(v.absolutePageNo(), 0);
    v.nextPage();   // nothing to page through yet
    v.setDocument(pages(3));
    EXPECT_EQ(v.absolutePageNo(), 1);
    v.nextPage();
    v.nextPage();
    v.nextPage();   // stays on the last page
    v.priorPage();
    v.lastPage();
    v.firstPage();
    v.firstPage();
    v.gotoPage(99);
    v.gotoPage(-4);
    // One entry for each real move: 1 on loading, 2 and 3 forward, 2 back, 3 last, 1 first, then
    // 99 held to 3 and -4 held to 1. The call without a document, the step past the end and the
    // second firstPage add nothing.
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3, 2, 3, 1, 3, 1}));
    EXPECT_EQ(v.statusText(), "Página 1 de 3");
    EXPECT_EQ(statuses.last(), "Página 1 de 3");
    EXPECT_TRUE(statuses.contains("Página 2 de 3"));
}

TEST_F(Preview, ViewerZoomsToWidthWholePageOrPercent) {
    ReportViewer v;
    v.resize(800, 600);
    v.show();
    QApplication::processEvents();
    v.setDocument(pages(1));
    const QSize vp = v.viewport()->size();
    // Pixels to a millimetre at 100 percent; there are 25.4 mm to the inch.
    const double realPxPerMm = v.logicalDpiX() / 25.4;

    v.setZoomMode(ReportViewer::ZoomMode::PageWidth);
    EXPECT_EQ(v.horizontalScrollBar()->maximum(), 0);
    // The 60 px are the 30 px border on both sides, so 210 mm of page width share what is left of
    // the viewport.
    EXPECT_NEAR(v.zoomPercent(), (vp.width() - 60) / 210.0 / realPxPerMm * 100, 1);
    EXPECT_GT(v.verticalScrollBar()->maximum(), 0);

    v.setZoomMode(ReportViewer::ZoomMode::WholePage);
    EXPECT_EQ(v.horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(v.verticalScrollBar()->maximum(), 1);
    EXPECT_NEAR(v.zoomPercent(), (vp.height() - 60) / 297.0 / realPxPerMm * 100, 1);

    v.setZoomPercent(150);
    EXPECT_EQ(v.zoomMode(), ReportViewer::ZoomMode::Percentage);
    EXPECT_EQ(v.zoomPercent(), 150);
    // The scroll range is the zoomed page plus both borders, less what is visible. At 96 dpi the
    // page is 297 * 3.78 * 1.5, about 1684 px, and 1744 with the borders.
    EXPECT_NEAR(v.verticalScrollBar()->maximum(), std::lround(297 * realPxPerMm * 1.5) + 60 - vp.height(), 1);

    // The page is drawn white on the window's colour, 30 px in from the corner.
    v.verticalScrollBar()->setValue(0);
    v.horizontalScrollBar()->setValue(0);
    const QImage shot = v.viewport()->grab().toImage();
    // This point is 10 px into the page and well short of the text, which starts 20 mm in; (10,
    // 10) still lies in the border.
    EXPECT_EQ(QColor(shot.pixel(40, 40)), QColor(Qt::white));
    EXPECT_NE(QColor(shot.pixel(10, 10)), QColor(Qt::white));
}

TEST_F(Preview, WindowIsBuiltWithoutBlockingAndShowsThroughTheHook) {
    PreviewWindow w(pages(3));
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w.windowTitle(), "Prévia");
    EXPECT_EQ(w.viewer()->zoomMode(), ReportViewer::ZoomMode::WholePage);
    EXPECT_EQ(w.statusText(), "Página 1 de 3");
    w.findChild<QToolButton*>("next")->click();
    w.findChild<QToolButton*>("next")->click();
    EXPECT_EQ(w.viewer()->absolutePageNo(), 3);
    EXPECT_EQ(w.statusText(), "Página 3 de 3");
    w.findChild<QToolButton*>("first")->click();
    EXPECT_EQ(w.viewer()->absolutePageNo(), 1);

    auto* zoom = w.findChild<QComboBox*>("zoom");
    // Qt sends activated for a choice made by the user and not for setCurrentIndex, so the test
    // sends it itself.
    emit zoom->activated(zoom->findText("100%"));
    EXPECT_EQ(w.viewer()->zoomPercent(), 100);
    emit zoom->activated(zoom->findText("Largura da página"));
    EXPECT_EQ(w.viewer()->zoomMode(), ReportViewer::ZoomMode::PageWidth);

    QDialog* shown = nullptr;
    // Stands in for the modal loop, so showModal returns at once; its result must come back
    // unchanged.
    PreviewHooks::showModal = [&](QDialog& d) {
        shown = &d;
        return 7;
    };
    EXPECT_EQ(w.showModal(), 7);
    EXPECT_EQ(shown, &w);
}

TEST_F(Preview, EveryZoomChoiceAndButtonOfTheWindowFits) {
    PreviewWindow w(pages(2));
    // The window starts maximized, and that state has to go before the fixed size below can count.
    w.setWindowState(Qt::WindowNoState);
    w.resize(900, 600);
    w.show();
    auto* zoom = w.findChild<QComboBox*>("zoom");
    ASSERT_NE(zoom, nullptr);
    for (int i = 0; i < zoom->count(); ++i) {
        zoom->setCurrentIndex(i);
        EXPECT_EQ(platform::ui::describe(platform::ui::layoutFaults(w)).toStdString(), "") << zoom->itemText(i).toStdString();
    }
}

TEST_F(Preview, WindowSavesAndPrintsThroughTheHooks) {
    PreviewWindow w(pages(3));
    QString suggested;
    PreviewHooks::choosePdfFile = [&](QWidget*, const QString& s) {
        suggested = s;
        return dir.filePath("saida");
    };
    w.findChild<QToolButton*>("savePdf")->click();
    // The suggestion comes from the document's title. The answer has no extension, and the file is
    // still written as saida.pdf.
    EXPECT_EQ(suggested, "Prévia.pdf");
    EXPECT_EQ(report_test::pdfPageCount(dir.filePath("saida.pdf")), 3);

    // An empty name means that the user cancelled, which saveAsPdf reports as false.
    PreviewHooks::choosePdfFile = [](QWidget*, const QString&) { return QString(); };
    EXPECT_FALSE(w.saveAsPdf());

    PreviewHooks::choosePrinter = [&](QPrinter& printer, QWidget*) {
        // Turning the chosen printer into a PDF writer lets the printed pages be counted and read.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("impresso.pdf"));
        return true;
    };
    w.findChild<QToolButton*>("print")->click();
    EXPECT_EQ(report_test::pdfPageCount(dir.filePath("impresso.pdf")), 3);
    EXPECT_TRUE(report_test::pdfText(dir.filePath("impresso.pdf")).contains("Página 2"));

    PreviewHooks::choosePrinter = [](QPrinter&, QWidget*) { return false; };
    EXPECT_FALSE(w.print());
}

// Without hooks of its own the preview asks through the dialogs in use, so scripted dialogs
// answer it; a failure behind its buttons reaches the application's exception handler.
TEST_F(Preview, TheWindowAsksThroughTheDialogsAndItsErrorsGoThroughTheFunnel) {
    platform::ui::ScriptedDialogs dialogs;
    platform::ui::DialogsScope scope(dialogs);
    QStringList errors;
    auto& app = platform::ui::Application::instance();
    // The application object is shared and the new handler refers to the local errors, so the
    // earlier one is kept to be put back at the end.
    const auto previous = app.OnException;
    app.OnException = [&](const std::exception& e) { errors << QString::fromUtf8(e.what()); };

    PreviewWindow w(pages(2));
    // The handler plays the user while the window is shown: it goes to the last page and closes
    // with 5, which showModal hands back.
    dialogs.OnDialog("PreviewWindow", [&](QDialog& d) {
        d.findChild<QToolButton*>("last")->click();
        return 5;
    });
    EXPECT_EQ(w.showModal(), 5);
    EXPECT_EQ(w.viewer()->absolutePageNo(), 2);
    ASSERT_FALSE(dialogs.Shown().empty());
    EXPECT_EQ(dialogs.Shown().back().kind, platform::ui::ScriptedDialogs::Kind::Modal);
    EXPECT_EQ(dialogs.Shown().back().text, "PreviewWindow");

    dialogs.AnswerText(dir.filePath("salvo"));
    w.findChild<QToolButton*>("savePdf")->click();
    EXPECT_EQ(report_test::pdfPageCount(dir.filePath("salvo.pdf")), 2);
    EXPECT_EQ(dialogs.Shown().back().kind, platform::ui::ScriptedDialogs::Kind::SaveFile);
    EXPECT_TRUE(errors.isEmpty());

    // The folder does not exist, so the writing fails. The message must name the full file, with
    // the extension that the window added.
    dialogs.AnswerText(dir.filePath("nao/existe/salvo"));
    w.findChild<QToolButton*>("savePdf")->click();   // must not throw into Qt
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("nao/existe/salvo.pdf")) << errors[0].toStdString();

    dialogs.AnswerCancel();
    w.findChild<QToolButton*>("print")->click();     // cancelled: nothing printed, nothing raised
    EXPECT_EQ(dialogs.Shown().back().kind, platform::ui::ScriptedDialogs::Kind::Print);
    EXPECT_EQ(errors.size(), 1);
    app.OnException = previous;
}

TEST_F(Preview, ReportPrintGoesToItsDevice) {
    Report r;
    r.Title = "Relatório";
    r.Detail().Height = 10;
    r.Detail().AddLabel({0, 0, 50, 5}, "Corpo");

    // No document has -1 pages, so this value still being there means that the hook was not
    // called.
    int modalPages = -1;
    PreviewHooks::showModal = [&](QDialog& d) {
        modalPages = dynamic_cast<PreviewWindow&>(d).viewer()->pageCount();
        return 1;
    };
    r.Device = Report::DeviceType::Screen;
    EXPECT_TRUE(r.Print());
    EXPECT_EQ(modalPages, 1);
    EXPECT_EQ(r.Preview(), 1);

    // An empty listing shows no window at all.
    Report empty;
    report_test::ReportDb data;
    auto none = data.query("select nome from itens");
    empty.SetDataSet(none.get());
    empty.PrintIfEmpty = false;
    empty.Detail().AddDataText({0, 0, 50, 5}, "NOME");
    // Set back because the preview above left 1 here.
    modalPages = -1;
    EXPECT_FALSE(empty.Print());
    EXPECT_EQ(empty.Preview(), QDialog::Rejected);
    EXPECT_EQ(modalPages, -1);

    r.Device = Report::DeviceType::PdfFile;
    r.PdfFileName = dir.filePath("arquivo.pdf");
    EXPECT_TRUE(r.Print());
    EXPECT_TRUE(report_test::pdfText(r.PdfFileName).contains("Corpo"));

    r.Device = Report::DeviceType::Printer;
    r.ShowPrintDialog = true;
    int copies = 0;
    PreviewHooks::choosePrinter = [&](QPrinter& printer, QWidget*) {
        // Read before the hook changes the printer: the report's copies must already be set when
        // the dialog opens.
        copies = printer.copyCount();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("dialogo.pdf"));
        return true;
    };
    r.Copies = 2;
    EXPECT_TRUE(r.Print());
    EXPECT_EQ(copies, 2);
    EXPECT_TRUE(QFile::exists(dir.filePath("dialogo.pdf")));
}
