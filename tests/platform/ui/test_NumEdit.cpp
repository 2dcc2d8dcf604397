// The numeric edit: keystrokes and the text shown while focused and after leaving, the
// sign toggle, the range check on exit, and the session's separators.
#include "UiTest.h"

#include "platform/data/FormatSettings.h"
#include "platform/ui/NumEdit.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

class F_Numeros : public Form {
public:
    F_Numeros() : Form(nullptr, "F_Numeros")
    {
        resize(300, 100);
        NumEdit1 = new TNumEdit(this, "NumEdit1");
        NumEdit1->setGeometry(10, 10, 140, 24);
        Edit1 = new Edit(this, "Edit1");
        Edit1->setGeometry(10, 50, 140, 24);
    }
    TNumEdit* NumEdit1;
    Edit* Edit1;
};

class NumEdit : public ::testing::Test {
protected:
    NumEdit()
    {
        f = CreateForm<F_Numeros>();
        EXPECT_TRUE(uitest::showActive(*f));
        e = f->NumEdit1;
    }
    ~NumEdit() override
    {
        f->Free();
        platform::data::formatSettings() = platform::data::FormatSettings();
    }
    // Focuses the edit (everything selected) and puts the caret at pos unless pos < 0.
    void entra(int pos = -1)
    {
        f->SetActiveControl(e);
        if (pos >= 0)
            e->setCursorPosition(pos);
    }
    void sai() { f->Edit1->setFocus(); QApplication::processEvents(); }

    F_Numeros* f;
    TNumEdit* e;
};

}  // namespace

TEST_F(NumEdit, KeystrokesAndWhatIsShownFocusedAndUnfocused)
{
    struct Caso {
        int decimals;
        bool separador;
        double valor;
        int caret;   // -1: all selected, as on entering
        QString teclas;
        QString focado, fora;
    };
    const Caso casos[] = {
        {2, true, 0, -1, "1234,5", "1234,5", "1.234,50"},
        {2, false, 0, -1, "1234,5", "1234,5", "1234,50"},
        {2, true, 0, -1, "3.5", "3,5", "3,50"},                 // "." is the decimal key too
        {2, true, 0, -1, "1a2 b", "12", "12,00"},                // letters and blanks refused
        {0, true, 0, -1, "12,", "12", "12"},                     // no decimals: the comma beeps
        {2, true, 12.34, 5, "5", "12,34", "12,34"},              // decimals full at the end
        {2, true, 12.34, 4, "5", "12,35", "12,35"},              // the digit takes the last place
        {2, true, 10, 2, "-", "-10,00", "-10,00"},
        {2, true, -10, 3, "-", "10,00", "10,00"},
        {2, true, 0, 4, "-", "0,00", "0,00"},                    // zero has no sign
        {2, true, -5, 0, "7", "-5,00", "-5,00"},                 // nothing before the minus sign
        {2, true, 1234567.891, -1, "-", "-", "0,00"},            // all selected: the minus replaces
        {3, true, 0, -1, "1,23456", "1,234", "1,234"},
        {2, true, 5.5, 0, ",9", "5,95", "5,95"},                 // the comma jumps behind the existing one
        {2, true, -1234567.5, -1, "", "-1234567,50", "-1.234.567,50"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.teclas.toStdString() + " on " + QString::number(c.valor).toStdString());
        e->SetDecimals(c.decimals);
        e->SetShowSeparator(c.separador);
        e->SetValue(c.valor);
        entra(c.caret);
        QTest::keyClicks(e, c.teclas);
        EXPECT_EQ(e->text(), c.focado);
        sai();
        EXPECT_EQ(e->DisplayText(), c.fora);
    }

    // A comma typed far from the end cuts the text Decimals places behind it.
    entra();
    QTest::keyClicks(e, "12345");
    e->setCursorPosition(1);
    QTest::keyClicks(e, ",");
    EXPECT_EQ(e->text(), "1,23");
}

TEST_F(NumEdit, TheRangeIsCheckedOnlyWhenABoundIsSetAndKeepsTheFocus)
{
    int foraDoIntervalo = 0, saidas = 0;
    e->OnOutOfRange = [&](QObject*) { ++foraDoIntervalo; };
    e->OnExit = [&](QObject*) { ++saidas; };
    e->SetValue(150);
    entra();
    sai();
    EXPECT_EQ(foraDoIntervalo, 0);
    EXPECT_EQ(saidas, 1);

    e->MinValue = 1;
    e->MaxValue = 100;
    entra();
    sai();
    EXPECT_EQ(foraDoIntervalo, 1);
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(f->ActiveControl(), e);
    EXPECT_EQ(e->selectedText(), e->text());

    e->SetValue(100);
    sai();
    EXPECT_EQ(foraDoIntervalo, 1);
    EXPECT_EQ(saidas, 2);
    EXPECT_EQ(f->ActiveControl(), f->Edit1);
}

TEST_F(NumEdit, ValuesAndTheSessionSeparators)
{
    EXPECT_EQ(e->Decimals(), 2);
    EXPECT_EQ(e->Alignment(), Qt::AlignRight);
    EXPECT_TRUE(e->ShowSeparator());
    e->setText("NumEdit1");   // the placeholder of the design
    EXPECT_EQ(e->Value(), 0);
    e->setText("-1.234,5x");
    EXPECT_DOUBLE_EQ(e->Value(), -1234.5);
    e->setText("1-2");
    EXPECT_DOUBLE_EQ(e->Value(), 12);

    platform::data::formatSettings().decimalSeparator = '.';
    platform::data::formatSettings().thousandSeparator = ',';
    e->SetValue(9876.5);
    EXPECT_EQ(e->text(), "9876.50");
    EXPECT_EQ(e->DisplayText(), "9,876.50");
    entra();
    QTest::keyClicks(e, "2,5");
    EXPECT_EQ(e->text(), "2.5");
    e->SetDecimals(0);
    EXPECT_EQ(e->text(), "3");
}
