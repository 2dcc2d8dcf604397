/*
 * Gives Qt widgets the handlers and habits the screens expect: Qt signals and mouse events end in
 * OnClick, OnDblClick or OnChange, called through run or guarded. An edit keeps its form-library
 * mask and puts the translated Qt mask on or off with focus, keys and content. Edit and Memo
 * depend on Qt calling slots in connection order, as their own correction of the text is connected
 * ahead of OnChange. Radio groups and combo boxes replace their items while holding on to the
 * chosen position or the typed text.
 */
#include "platform/ui/Controls.h"

#include "platform/ui/Application.h"
#include "platform/ui/Localizer.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace platform::ui {

// Translates character by character, since the two notations swap meanings: 0 is a required digit
// in the form mask but an optional one in Qt, and 9 the reverse. "!99/99/9999;1;_" gives
// "00/00/0000;_": the '!' falls out, each 9 becomes 0, '/' passes as a literal and the third part
// supplies the blank.
QString qtInputMask(const QString& editMask)
{
    if (editMask.isEmpty())
        return {};
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QString mask = parts.value(0);
    QChar blank = QLatin1Char('_');
    if (parts.size() >= 3 && !parts[2].isEmpty())
        blank = parts[2].at(0);
    // Characters Qt reads as mask codes. A literal among them gets a backslash below, or it would
    // become an input position: a literal 'D' comes out as "\D".
    static const QString qtMeta = QStringLiteral("AaNnXx90Dd#HhBb><![]{}\\;");
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case '!': break;                                   // blanks trimming: Qt has no such
        case '>':
            out += QLatin1Char('>');
            break;
        case '<':
            // "<>" ends case conversion, which Qt writes as '!'. Both characters are used up here,
            // so the '>' is not read again as the start of upper case.
            if (i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++i;
            } else {
                out += QLatin1Char('<');
            }
            break;
        case '\\':
            if (i + 1 < mask.size()) {
                out += QLatin1Char('\\');
                out += mask[++i];
            }
            break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case '#': out += QLatin1Char('#'); break;
        case '_': out += QLatin1Char(' '); break;
        default:
            if (qtMeta.contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    out += QLatin1Char(';');
    out += blank;
    return out;
}

// ---- Panel ----

Panel::Panel(QWidget* parent, const QString& name) : QFrame(parent)
{
    setObjectName(name);
    SetBevelOuter(BevelKind::Raised);
}

void Panel::SetCaption(const QString& c)
{
    caption_ = c;
    update();
}

void Panel::SetBevelOuter(BevelKind b)
{
    bevel_ = b;
    switch (b) {
    case BevelKind::None: setFrameStyle(QFrame::NoFrame); break;
    case BevelKind::Raised: setFrameStyle(QFrame::Panel | QFrame::Raised); break;
    case BevelKind::Lowered: setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
    }
    setLineWidth(1);
}

void Panel::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (caption_.isEmpty())
        return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextShowMnemonic, caption_);
}

// ---- Bevel ----

Bevel::Bevel(QWidget* parent, const QString& name) : QFrame(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Bevel::SetShape(BevelShape s)
{
    shape_ = s;
    update();
}

void Bevel::SetStyle(BevelKind k)
{
    style_ = k;
    update();
}

void Bevel::paintEvent(QPaintEvent*)
{
    if (shape_ == BevelShape::Spacer)
        return;
    QPainter p(this);
    const QColor dark = toQColor(clBtnShadow), light = toQColor(clBtnHighlight);
    // Two lines side by side make the relief: raised has the light one first (upper or left),
    // other styles the dark one.
    const QColor first = style_ == BevelKind::Raised ? light : dark;
    const QColor second = style_ == BevelKind::Raised ? dark : light;
    const QRect r = rect().adjusted(0, 0, -1, -1);
    auto line = [&](QPoint a, QPoint b, const QColor& c) {
        p.setPen(c);
        p.drawLine(a, b);
    };
    switch (shape_) {
    case BevelShape::Box:
    case BevelShape::Frame:
        p.setPen(first);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(second);
        p.drawRect(r.adjusted(1, 1, 0, 0));
        break;
    case BevelShape::TopLine:
        line(r.topLeft(), r.topRight(), first);
        line(r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1), second);
        break;
    case BevelShape::BottomLine:
        line(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1), first);
        line(r.bottomLeft(), r.bottomRight(), second);
        break;
    case BevelShape::LeftLine:
        line(r.topLeft(), r.bottomLeft(), first);
        line(r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0), second);
        break;
    case BevelShape::RightLine:
        line(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0), first);
        line(r.topRight(), r.bottomRight(), second);
        break;
    case BevelShape::Spacer: break;
    }
}

// ---- Label ----

Label::Label(QWidget* parent, const QString& name, const QString& caption) : QLabel(parent)
{
    setObjectName(name);
    SetCaption(caption);
}

void Label::SetCaption(const QString& c)
{
    caption_ = c;
    // Qt draws the accelerator only for a label with a buddy; without one it would show
    // the '&' itself.
    setText(buddy() ? c : stripAccel(c));
    if (autoSize_ && !wordWrap())
        setGeometry(autoSized(geometry()));
}

void Label::SetAutoSize(bool on)
{
    autoSize_ = on;
    if (on && !wordWrap())
        setGeometry(autoSized(geometry()));
}

// Top and height stay as given. A right-aligned label grows to the left: left 100 and width 50 put
// the right edge at 149, and a caption needing 70 moves left to 80 with that edge unchanged.
QRect Label::autoSized(const QRect& bounds) const
{
    if (!autoSize_ || wordWrap())
        return bounds;
    QRect r = bounds;
    const int width = sizeHint().width();
    if (alignment() & Qt::AlignRight)
        r.setLeft(bounds.right() + 1 - width);
    else
        r.setWidth(width);
    return r;
}

// The caption is set again because the shown text depends on the buddy: with one the '&' stays for
// Qt, without one it is stripped.
void Label::SetFocusControl(QWidget* w)
{
    setBuddy(w);
    SetCaption(caption_);
}

void Label::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        run([&] { fire(OnClick, this); });
}

// ---- Edit ----

namespace {

// The mask's literals show while typing or over a value; an empty edit that is not being
// typed in shows nothing ("__/__/____" is no value).
void showMask(Edit& e, bool typing)
{
    static bool changing = false;   // setting the mask changes the text again
    if (e.EditMask().isEmpty() || changing)
        return;
    // A letter or digit counts as a value; the separators a mask leaves do not, so an edit holding
    // just "//" is empty.
    bool value = false;
    for (const QChar c : e.text())
        value = value || c.isLetterOrNumber();
    const QString mask = typing || value ? qtInputMask(e.EditMask()) : QString();
    if (e.inputMask() != mask) {
        changing = true;
        e.setInputMask(mask);
        changing = false;
    }
}

// Focus and keys of a masked edit: the mask comes with the focus or the first key (typed by
// a script without the focus too) and goes with the focus when nothing was typed.
class MaskFollower : public QObject {
public:
    explicit MaskFollower(Edit& e) : QObject(&e), edit_(e) {}
    // The filter sees events before the edit does, so the mask is on by the time the first key is
    // handled. Returning false passes the event on.
    bool eventFilter(QObject* o, QEvent* ev) override
    {
        // A focused edit loses its focus while ~QWidget runs, when it is no line edit any
        // more: its mask is left alone then.
        if (o == &edit_ && qobject_cast<QLineEdit*>(o)) {
            if (ev->type() == QEvent::FocusIn || ev->type() == QEvent::KeyPress)
                showMask(edit_, true);
            else if (ev->type() == QEvent::FocusOut)
                showMask(edit_, false);
        }
        return false;
    }

private:
    Edit& edit_;
};

}  // namespace

Edit::Edit(QWidget* parent, const QString& name) : QLineEdit(parent)
{
    setObjectName(name);
    installEventFilter(new MaskFollower(*this));
    // Emptied by code while the user is elsewhere: the mask's literals go too.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // With the focus in the edit the mask stays, so deleting the last digit does not take it
        // away while typing.
        if (!hasFocus())
            showMask(*this, false);
    });
    connect(this, &QLineEdit::textChanged, this, guarded([this](const QString&) { fire(OnChange, this); }));
    // textEdited reports typing but not setText, so the setText here does not call this slot
    // again, and text set by code keeps its case. setText moves the cursor to the end, hence the
    // saved position.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (case_ == CharCase::Normal)
            return;
        const QString c = case_ == CharCase::Upper ? t.toUpper() : t.toLower();
        if (c != t) {
            const int pos = cursorPosition();
            setText(c);
            setCursorPosition(pos);
        }
    });
}

void Edit::SetEditMask(const QString& editMask)
{
    editMask_ = editMask;
    // Set directly because showMask returns at once when there is no edit mask: an empty editMask
    // takes the old Qt mask off here. showMask then hides a new mask if the edit is empty and
    // without focus.
    setInputMask(qtInputMask(editMask));
    showMask(*this, hasFocus());
}

void Edit::SetCharCase(CharCase c) { case_ = c; }

void Edit::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        run([&] { fire(OnClick, this); });
}

void Edit::mouseDoubleClickEvent(QMouseEvent* e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    run([&] { fire(OnDblClick, this); });
}

// ---- DateEdit ----

DateEdit::DateEdit(QWidget* parent, const QString& name) : Edit(parent, name)
{
    localizeEditMenu(this);
    SetEditMask(QStringLiteral("!99/99/9999;1;_"));
}

QDate DateEdit::Date() const
{
    return QDate::fromString(text().trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// Without the focus an empty edit has no mask, so the text goes in plain; textChanged then finds
// digits and puts the mask over it.
void DateEdit::SetDate(const QDate& d)
{
    if (d.isValid())
        setText(d.toString(QStringLiteral("dd/MM/yyyy")));
    else
        clear();
}

// An untyped mask leaves "//" in text(), since Qt drops the blanks but keeps the separators. A
// half-typed date is not empty although Date is invalid, so the two together tell a bad date from
// none.
bool DateEdit::IsEmpty() const
{
    QString digits = text();
    digits.remove(QLatin1Char('/'));
    return digits.trimmed().isEmpty();
}

// ---- Memo ----

Memo::Memo(QWidget* parent, const QString& name) : QPlainTextEdit(parent)
{
    setObjectName(name);
    setTabChangesFocus(true);
    // The end of the last insertion, so that the limit drops what was just put in.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { changeEnd_ = position + added; });
    connect(this, &QPlainTextEdit::textChanged, this, [this] { limitLength(); });
    connect(this, &QPlainTextEdit::textChanged, this, guarded([this] { fire(OnChange, this); }));
}

// Cuts the tail of the last insertion, not the end of the text. With MaxLength 10, eight
// characters and five pasted at position 3, changeEnd_ is 8 and the length 13, so positions 5 to 8
// go and the first two pasted characters stay. The removal raises textChanged again; that nested
// call finds the length at the limit and returns.
void Memo::limitLength()
{
    if (MaxLength <= 0) return;
    const int length = document()->characterCount() - 1;
    if (length <= MaxLength) return;
    const int excess = length - MaxLength;
    // Keeps the cut inside the text: with end at least excess, its start cannot be negative.
    const int end = std::clamp(changeEnd_, excess, length);
    QTextCursor c(document());
    c.setPosition(end - excess);
    c.setPosition(end, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    setTextCursor(c);
}

QStringList Memo::Lines() const
{
    const QString t = toPlainText();
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

void Memo::SetLines(const QStringList& lines) { setPlainText(lines.join(QLatin1Char('\n'))); }

void Memo::keyPressEvent(QKeyEvent* e)
{
    if (!WantReturns && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        // An ignored key event goes on to the parent widget, which is how Enter gets out of the
        // memo.
        e->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---- ProgressLog ----

ProgressLog::ProgressLog(QWidget* parent, const QString& name) : QTextEdit(parent)
{
    setObjectName(name);
    setReadOnly(true);
    setAcceptRichText(false);
}

void ProgressLog::AddLine(const QString& text, Color color, bool bold)
{
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    // An empty document already has its first block, so a new one is begun just for later lines.
    if (!document()->isEmpty())
        c.insertBlock();
    QTextCharFormat f;
    f.setForeground(toQColor(color));
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    c.insertText(text, f);
    // Scrolled before ProcessMessages, so that the new line is in view when the box is painted.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    application().ProcessMessages();
}

QStringList ProgressLog::Lines() const
{
    const QString t = toPlainText();
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

// ---- CheckBox ----

CheckBox::CheckBox(QWidget* parent, const QString& name, const QString& caption) : QCheckBox(caption, parent)
{
    setObjectName(name);
    connect(this, &QCheckBox::toggled, this, guarded([this](bool) { fire(OnClick, this); }));
}

// ---- RadioGroup ----

RadioGroup::RadioGroup(QWidget* parent, const QString& name, const QString& caption)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), grid_(new QGridLayout(this))
{
    setObjectName(name);
    group_->setExclusive(true);
    // A change of choice toggles one button off and another on; the one going off is ignored.
    // settingIndex_ marks choices made by SetItemIndex or SetItems, which reach itemChosen with
    // byUser false.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on)
            return;
        const bool byUser = !settingIndex_;
        run([&] { itemChosen(id, byUser); });
    });
}

void RadioGroup::itemChosen(int, bool) { fire(OnClick, this); }

// The old buttons are deleted, so pointers got from Button are dead afterwards. The choice is kept
// by position, not by text; restoring it checks a new button and so runs itemChosen again. If the
// new list is too short, nothing is chosen and itemChosen does not run.
void RadioGroup::SetItems(const QStringList& items)
{
    const int keep = ItemIndex();
    items_ = items;
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new QRadioButton(items_[i], this);
        group_->addButton(b, i);
    }
    relayout();
    if (keep >= 0 && keep < items_.size()) {
        settingIndex_ = true;
        group_->button(keep)->setChecked(true);
        settingIndex_ = false;
    }
}

// Fills downwards, column by column: five items in two columns give (5 + 1) / 2 = 3 rows, so item
// 2 ends column 0 and item 3 starts column 1.
void RadioGroup::relayout()
{
    const int n = int(items_.size());
    const int cols = std::max(1, columns_);
    const int rows = (n + cols - 1) / cols;
    for (int i = 0; i < n; ++i)
        grid_->addWidget(group_->button(i), rows ? i % rows : 0, rows ? i / rows : 0);
}

void RadioGroup::SetColumns(int n)
{
    columns_ = std::max(1, n);
    relayout();
}

int RadioGroup::ItemIndex() const { return group_->checkedId(); }

QAbstractButton* RadioGroup::Button(int i) const { return group_->button(i); }

void RadioGroup::SetItemIndex(int i)
{
    if (i == ItemIndex())
        return;
    settingIndex_ = true;
    if (i < 0 || i >= items_.size()) {
        if (QAbstractButton* b = group_->checkedButton()) {
            // An exclusive group refuses to uncheck its chosen button, so exclusivity is lifted
            // for that step. The toggle slot ignores a button going off, so clearing the choice
            // runs no handler.
            group_->setExclusive(false);
            b->setChecked(false);
            group_->setExclusive(true);
        }
    } else {
        group_->button(i)->setChecked(true);
    }
    settingIndex_ = false;
}

// ---- ComboBox ----

ComboBox::ComboBox(QWidget* parent, const QString& name) : QComboBox(parent)
{
    setObjectName(name);
    // activated comes from the user's picks, not from setCurrentIndex, so code changes the choice
    // without OnChange.
    connect(this, &QComboBox::activated, this, guarded([this](int) { fire(OnChange, this); }));
}

QStringList ComboBox::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void ComboBox::SetItems(const QStringList& items)
{
    // Saved first because clear empties the edit text too. Adding items to an empty box selects
    // the first one, which the DropDownList branch undoes.
    const QString keep = currentText();
    clear();
    addItems(items);
    if (style_ == ComboStyle::DropDown)
        setEditText(keep);
    else
        setCurrentIndex(-1);
}

void ComboBox::SetText(const QString& t)
{
    if (style_ == ComboStyle::DropDown)
        setEditText(t);
    else
        setCurrentIndex(findText(t, Qt::MatchFixedString));
}

void ComboBox::SetStyle(ComboStyle s)
{
    style_ = s;
    setEditable(s == ComboStyle::DropDown);
    QLineEdit* le = lineEdit();
    // Calling SetStyle again with DropDown meets the same line editor, and a second connection
    // would fire OnChange twice per keystroke. The mark sits on the editor, as Qt deletes it when
    // the box stops being editable and the next one needs its own connection.
    if (le && !le->property("ui_connected").toBool()) {
        le->setProperty("ui_connected", true);
        connect(le, &QLineEdit::textEdited, this, guarded([this](const QString&) { fire(OnChange, this); }));
    }
}

}  // namespace platform::ui
