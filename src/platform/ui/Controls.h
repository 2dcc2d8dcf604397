#pragma once
// The standard controls of the screens. Each is its Qt widget with the few things the
// screens rely on that Qt spells differently: captions with accelerators, handlers that run
// through the funnel, item lists and indexes, edit masks. Everything else is plain Qt
// (setEnabled, setVisible, setReadOnly, setToolTip, setGeometry), plus setColor and
// setFontColor from Color.h.

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

class QButtonGroup;
class QGridLayout;

namespace platform::ui {

// An edit mask of the form library ("!99/99/9999;1;_", "99.999.999/9999-99;0;_") as a Qt
// input mask; empty for an empty mask.
QString qtInputMask(const QString& editMask);

enum class BevelKind { None, Lowered, Raised };

class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr, const QString& name = {});
    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    void SetBevelOuter(BevelKind b);
    BevelKind BevelOuter() const { return bevel_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString caption_;
    BevelKind bevel_ = BevelKind::Raised;
};

enum class BevelShape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };

class Bevel : public QFrame {
    Q_OBJECT
public:
    explicit Bevel(QWidget* parent = nullptr, const QString& name = {});
    void SetShape(BevelShape s);
    BevelShape Shape() const { return shape_; }
    void SetStyle(BevelKind k);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    BevelShape shape_ = BevelShape::Box;
    BevelKind style_ = BevelKind::Lowered;
};

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {});
    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    // The control the accelerator focuses.
    void SetFocusControl(QWidget* w);
    // On (the default), the label is as wide as its caption whatever width it is given, so
    // that a caption is never cut; a right-aligned one keeps its right edge.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    // The geometry setBounds gives, with the width the caption needs when AutoSize is on.
    QRect autoSized(const QRect& bounds) const;
    Notify OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString caption_;
    bool autoSize_ = true;
};

enum class CharCase { Normal, Upper, Lower };

class Edit : public QLineEdit, public ControlEvents {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr, const QString& name = {});
    QString Text() const { return text(); }
    void SetText(const QString& t) { setText(t); }
    // A mask of the form library; see qtInputMask.
    void SetEditMask(const QString& editMask);
    QString EditMask() const { return editMask_; }
    void SetCharCase(CharCase c);
    Notify OnChange;     // the text changed, by typing or by code
    Notify OnClick, OnDblClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QString editMask_;
    CharCase case_ = CharCase::Normal;
};

// A date typed through the mask dd/mm/yyyy; empty is no date.
class DateEdit : public Edit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr, const QString& name = {});
    QDate Date() const;          // invalid when empty or not a date
    void SetDate(const QDate& d);
    bool IsEmpty() const;
};

class Memo : public QPlainTextEdit, public ControlEvents {
    Q_OBJECT
public:
    explicit Memo(QWidget* parent = nullptr, const QString& name = {});
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    void Add(const QString& line) { appendPlainText(line); }
    QString Text() const { return toPlainText(); }
    void SetText(const QString& t) { setPlainText(t); }
    // Off: Enter is left to the form (it moves to the next control there).
    bool WantReturns = true;
    // Above 0: what is typed or pasted beyond this many characters is dropped.
    int MaxLength = 0;
    Notify OnChange;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void limitLength();
    int changeEnd_ = -1;
};

// The rich-edit progress box: lines in colours, optionally bold; each line is painted at
// once, as long work reports through it.
class ProgressLog : public QTextEdit, public ControlEvents {
    Q_OBJECT
public:
    explicit ProgressLog(QWidget* parent = nullptr, const QString& name = {});
    void AddLine(const QString& text, Color color = clWindowText, bool bold = false);
    QStringList Lines() const;
    void Clear() { clear(); }
};

class CheckBox : public QCheckBox, public ControlEvents {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {});
    QString Caption() const { return text(); }
    void SetCaption(const QString& c) { setText(c); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool c) { setChecked(c); }
    // Fires when the state changes, by a click or by code.
    Notify OnClick;
};

class RadioGroup : public QGroupBox, public ControlEvents {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {});
    QString Caption() const { return title(); }
    void SetCaption(const QString& c) { setTitle(c); }
    QStringList Items() const { return items_; }
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int i);
    void SetColumns(int n);
    int Columns() const { return columns_; }
    QAbstractButton* Button(int i) const;
    // Fires when the chosen item changes, by a click or by code.
    Notify OnClick;

protected:
    // The chosen item changed; data-bound heirs write it.
    virtual void itemChosen(int index, bool byUser);

private:
    void relayout();
    QStringList items_;
    int columns_ = 1;
    QButtonGroup* group_;
    QGridLayout* grid_;
    bool settingIndex_ = false;
};

enum class ComboStyle { DropDown, DropDownList };

class ComboBox : public QComboBox, public ControlEvents {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr, const QString& name = {});
    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int i) { setCurrentIndex(i); }
    QString Text() const { return currentText(); }
    void SetText(const QString& t);
    void SetStyle(ComboStyle s);
    ComboStyle Style() const { return style_; }
    // Fires when the user picks an item or types.
    Notify OnChange;

private:
    ComboStyle style_ = ComboStyle::DropDownList;
};

}  // namespace platform::ui
