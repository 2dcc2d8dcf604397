/*
 * Checks that the platform's controls behave like those of the form library while running on Qt
 * widgets. Notations are translated on the way in: edit masks, captions with & marks and shortcut
 * texts each get a Qt form, and captions and shortcuts can be read back. The widgets are driven by
 * code and by simulated keys and clicks, then compared by text, index or geometry. Most need no
 * visible window; the focus and layout tests show one, because active focus and placement depend
 * on it.
 */
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QGroupBox>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

TEST(Controls, EditMasksOfTheFormLibraryBecomeQtMasks)
{
    // Required and optional digits swap letters between the two notations.
    EXPECT_EQ(qtInputMask("!99/99/9999;1;_"), "00/00/0000;_");
    // A required digit is 0 here and 9 in Qt, an optional one the other way round. The middle
    // field of the mask is dropped; the last one gives the blank character.
    EXPECT_EQ(qtInputMask("00.000.000/0000-00;0;_"), "99.999.999/9999-99;_");
    EXPECT_EQ(qtInputMask(">LLL-0000;1; "), ">AAA-9999; ");
    // The a becomes Qt's optional n. X and H would be mask letters to Qt, so they are escaped;
    // with no third field the blank is an underscore.
    EXPECT_EQ(qtInputMask("aaXH;0"), "nn\\X\\H;_");   // Qt's own mask letters stay literal
    EXPECT_EQ(qtInputMask(""), "");
}

TEST(Controls, AnEmptyMaskedEditShowsNoLiteralsUntilTypedIn)
{
    DateEdit d(nullptr, "VelmarDateTimeEdit1");
    EXPECT_EQ(d.displayText(), "");
    d.SetDate(QDate(2026, 2, 1));
    EXPECT_EQ(d.displayText(), "01/02/2026");
    d.SetDate(QDate());
    EXPECT_EQ(d.displayText(), "");
    // Home inserts nothing: the key press alone is enough to show the blanks and slashes.
    QTest::keyClick(&d, Qt::Key_Home);   // typing brings the mask back
    EXPECT_EQ(d.displayText(), "__/__/____");
}

// A form closed while a masked edit has the focus: the edit loses it while it is being
// destroyed and must not touch its mask then (the sanitized build reports the call).
TEST(Controls, AFocusedMaskedEditGoesWithItsFormWithoutTouchingItsMask)
{
    QWidget janela;
    auto* form = new QWidget(&janela);   // a form inside the window, closed on its own
    auto* e = new Edit(form, "EditCNPJ");
    e->SetEditMask("00.000.000/0000-00;0;_");
    janela.show();
    QApplication::setActiveWindow(&janela);
    e->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    // Without real focus the delete below would prove nothing, so the test stops here if the edit
    // did not get it.
    ASSERT_TRUE(e->hasFocus());
    EXPECT_EQ(e->displayText(), "__.___.___/____-__");
    // Deletes the edit along with its parent while janela lives on, so the focus is lost in the
    // middle of destruction.
    delete form;
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST(Controls, DateEditReadsWhatIsTyped)
{
    DateEdit d(nullptr, "VelmarDateTimeEdit1");
    EXPECT_TRUE(d.IsEmpty());
    EXPECT_FALSE(d.Date().isValid());
    d.setFocus();
    // Caret to the start without selecting. The mask supplies the slashes, so eight digits fill
    // 31/12/2026.
    d.home(false);
    QTest::keyClicks(&d, "31122026");
    EXPECT_EQ(d.Date(), QDate(2026, 12, 31));
    d.SetDate(QDate(2026, 2, 1));
    EXPECT_EQ(d.text(), "01/02/2026");
    d.SetDate(QDate());
    EXPECT_TRUE(d.IsEmpty());
    // Fits the mask, but February has no 31st: the text is accepted and the date is invalid.
    d.setText("31/02/2026");
    EXPECT_FALSE(d.Date().isValid());
}

TEST(Controls, CaptionsKeepTheirAcceleratorWhereQtDrawsIt)
{
    Label plain(nullptr, "Label1", "&Período");
    EXPECT_EQ(plain.text(), "Período");         // no buddy: the mark would show as '&'
    EXPECT_EQ(plain.Caption(), "&Período");
    Edit target;
    // With a buddy set, Qt turns the & into an underlined accelerator, so the mark goes back into
    // the text.
    plain.SetFocusControl(&target);
    EXPECT_EQ(plain.text(), "&Período");
    // A doubled & stands for a literal one and survives as a single &.
    EXPECT_EQ(stripAccel("Sim && Não"), "Sim & Não");
}

TEST(Controls, CaptionAndHintReachEveryCaptionedKind)
{
    Panel panel(nullptr, "Panel1");
    SpeedButton button(nullptr, "B_Sair");
    CheckBox check(nullptr, "CkbFechadas");
    RadioGroup group(nullptr, "RadioGroup1");
    MenuItem item(nullptr, "Sair1");
    PageControl pages(nullptr, "PageControl1");
    // Declared after pages, its parent, so it is destroyed first; otherwise the parent would
    // delete an object on the stack.
    TabSheet sheet(&pages, "TabSheet1", "Um");
    for (QObject* o : std::initializer_list<QObject*>{&panel, &button, &check, &group, &item, &sheet}) {
        EXPECT_TRUE(setTextProperty(o, "Caption", "&Texto")) << o->objectName().toStdString();
        EXPECT_EQ(caption(o), "&Texto") << o->objectName().toStdString();
        setTextProperty(o, "Hint", "Dica");
        EXPECT_EQ(hint(o), "Dica");
    }
    // The sheet's caption is also the text of its tab, so setting it through the property must
    // reach the page control.
    EXPECT_EQ(pages.tabText(0), "&Texto");
    EXPECT_FALSE(setTextProperty(&panel, "NoSuchProperty", "x"));
}

TEST(Controls, RadioGroupAndComboBoxChoices)
{
    RadioGroup r(nullptr, "RgSituacao", "Situação");
    int clicks = 0;
    r.OnClick = [&](QObject*) { ++clicks; };
    r.SetItems({"Aberta", "Fechada", "Cancelada"});
    EXPECT_EQ(r.ItemIndex(), -1);
    // Setting the index from code already fires OnClick once; the click on button 0 makes it two.
    r.SetItemIndex(2);
    r.Button(0)->click();
    EXPECT_EQ(r.ItemIndex(), 0);
    EXPECT_EQ(clicks, 2);         // by code and by a click, as the original fires it
    r.SetItemIndex(-1);
    EXPECT_EQ(r.ItemIndex(), -1);

    ComboBox c(nullptr, "CbUf");
    c.SetItems({"PR", "SC", "RS"});
    // The lookup ignores case, so "sc" selects SC at index 1.
    c.SetText("sc");
    EXPECT_EQ(c.ItemIndex(), 1);
    // In this style the text may be one that is not in the list, such as XX.
    c.SetStyle(ComboStyle::DropDown);
    c.SetText("XX");
    EXPECT_EQ(c.Text(), "XX");
}

TEST(Controls, ProgressLogAddsColouredLines)
{
    ProgressLog log(nullptr, "RichEdit1");
    log.AddLine("Gerando tributação", clNavy);
    log.AddLine("Erro na nota 12", clRed, true);
    EXPECT_EQ(log.Lines(), (QStringList{"Gerando tributação", "Erro na nota 12"}));
    const QTextBlock second = log.document()->findBlockByNumber(1);
    // The format is read from the first piece of text in the second line, so it shows that line's
    // own colour and weight, not those of the navy line before it.
    const QTextCharFormat f = second.begin().fragment().charFormat();
    EXPECT_EQ(f.foreground().color(), QColor(0xFF, 0, 0));
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
}

TEST(Controls, AlignmentStacksBarsAndFillsTheRest)
{
    QWidget host;
    host.resize(400, 300);
    Panel top(&host, "Panel_ToolBar"), bottom(&host, "Panel_Rodape"), left(&host, "Panel_Esq"), client(&host, "Grid");
    setAlign(&client, Align::Client);   // the order of calls does not matter
    setAlign(&top, Align::Top, 40);
    setAlign(&bottom, Align::Bottom, 30);
    setAlign(&left, Align::Left, 100);
    host.show();
    // Forces the layout now instead of at a later event. Top and bottom take the full width first,
    // leaving 300 - 40 - 30 = 230 in height; the left panel takes 100 of that strip's width and
    // the client the other 300.
    host.layout()->activate();
    EXPECT_EQ(top.geometry(), QRect(0, 0, 400, 40));
    EXPECT_EQ(bottom.geometry(), QRect(0, 270, 400, 30));
    EXPECT_EQ(left.geometry(), QRect(0, 40, 100, 230));
    EXPECT_EQ(client.geometry(), QRect(100, 40, 300, 230));
    top.hide();                         // a hidden bar gives its room back
    host.layout()->activate();
    // The 40 freed by the top bar go to the client: it starts at 0 and grows from 230 to 270.
    EXPECT_EQ(client.geometry(), QRect(100, 0, 300, 270));
}

TEST(Controls, ShortcutTextsOfTheFormLibrary)
{
    EXPECT_EQ(shortCut("Ins"), QKeyCombination(Qt::Key_Insert));
    EXPECT_EQ(shortCut("Ctrl+Del"), QKeyCombination(Qt::ControlModifier, Qt::Key_Delete));
    EXPECT_EQ(shortCut("Alt+Enter"), QKeyCombination(Qt::AltModifier, Qt::Key_Return));
    EXPECT_EQ(shortCut("Ctrl+Shift+F"), QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F));
    EXPECT_EQ(shortCut("F9"), QKeyCombination(Qt::Key_F9));
    // An unknown modifier voids the whole text; it is not read as a plain X.
    EXPECT_EQ(shortCut("Hyper+X").key(), Qt::Key(0));
    EXPECT_EQ(shortCutToText(shortCut("Ctrl+Enter")), "Ctrl+Enter");
    // The keypad's Enter loses its modifier and becomes Return, the key that "Enter" stands for in
    // shortcut texts, so both keys match the same shortcut.
    EXPECT_EQ(normalizedKey(Qt::Key_Enter, Qt::KeypadModifier), QKeyCombination(Qt::Key_Return));
}

}  // namespace
