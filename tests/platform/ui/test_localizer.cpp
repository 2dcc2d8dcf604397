// The grid library's localiser: the texts its grids, editors and dialog buttons show.

#include "MemoryDataSet.h"
#include "UiTest.h"

#include "platform/data/DataSource.h"
#include "platform/data/Errors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridViews.h"
#include "platform/ui/Localizer.h"
#include "platform/ui/QtDialogs.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Each test gets its own localiser and temporary directory. The localiser has no effect until
// activate() is called, which lets a test read the built-in texts first and the file's texts
// afterwards.
class Localized : public ::testing::Test {
protected:
    // Loads a translation file into the localiser and makes it active.
    void activate(const QByteArray& text)
    {
        QFile f(dir.filePath("traducaodevexpress.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Closing writes out what is still buffered; the localiser opens the file by name and
        // could otherwise read it incomplete.
        f.close();
        localizer.LoadFromFile(f.fileName());
        localizer.SetLanguage(1);
        localizer.SetActive(true);
    }

    QTemporaryDir dir;
    GridLocalizer localizer;
};

// Has no entry for pasting or for the No button. The tests rely on that to see the built-in texts
// stay.
const QByteArray kPortugues = "[Portuguese (Brazil)]\r\n"
                              "scxGridNoDataInfoText=<Nenhum registro>\r\n"
                              "cxSMenuItemCaptionCut=Recor&tar\r\n"
                              "cxSMenuItemCaptionCopy=&Copiar\r\n"
                              "cxSMsgDlgYes=&Confirmar\r\n";

TEST_F(Localized, AnEmptyGridViewSaysSoInTheFilesWords)
{
    uitest::MemoryDataSet rows(uitest::productColumns(), std::vector<std::vector<platform::data::Value>>{});
    platform::data::DataSource source(&rows);
    GridTableView builtIn(nullptr, "cxGrid1DBTableView1");
    builtIn.SetDataSource(&source);
    rows.Open();
    EXPECT_EQ(builtIn.NoDataText(), "<No data to display>");

    activate(kPortugues);
    // A second view on the same open, empty source: only the active translation differs from the
    // first one.
    GridTableView view(nullptr, "cxGrid2DBTableView1");
    view.SetDataSource(&source);
    EXPECT_EQ(view.NoDataText(), "<Nenhum registro>");
    // With rows there is nothing to say.
    uitest::MemoryDataSet products(uitest::productColumns(), uitest::productRows());
    platform::data::DataSource withRows(&products);
    // The view is moved to a data set that is still closed, so the text has to follow the later
    // opening and closing by itself.
    view.SetDataSource(&withRows);
    products.Open();
    EXPECT_EQ(view.NoDataText(), "");
    products.Close();
    EXPECT_EQ(view.NoDataText(), "<Nenhum registro>");
}

TEST_F(Localized, EditorsMenusShowTheFilesTexts)
{
    activate(kPortugues);
    DateEdit date(nullptr, "cxDateEdit1");
    date.show();
    QStringList texts;
    // Queued before the event is sent, because the texts are asserted straight after sendEvent
    // returns. The timer therefore has to fire while the event is still being handled and the menu
    // is open.
    QTimer::singleShot(0, [&texts] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // A menu text may carry its shortcut after a tab, so "&Copiar\tCtrl+C" is kept as
        // "&Copiar".
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text().section('\t', 0, 0);
        menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), date.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&date, &click);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.contains("Recor&tar")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("&Copiar")) << texts.join('|').toStdString();
    // A text the file does not give keeps the built-in one.
    QLineEdit plain;
    // Qt hands the menu over to the caller, hence the unique_ptr.
    std::unique_ptr<QMenu> standard(plain.createStandardContextMenu());
    QStringList builtIn;
    // The expected paste text is read from a plain Qt editor's own menu, so it need not be spelled
    // out here.
    for (QAction* a : standard->actions())
        if (a->text().startsWith("&Paste"))
            builtIn << a->text().section('\t', 0, 0);
    ASSERT_EQ(builtIn.size(), 1);
    EXPECT_TRUE(texts.contains(builtIn[0]));
}

TEST_F(Localized, DialogButtonsShowTheFilesTexts)
{
    // Read before any file is loaded, this is the built-in caption that must come back at the end.
    EXPECT_EQ(ButtonCaption(mbYes), "&Sim");
    activate(kPortugues);
    EXPECT_EQ(ButtonCaption(mbYes), "&Confirmar");
    EXPECT_EQ(ButtonCaption(mbNo), QString::fromUtf8("&Não"));
    // Switching the localiser off is enough to restore the built-in caption; nothing has to be
    // reloaded.
    localizer.SetActive(false);
    EXPECT_EQ(ButtonCaption(mbYes), "&Sim");
}

}  // namespace
