#pragma once
// Colours as the screens name them: the form library's named colours and "$BBGGRR"
// hex values. A colour value keeps the byte order of the original (blue in the high byte),
// so "$AEFFFF" is red FF, green FF, blue AE. System colours carry the 0xFF000000 tag and
// the index of the system colour; they resolve to the classic desktop scheme so that a
// screen looks the same on every machine.

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace platform::ui {

struct Color {
    std::uint32_t value = 0;
    friend constexpr bool operator==(Color, Color) = default;
    constexpr bool isSystem() const { return (value & 0xFF000000u) == 0xFF000000u; }
    constexpr bool isNone() const { return value == 0x1FFFFFFFu || value == 0x20000000u; }
};

constexpr Color rgbColor(int r, int g, int b)
{
    return Color{std::uint32_t(r & 0xFF) | std::uint32_t(g & 0xFF) << 8 | std::uint32_t(b & 0xFF) << 16};
}
constexpr Color systemColor(int index) { return Color{0xFF000000u | std::uint32_t(index)}; }

inline constexpr Color clBlack{0x000000}, clMaroon{0x000080}, clGreen{0x008000}, clOlive{0x008080},
    clNavy{0x800000}, clPurple{0x800080}, clTeal{0x808000}, clGray{0x808080}, clSilver{0xC0C0C0},
    clRed{0x0000FF}, clLime{0x00FF00}, clYellow{0x00FFFF}, clBlue{0xFF0000}, clFuchsia{0xFF00FF},
    clAqua{0xFFFF00}, clWhite{0xFFFFFF}, clMoneyGreen{0xC0DCC0}, clSkyBlue{0xF0CAA6},
    clCream{0xF0FBFF}, clMedGray{0xA4A0A0}, clLtGray{0xC0C0C0}, clDkGray{0x808080};
inline constexpr Color clNone{0x1FFFFFFF}, clDefault{0x20000000};

inline constexpr Color clScrollBar = systemColor(0), clBackground = systemColor(1),
    clActiveCaption = systemColor(2), clInactiveCaption = systemColor(3), clMenu = systemColor(4),
    clWindow = systemColor(5), clWindowFrame = systemColor(6), clMenuText = systemColor(7),
    clWindowText = systemColor(8), clCaptionText = systemColor(9), clActiveBorder = systemColor(10),
    clInactiveBorder = systemColor(11), clAppWorkSpace = systemColor(12),
    clHighlight = systemColor(13), clHighlightText = systemColor(14), clBtnFace = systemColor(15),
    clBtnShadow = systemColor(16), clGrayText = systemColor(17), clBtnText = systemColor(18),
    clInactiveCaptionText = systemColor(19), clBtnHighlight = systemColor(20),
    cl3DDkShadow = systemColor(21), cl3DLight = systemColor(22), clInfoText = systemColor(23),
    clInfoBk = systemColor(24), clHotLight = systemColor(26),
    clGradientActiveCaption = systemColor(27), clGradientInactiveCaption = systemColor(28),
    clMenuHighlight = systemColor(29), clMenuBar = systemColor(30);

// The colour a value shows as; clNone and clDefault give an invalid QColor.
QColor toQColor(Color c);
Color fromQColor(const QColor& c);

// "clRed", "$AEFFFF", "$00AEFFFF", "0xAEFFFF" or a decimal number; nullopt when unreadable.
std::optional<Color> colorFromString(const QString& text);
// As above, with a fallback for text that names no colour.
Color colorFromString(const QString& text, Color fallback);
// The name when the colour has one, else "$00BBGGRR".
QString colorToString(Color c);

// Background and text colour of a control. A null widget is ignored.
void setColor(QWidget* w, Color c);
void setFontColor(QWidget* w, Color c);
Color fontColor(const QWidget* w);
Color color(const QWidget* w);

}  // namespace platform::ui
