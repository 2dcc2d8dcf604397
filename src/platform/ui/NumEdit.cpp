/*
 * A numeric edit that keeps its number as plain text and reads the value back from that text
 * whenever it is needed. While focused it shows the text with the decimal separator only; without
 * focus paintEvent draws DisplayText instead, which can add thousand separators without changing
 * the stored text. Typed characters pass through filtra, which keeps the text a number with at
 * most the set decimals. On commit the value is checked against MinValue and MaxValue, and an
 * exception refuses the exit.
 */
#include "platform/ui/NumEdit.h"

#include "platform/data/Errors.h"
#include "platform/data/FormatSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include <cmath>

namespace platform::ui {

namespace {
QChar decimal() { return data::formatSettings().decimalSeparator; }
QChar milhar() { return data::formatSettings().thousandSeparator; }
}  // namespace

TNumEdit::TNumEdit(QWidget* parent, const QString& name) : Edit(parent, name)
{
    setAlignment(alignment_ | Qt::AlignVCenter);
    setText(FixedText(0));
}

void TNumEdit::SetAlignment(Qt::Alignment a)
{
    if (a == alignment_)
        return;
    alignment_ = a;
    setAlignment(a | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(int d)
{
    // The value is taken from the old text before it is rewritten. Lowering the decimals loses
    // digits for good: 3.14159 set to 2 becomes 3.14, and going back to 5 shows 3.14000.
    const double v = Value();
    decimals_ = std::max(0, std::min(d, 255));
    setText(FixedText(v));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetShowSeparator(bool s)
{
    if (s == showSeparator_)
        return;
    showSeparator_ = s;
    update();
}

// Skips whatever is not a digit or the first decimal separator, so thousand separators do no harm.
// With "," as decimal separator, "-1.234,50" collects "01234.50" and gives -1234.5. The leading
// "0" makes an empty text count as 0, and the sign is seen only at the very start.
double TNumEdit::ParseText(const QString& text)
{
    QString n = QStringLiteral("0");
    bool separador = false;
    for (QChar c : text) {
        if (c.isDigit())
            n += c;
        else if (c == decimal() && !separador) {
            n += '.';
            separador = true;
        }
    }
    double v = n.toDouble();
    if (v != 0 && text.startsWith('-'))
        v = -v;
    return v;
}

double TNumEdit::Value() const
{
    // A text equal to the control's own name is no value; parsed, a name like "Edit1" would give
    // 1.
    if (!objectName().isEmpty() && text() == objectName())
        return 0;
    return ParseText(text());
}

QString TNumEdit::FixedText(double v) const
{
    // QString::number writes "." whatever the settings say, so the separator is swapped in
    // afterwards.
    QString s = QString::number(v, 'f', decimals_);
    s.replace('.', decimal());
    return s;
}

void TNumEdit::SetValue(double v)
{
    setText(FixedText(v));
    if (hasFocus())
        selectAll();
    update();
}

QString TNumEdit::DisplayText() const
{
    QString s = FixedText(Value());
    if (!showSeparator_)
        return s;
    const bool negativo = s.startsWith('-');
    // The sign is set aside while grouping, or "-123" would become "-,123".
    if (negativo)
        s.remove(0, 1);
    qsizetype fim = s.indexOf(decimal());
    if (fim < 0)
        fim = s.size();
    // Works from right to left so that an insertion does not shift the positions still to come.
    // For "1234567.50" the integer part ends at 7, and separators go in at 4 and then at 1, giving
    // "1,234,567.50".
    for (qsizetype i = fim - 3; i > 0; i -= 3)
        s.insert(i, milhar());
    return negativo ? '-' + s : s;
}

bool TNumEdit::tudoSelecionado() const { return hasSelectedText() && selectedText() == text(); }

void TNumEdit::recusa() { QApplication::beep(); }

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Keys that type nothing, and control characters (backspace, the clipboard keys, Enter,
    // Tab, Esc), are the edit's own.
    if (t.size() != 1 || t[0].unicode() < ' ' || t[0].unicode() == 0x7f || (e->modifiers() & Qt::ControlModifier)) {
        Edit::keyPressEvent(e);
        return;
    }
    if (isReadOnly()) {
        Edit::keyPressEvent(e);
        return;
    }
    // The base class does not see this key; filtra puts the character in itself or refuses it.
    filtra(t[0]);
}

void TNumEdit::filtra(QChar c)
{
    const QChar sep = decimal();
    // Either key types the configured separator, whichever one the keyboard offers.
    if (c == ',' || c == '.')
        c = sep;
    if (!c.isDigit() && c != '-' && c != sep)
        return recusa();
    // Nothing goes in front of the minus sign.
    if (Value() < 0 && cursorPosition() == 0 && !hasSelectedText() && c != '-')
        return recusa();
    if (c == sep && decimals_ == 0)
        return recusa();

    QString s = text();
    // The minus key flips the sign wherever the cursor stands: "12" becomes "-12" and the next
    // press restores "12", with the cursor moved along. On a zero value it does nothing. With the
    // whole text selected it falls through to the insert below and starts a new negative number.
    if (c == '-' && !tudoSelecionado()) {
        const double v = Value();
        const int pos = cursorPosition();
        if (v > 0) {
            setText('-' + s);
            setCursorPosition(pos + 1);
        } else if (v < 0) {
            setText(s.mid(1));
            setCursorPosition(std::max(0, pos - 1));
        }
        return;
    }
    if (c == sep) {
        // A second separator is not inserted; the cursor jumps behind the existing one.
        const qsizetype existente = s.indexOf(sep);
        if (existente >= 0 && !tudoSelecionado()) {
            setCursorPosition(int(existente) + 1);
            return;
        }
        if (!tudoSelecionado()) {
            const int pos = cursorPosition();
            // Digits right of the cursor become decimals, so the surplus is cut first. With 2
            // decimals, "12345" and the cursor after the 1, the text shrinks to "123" and then
            // becomes "1.23".
            if (s.size() - pos > decimals_) {
                setText(s.left(pos + decimals_));
                setCursorPosition(pos);
            }
        }
        insert(QString(sep));
        return;
    }
    const qsizetype at = s.indexOf(sep);
    // The decimals are already full. With 2 of them, typing 7 right after the separator in "1.25"
    // drops the 5 and gives "1.72"; at the end of the text the digit is refused.
    if (at >= 0 && !hasSelectedText() && cursorPosition() > at && s.size() - at - 1 >= decimals_) {
        const int pos = cursorPosition();
        if (pos == s.size())
            return recusa();
        // The new digit takes the place of the last one.
        setText(s.left(s.size() - 1));
        // setText moved the cursor to the end, so it is put back before the insert.
        setCursorPosition(pos);
    }
    insert(QString(c));
}

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    setText(FixedText(Value()));
    Edit::focusInEvent(e);
    // With everything selected, the first key typed replaces the old value.
    selectAll();
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    Edit::focusOutEvent(e);
    update();
}

void TNumEdit::commitEdit()
{
    Edit::commitEdit();
    // Both limits at 0 mean no range check. Otherwise the limits themselves are allowed: with 1
    // and 10, 10 passes and 0 is refused.
    if (MinValue == 0 && MaxValue == 0)
        return;
    const double v = Value();
    if (v <= MaxValue && !(v < MinValue))
        return;
    if (OnOutOfRange)
        OnOutOfRange(this);
    else
        QApplication::beep();
    selectAll();
    // The exit is refused: the focus stays and OnExit does not run.
    throw data::Abort();
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    clickUnfocused_ = !hasFocus();
    Edit::mousePressEvent(e);
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* e)
{
    Edit::mouseReleaseEvent(e);
    if (clickUnfocused_)
        selectAll();
    clickUnfocused_ = false;
}

void TNumEdit::paintEvent(QPaintEvent* e)
{
    // The base class paints the cursor and the selection, and the text as it is stored.
    if (hasFocus()) {
        Edit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    // The base painting is bypassed here, so the text margins have to be applied by hand.
    const QMargins m = textMargins();
    r = r.marginsRemoved(m).adjusted(2, 0, -2, 0);
    p.setFont(font());
    p.setPen(isEnabled() ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
    p.setClipRect(r);
    p.drawText(r, int(alignment_ | Qt::AlignVCenter), DisplayText());
}

}  // namespace platform::ui
