/*
 * Checks the path of a colour from its text in a form to a widget's palette. colorFromString()
 * reads a name or a $ hex value, toQColor() resolves it to red, green and blue, and
 * colorToString() turns it back into text. The setters then put a colour into the palette role
 * that suits the widget, and the getters return it as it was set. Unreadable text yields no colour
 * unless the caller supplies a fallback.
 */
#include "platform/ui/Color.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// One input with the channels expected on screen, in red, green, blue order, the reverse of the
// hex text: $AEFFFF gives r = FF, g = FF, b = AE.
struct ColorCase {
    const char* text;
    int r, g, b;
};

// GoogleTest finds this by argument lookup and prints the text in failure messages, instead of the
// raw bytes of the struct.
void PrintTo(const ColorCase& c, std::ostream* os) { *os << c.text; }

class ColorFromText : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorFromText, ResolvesToTheScreenColour)
{
    const ColorCase c = GetParam();
    const auto parsed = colorFromString(c.text);
    // Fatal, because the next line dereferences the result.
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(toQColor(*parsed), QColor(c.r, c.g, c.b)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    NamesAndHex, ColorFromText,
    ::testing::Values(
        // Hex values keep the original byte order: blue first.
        ColorCase{"$AEFFFF", 0xFF, 0xFF, 0xAE}, ColorCase{"$00AEFFFF", 0xFF, 0xFF, 0xAE},
        ColorCase{"$808080", 0x80, 0x80, 0x80}, ColorCase{"$0000FF", 0xFF, 0, 0},
        ColorCase{"$FF0000", 0, 0, 0xFF}, ColorCase{"$E1FFFF", 0xFF, 0xFF, 0xE1},
        ColorCase{"clRed", 0xFF, 0, 0}, ColorCase{"clBlue", 0, 0, 0xFF}, ColorCase{"clNavy", 0, 0, 0x80},
        ColorCase{"clMaroon", 0x80, 0, 0}, ColorCase{"clGreen", 0, 0x80, 0},
        ColorCase{"clYellow", 0xFF, 0xFF, 0}, ColorCase{"clgray", 0x80, 0x80, 0x80},
        ColorCase{"clSilver", 0xC0, 0xC0, 0xC0}, ColorCase{"clWhite", 0xFF, 0xFF, 0xFF},
        ColorCase{"clBlack", 0, 0, 0},
        // System colours resolve to the classic scheme.
        ColorCase{"clWindowText", 0, 0, 0}, ColorCase{"clWindow", 0xFF, 0xFF, 0xFF},
        ColorCase{"clBtnFace", 0xF0, 0xF0, 0xF0}, ColorCase{"clMenu", 0xF0, 0xF0, 0xF0},
        ColorCase{"clGrayText", 0x6D, 0x6D, 0x6D}, ColorCase{"clInfoBk", 0xFF, 0xFF, 0xE1},
        ColorCase{"clHighlight", 0x00, 0x78, 0xD7}),
    [](const ::testing::TestParamInfo<ColorCase>& i) {
        // Test names may hold only letters, digits and underscores, so $AEFFFF becomes hexAEFFFF.
        // They must also be unique: the same text listed twice would clash.
        std::string n = i.param.text;
        if (n[0] == '$')
            n = "hex" + n.substr(1);
        return n;
    });

TEST(Color, UnreadableTextGivesNothingOrTheFallback)
{
    EXPECT_FALSE(colorFromString("clNoSuchColour"));
    EXPECT_FALSE(colorFromString("$XYZ"));
    EXPECT_FALSE(colorFromString(""));
    EXPECT_EQ(colorFromString("bogus", clWindowText), clWindowText);
}

TEST(Color, NamesRoundTripAndOthersPrintAsHex)
{
    EXPECT_EQ(colorToString(clBtnFace), "clBtnFace");
    EXPECT_EQ(colorToString(clSilver), "clSilver");
    // A value without a name prints as eight digits, padded with zeros; the next line shows that
    // this form reads back to the same value.
    EXPECT_EQ(colorToString(Color{0xAEFFFF}), "$00AEFFFF");
    EXPECT_EQ(colorFromString(colorToString(Color{0x123456})), Color{0x123456});
    // clNone stands for no colour, so it gives an invalid QColor rather than black.
    EXPECT_FALSE(toQColor(clNone).isValid());
}

TEST(Color, InputsTakeTheColourAsBaseContainersAsWindow)
{
    QLineEdit edit;
    QLabel label;
    // A line edit paints its background from Base, a label from Window; a colour put into the
    // wrong role would not show.
    setColor(&edit, Color{0xAEFFFF});
    setColor(&label, clRed);
    setFontColor(&edit, clGray);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xAE));
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(0xFF, 0, 0));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80));
    // The colour a screen set reads back as set, system colours included.
    setColor(&label, clBtnFace);
    EXPECT_EQ(color(&label), clBtnFace);
    EXPECT_EQ(fontColor(&edit), clGray);
}

}  // namespace
