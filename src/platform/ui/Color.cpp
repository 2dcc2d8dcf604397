/*
 * Translates colour values between their numeric form, their names and QColor, and applies them to
 * widgets. Setting a colour stores the exact value in a dynamic property and the resolved colour
 * in the palette. Reading prefers the property, because the palette cannot tell a system colour
 * from a plain one of the same shade.
 */
#include "platform/ui/Color.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <array>

namespace platform::ui {

namespace {

// One table serves both directions. Writing takes the first row with an equal value, so a later
// name for the same value, such as clDkGray after clGray, can be read but is never written.
struct Named {
    const char* name;
    Color color;
};

// Plain colours first so that colorToString prefers clSilver to clLtGray.
constexpr Named kNames[] = {
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen}, {"clSkyBlue", clSkyBlue}, {"clCream", clCream},
    {"clMedGray", clMedGray}, {"clLtGray", clLtGray}, {"clDkGray", clDkGray},
    {"clNone", clNone}, {"clDefault", clDefault},
    {"clScrollBar", clScrollBar}, {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption}, {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu}, {"clWindow", clWindow}, {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText}, {"clWindowText", clWindowText}, {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder}, {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText}, {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText}, {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight}, {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk}, {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight}, {"clMenuBar", clMenuBar},
};

// The classic desktop scheme, as RGB, by system colour index.
constexpr std::array<std::uint32_t, 31> kSystem{{
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
}};

// Inputs paint their background from the palette's Base role and their text from Text, other
// widgets from Window and WindowText. Setters and getters must agree on this choice.
bool isInput(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

}  // namespace

QColor toQColor(Color c)
{
    // Tested first because these values are markers: taken as plain colours, clNone would come out
    // white and clDefault black.
    if (c.isNone())
        return {};
    if (c.isSystem()) {
        const std::uint32_t i = c.value & 0xFFu;
        if (i >= kSystem.size())
            return {};
        // The table is already in RGB order, so no bytes are swapped: clHighlight has index 13 and
        // gives 0x0078D7, red 0, green 0x78, blue 0xD7.
        return QColor::fromRgb(QRgb(kSystem[i]));
    }
    // Red sits in the low byte: clSkyBlue, 0xF0CAA6, gives red A6, green CA, blue F0. The top byte
    // is ignored.
    return QColor(int(c.value & 0xFF), int(c.value >> 8 & 0xFF), int(c.value >> 16 & 0xFF));
}

Color fromQColor(const QColor& c)
{
    if (!c.isValid())
        return clNone;
    // The result is always a plain colour: clBtnFace sent through QColor returns as 0xF0F0F0
    // without its system tag.
    return rgbColor(c.red(), c.green(), c.blue());
}

std::optional<Color> colorFromString(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const auto& n : kNames)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.color;
    bool ok = false;
    std::uint32_t v = 0;
    // Hex covers all 32 bits, while decimal is read as signed, so system colours come as negative
    // numbers: -16777201 is 0xFF00000F, clBtnFace.
    if (t.startsWith('$'))
        v = t.mid(1).toUInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toUInt(&ok, 16);
    else
        v = std::uint32_t(t.toInt(&ok));
    if (!ok)
        return std::nullopt;
    return Color{v};
}

Color colorFromString(const QString& text, Color fallback)
{
    return colorFromString(text).value_or(fallback);
}

QString colorToString(Color c)
{
    for (const auto& n : kNames)
        if (n.color == c)
            return QString::fromLatin1(n.name);
    // Eight digits padded with zeros, which colorFromString reads back to the same value:
    // rgbColor(1, 2, 3) gives "$00030201".
    return QStringLiteral("$%1").arg(c.value, 8, 16, QLatin1Char('0')).toUpper();
}

void setColor(QWidget* w, Color c)
{
    if (!w)
        return;
    // Stored before the colour is resolved, so color() also returns clNone, clDefault or a system
    // colour as it was given. With no colour to show, the palette stays as it is.
    w->setProperty("ui_color", QVariant::fromValue(c.value));
    QPalette p = w->palette();
    const QColor q = toQColor(c);
    if (!q.isValid())
        return;
    if (isInput(w)) {
        p.setColor(QPalette::Base, q);
    } else {
        p.setColor(QPalette::Window, q);
        p.setColor(QPalette::Button, q);
        // Without this a plain widget does not paint its Window colour and its parent's background
        // shows through.
        w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}

void setFontColor(QWidget* w, Color c)
{
    if (!w)
        return;
    w->setProperty("ui_fontColor", QVariant::fromValue(c.value));
    const QColor q = toQColor(c);
    if (!q.isValid())
        return;
    QPalette p = w->palette();
    // Labels, inputs and buttons each read a different one of these roles, so all three are set
    // whatever the widget is.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, q);
    w->setPalette(p);
}

Color color(const QWidget* w)
{
    if (!w)
        return clNone;
    const QVariant v = w->property("ui_color");
    if (v.isValid())
        return Color{v.value<std::uint32_t>()};
    // Never set through setColor: report what the palette holds now, as a plain colour.
    return fromQColor(w->palette().color(isInput(w) ? QPalette::Base : QPalette::Window));
}

Color fontColor(const QWidget* w)
{
    if (!w)
        return clNone;
    const QVariant v = w->property("ui_fontColor");
    if (v.isValid())
        return Color{v.value<std::uint32_t>()};
    return fromQColor(w->palette().color(isInput(w) ? QPalette::Text : QPalette::WindowText));
}

}  // namespace platform::ui
