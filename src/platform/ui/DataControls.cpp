/*
 * Widgets that each show a single field of a dataset and, apart from the plain label, write the
 * user's input back to it. Changes in the data reach a control through its FieldLink:
 * recordChanged() leads to Reset(), and OnDataChange then calls the control's load(). In the text
 * controls typing first puts the dataset into edit and marks the link Modified, and the text
 * reaches the field only when updateData() or commitEdit() runs. Check boxes, radio groups and
 * list picks write at once, without waiting for a commit. The loading_ flags tell a control's own
 * updates from the user's, so that showing a value is not taken for typing.
 */
#include "platform/ui/DataControls.h"

#include "platform/data/DataSet.h"
#include "platform/data/Errors.h"
#include "platform/ui/Form.h"
#include "platform/ui/Localizer.h"

#include <QKeyEvent>

#include <algorithm>

namespace platform::ui {

using data::DataSetState;

// ---- FieldLink ----

FieldLink::~FieldLink()
{
    // The source holds a plain pointer to this link, so it must be removed before the link goes
    // away.
    if (source_)
        source_->removeLink(this);
}

// Setting the same source again does nothing, not even a reload. Otherwise the link leaves the old
// source before joining the new one, and the final Reset() drops pending text that belonged to the
// old field.
void FieldLink::SetDataSource(data::DataSource* source)
{
    if (source == source_)
        return;
    if (source_)
        source_->removeLink(this);
    source_ = source;
    if (source_)
        source_->addLink(this);
    Reset();
}

void FieldLink::SetFieldName(const QString& name)
{
    fieldName_ = name;
    Reset();
}

data::DataSet* FieldLink::DataSet() const { return source_ ? source_->GetDataSet() : nullptr; }

// The field is looked up by name on each call and never kept, so closing and reopening the dataset
// leaves no stale pointer here. Callers must expect null: no source, a closed dataset, a disabled
// source or an empty name all give it.
data::Field* FieldLink::Field() const
{
    data::DataSet* ds = DataSet();
    if (!ds || !ds->Active() || !source_->Enabled() || fieldName_.isEmpty())
        return nullptr;
    return ds->FindField(fieldName_);
}

// An inserted record counts as editing too. Without a source the state is Inactive, so the answer
// is false.
bool FieldLink::Editing() const
{
    const DataSetState s = source_ ? source_->State() : DataSetState::Inactive;
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

bool FieldLink::CanModify() const
{
    data::Field* f = Field();
    return f && f->CanModify();
}

bool FieldLink::Edit()
{
    if (Editing())
        return true;
    if (!source_ || !CanModify())
        return false;
    // Going into edit repaints the row; the text being typed must survive it.
    entering_ = true;
    // entering_ must be cleared on the exception path as well. Left set, it would make Reset()
    // return early from then on, and the control would stop following the data.
    try {
        const bool ok = source_->Edit();
        entering_ = false;
        return ok;
    } catch (...) {
        entering_ = false;
        throw;
    }
}

// Drops pending input and shows the field again. While Edit() is under way it does nothing,
// because the notifications of that state change would overwrite the characters just typed.
void FieldLink::Reset()
{
    if (entering_)
        return;
    Modified = false;
    if (OnDataChange)
        OnDataChange();
}

void FieldLink::recordChanged(data::Field* field)
{
    // A null field means the whole record may have changed; a change of another field is ignored,
    // so text pending here survives it.
    if (!field || field == Field())
        Reset();
}

void FieldLink::stateChanged()
{
    if (OnStateChange)
        OnStateChange();
}

void FieldLink::updateData()
{
    // If OnUpdateData throws, the line that clears Modified is not reached, so the typed text
    // stays pending and can be corrected or dropped.
    if (Modified && OnUpdateData)
        OnUpdateData();
    Modified = false;
}

// ---- what the controls share ----

namespace {

// Puts the dataset into edit when allowed; a refusal or a failure shows the field again.
template <class Reload>
bool editOrReload(FieldLink& link, bool allowed, Reload reload)
{
    // allowed is tested first, so a control that is read-only or has no field never asks the
    // dataset to edit. The reload runs before the exception is passed on, so the control shows the
    // field's value by the time the error is reported.
    bool ok = false;
    try {
        ok = allowed && link.Edit();
    } catch (...) {
        reload();
        throw;
    }
    if (!ok)
        reload();
    return ok;
}

// Writes the pending typed text into the field, going into edit first; a refused edit shows
// the field again.
template <class Write, class Reload>
void commitTyped(FieldLink& link, Write write, Reload reload)
{
    if (!link.Modified)
        return;
    data::Field* f = link.Field();
    if (!f)
        return;
    // The dataset may have left edit since the text was typed, so edit is asked for again before
    // writing.
    if (!link.Editing() && !link.Edit()) {
        reload();
        return;
    }
    // A write that throws leaves Modified set, which keeps the rejected text pending in the
    // control.
    write(*f);
    link.Modified = false;
}

}  // namespace

// ---- DBEdit ----

DBEdit::DBEdit(QWidget* parent, const QString& name) : Edit(parent, name)
{
    link_.OnDataChange = [this] { load(); };
    link_.OnUpdateData = [this] { commitEdit(); };
    // readOnly_ holds what the caller asked for, while the widget's own flag also depends on the
    // field. Both are combined again on each state change, since whether the field can be modified
    // may change with it.
    link_.OnStateChange = [this] { setReadOnly(readOnly_ || !link_.CanModify()); };
    connect(this, &QLineEdit::textEdited, this, guarded([this] { typed(); }));
    load();
}

void DBEdit::SetReadOnly(bool r)
{
    readOnly_ = r;
    setReadOnly(readOnly_ || !link_.CanModify());
}

// Shows the field as text to edit or as a formatted value, depending on focus and on whether the
// field can be modified. The mask and the length limit are set before the text, because QLineEdit
// fits new text to whatever mask and limit are in force.
void DBEdit::load()
{
    loading_ = true;
    data::Field* f = link_.Field();
    if (!f) {
        setText(QString());
    } else {
        // The focused edit shows the text to edit; the others the formatted value. The
        // mask's literals show over a value or while typing, never alone.
        const bool focused = window()->focusWidget() == this || hasFocus();
        const bool typing = focused && link_.CanModify();
        // The field's own mask wins over the one set on the control.
        const QString own = f->EditMask.isEmpty() ? EditMask() : f->EditMask;
        // A blank text (" " of a fixed-width column) is no value either: "  .   .   /    -  " is none.
        bool valor = false;
        // Looks for at least one letter or digit, so a value made only of blanks and punctuation
        // is shown without the mask.
        if (!own.isEmpty() && !typing && !f->IsNull())
            for (const QChar c : f->AsString()) valor = valor || c.isLetterOrNumber();
        const QString mask = !own.isEmpty() && (typing || valor) ? qtInputMask(own) : QString();
        if (inputMask() != mask)
            setInputMask(mask);
        // For a column of size 8 whose formatted value takes 10 characters, the limit is 10 while
        // shown and 8 while typing. Keeping 8 throughout would cut the last two characters off the
        // display.
        const QString shown = fieldText(*f, typing);
        // A value shown punctuated may be longer than what the column stores.
        if (f->DataType() == data::FieldType::String && f->Size() > 0 && f->EditMask.isEmpty())
            setMaxLength(typing ? f->Size() : std::max<int>(f->Size(), int(shown.size())));
        setText(shown);
    }
    setReadOnly(readOnly_ || !link_.CanModify());
    loading_ = false;
}

// The first keystroke puts the dataset into edit. Code that runs on that change may alter the
// text, so the text and cursor position are saved beforehand and put back if they differ. When
// edit is refused, load() has already restored the field's value and Modified stays false.
void DBEdit::typed()
{
    if (loading_)
        return;
    if (!link_.Editing()) {
        const QString t = text();
        const int pos = cursorPosition();
        if (!editOrReload(link_, true, [this] { load(); }))
            return;
        if (text() != t) {
            loading_ = true;
            setText(t);
            setCursorPosition(pos);
            loading_ = false;
        }
    }
    link_.Modified = true;
}

QString DBEdit::fieldText(const data::Field& f, bool editing) const { return editing ? f.Text() : f.DisplayText(); }

void DBEdit::writeText(data::Field& f)
{
    // With the field's mask the text keeps its positions, blanks included.
    f.SetText(f.EditMask.isEmpty() ? text() : displayText());
}

void DBEdit::commitEdit()
{
    commitTyped(link_, [this](data::Field& f) { writeText(f); }, [this] { load(); });
}

// Gaining or losing focus switches between the text to edit and the formatted value. Pending text
// blocks this, as load() would replace it.
void DBEdit::controlEntered()
{
    if (!link_.Modified)
        load();
}

void DBEdit::controlExited()
{
    if (!link_.Modified)
        load();
}

void DBEdit::focusOutEvent(QFocusEvent* e)
{
    Edit::focusOutEvent(e);
    // A form writes the text when its active control changes; on its own the edit does.
    if (!parentForm(this)) {
        // Modified still set after the attempt means the text was not written, so it is left in
        // place instead of being reloaded.
        run([this] { commitEdit(); });
        if (!link_.Modified)
            load();
    }
}

void DBEdit::keyPressEvent(QKeyEvent* e)
{
    // Only pending text is dropped; the dataset stays in edit. With nothing typed, Esc goes on to
    // the base class.
    if (e->key() == Qt::Key_Escape && link_.Modified) {
        link_.Reset();   // Esc drops what was typed
        selectAll();
        return;
    }
    Edit::keyPressEvent(e);
}

// ---- DBMemo ----

DBMemo::DBMemo(QWidget* parent, const QString& name) : Memo(parent, name)
{
    link_.OnDataChange = [this] { load(); };
    link_.OnUpdateData = [this] { commitEdit(); };
    link_.OnStateChange = [this] { setReadOnly(readOnly_ || !link_.CanModify()); };
    connect(this, &QPlainTextEdit::textChanged, this, guarded([this] { typed(); }));
    load();
}

void DBMemo::SetReadOnly(bool r)
{
    readOnly_ = r;
    setReadOnly(readOnly_ || !link_.CanModify());
}

void DBMemo::load()
{
    // Unlike QLineEdit's textEdited, textChanged also fires when code sets the text. Without this
    // flag each load would run typed() and put the dataset into edit.
    loading_ = true;
    data::Field* f = link_.Field();
    setPlainText(f ? f->AsString() : QString());
    setReadOnly(readOnly_ || !link_.CanModify());
    loading_ = false;
}

void DBMemo::typed()
{
    if (loading_)
        return;
    if (!link_.Editing()) {
        const QString t = toPlainText();
        if (!editOrReload(link_, true, [this] { load(); }))
            return;
        // Setting the whole text moves the cursor to the start, so it is moved to the end for
        // typing to go on.
        if (toPlainText() != t) {
            loading_ = true;
            setPlainText(t);
            moveCursor(QTextCursor::End);
            loading_ = false;
        }
    }
    link_.Modified = true;
}

void DBMemo::commitEdit()
{
    commitTyped(link_, [this](data::Field& f) { f.SetAsString(toPlainText()); }, [this] { load(); });
}

void DBMemo::focusOutEvent(QFocusEvent* e)
{
    Memo::focusOutEvent(e);
    if (!parentForm(this))
        run([this] { commitEdit(); });
}

// ---- DBCheckBox ----

namespace {

// Tests the field's text against a list separated by semicolons, ignoring case and the blanks
// around each entry. Where both sides are numbers they are compared as numbers: a field reading
// "1.00" matches "S;1" through its second entry. Null matches nothing.
bool matchesOneOf(const data::Field& f, const QString& values)
{
    if (f.IsNull())
        return false;
    const QString text = f.AsString();
    for (const QString& v : values.split(QLatin1Char(';'))) {
        const QString want = v.trimmed();
        if (text.compare(want, Qt::CaseInsensitive) == 0)
            return true;
        bool a = false, b = false;
        const double x = text.toDouble(&a), y = want.toDouble(&b);
        if (a && b && x == y)
            return true;
    }
    return false;
}

// A list may name several values to recognise, but the first one is what gets written: "S;1"
// stores "S".
QString firstOf(const QString& values) { return values.split(QLatin1Char(';')).value(0).trimmed(); }

bool isBooleanText(const QString& v)
{
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
        || v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
}

}  // namespace

DBCheckBox::DBCheckBox(QWidget* parent, const QString& name, const QString& caption)
    : CheckBox(parent, name, caption)
{
    link_.OnDataChange = [this] { load(); };
    connect(this, &QCheckBox::clicked, this, guarded([this](bool checked) { clickedByUser(checked); }));
    load();
}

void DBCheckBox::load()
{
    loading_ = true;
    data::Field* f = link_.Field();
    bool on = false;
    if (f && !f->IsNull()) {
        // A Boolean field is read directly only when the checked value is the word True or False.
        // With other words its text is matched against the list, as for any other type.
        if (f->DataType() == data::FieldType::Boolean && isBooleanText(firstOf(ValueChecked)))
            on = f->AsBoolean();
        else
            on = matchesOneOf(*f, ValueChecked);
    }
    setChecked(on);
    loading_ = false;
}

// clicked arrives after the box has changed its mark, so a refused edit relies on load() to put
// the old mark back. A null field is refused too, which is why f can be used afterwards.
void DBCheckBox::clickedByUser(bool checked)
{
    if (loading_)
        return;
    data::Field* f = link_.Field();
    if (!editOrReload(link_, !readOnly_ && f != nullptr, [this] { load(); }))
        return;
    const QString v = firstOf(checked ? ValueChecked : ValueUnchecked);
    if (f->DataType() == data::FieldType::Boolean && isBooleanText(v))
        f->SetAsBoolean(checked);
    else
        f->SetAsString(v);
}

// ---- DBRadioGroup ----

DBRadioGroup::DBRadioGroup(QWidget* parent, const QString& name, const QString& caption)
    : RadioGroup(parent, name, caption)
{
    link_.OnDataChange = [this] { load(); };
    load();
}

// Items without an entry in Values stand for their own caption. With items Yes, No, Other and
// values Y, N, index 2 gives "Other". A negative index, meaning no choice, gives an empty string.
QString DBRadioGroup::valueOf(int index) const
{
    if (index < 0)
        return {};
    if (index < Values.size())
        return Values[index];
    return Items().value(index);
}

QString DBRadioGroup::Value() const { return valueOf(ItemIndex()); }

void DBRadioGroup::load()
{
    loading_ = true;
    data::Field* f = link_.Field();
    int index = -1;
    if (f && !f->IsNull()) {
        const QString text = f->AsString();
        // The first match wins when two items share a value. A null or unknown value leaves the
        // index at -1, so no item is chosen.
        for (int i = 0; i < Items().size(); ++i)
            if (valueOf(i).compare(text, Qt::CaseInsensitive) == 0) {
                index = i;
                break;
            }
    }
    SetItemIndex(index);
    loading_ = false;
}

// The field is written before the base class handles the choice, so code run from there already
// finds the new value. On a refused edit the base class is not called at all. Changes made by code
// skip the write.
void DBRadioGroup::itemChosen(int index, bool byUser)
{
    if (byUser && !loading_) {
        data::Field* f = link_.Field();
        if (!editOrReload(link_, !readOnly_ && f != nullptr, [this] { load(); }))
            return;
        f->SetAsString(valueOf(index));
    }
    RadioGroup::itemChosen(index, byUser);
}

// ---- DBComboBox ----

DBComboBox::DBComboBox(QWidget* parent, const QString& name) : ComboBox(parent, name)
{
    link_.OnDataChange = [this] { load(); };
    link_.OnUpdateData = [this] { commitEdit(); };
    connect(this, &QComboBox::activated, this, guarded([this](int i) { picked(i); }));
    connect(this, &QComboBox::editTextChanged, this, guarded([this] { typed(); }));
    load();
}

void DBComboBox::load()
{
    loading_ = true;
    data::Field* f = link_.Field();
    SetText(f ? f->Text() : QString());
    loading_ = false;
}

void DBComboBox::picked(int index)
{
    if (loading_ || index < 0)
        return;
    data::Field* f = link_.Field();
    // The text is taken before the dataset goes into edit, so nothing that runs on that change can
    // alter what gets written.
    const QString t = itemText(index);
    if (!editOrReload(link_, f != nullptr, [this] { load(); }))
        return;
    f->SetText(t);
    // In an editable combo, picking an item also changes the edit text and so runs typed(). The
    // value is already in the field, so the pending mark is dropped to avoid a second write.
    link_.Modified = false;
}

void DBComboBox::typed()
{
    if (loading_ || Style() != ComboStyle::DropDown)
        return;
    if (!link_.Editing()) {
        const QString t = currentText();
        if (!editOrReload(link_, true, [this] { load(); }))
            return;
        // editTextChanged also fires for text set by code, hence the flag while the typed text is
        // put back.
        loading_ = true;
        setEditText(t);
        loading_ = false;
    }
    link_.Modified = true;
}

void DBComboBox::commitEdit()
{
    commitTyped(link_, [this](data::Field& f) { f.SetText(currentText()); }, [this] { load(); });
}

// ---- DBLookupComboBox ----

class DBLookupComboBox::ListLink : public data::DataLink {
public:
    explicit ListLink(DBLookupComboBox& owner) : owner_(owner) {}
    void activeChanged() override { owner_.reloadList(); }
    void dataSetChanged() override { owner_.reloadList(); }
    void recordChanged(data::Field* f) override
    {
        // Null means the record as a whole changed; a change to a single field of the list does
        // not rebuild it.
        if (!f)
            owner_.reloadList();
    }
    void rowsFetched(int, int) override { owner_.reloadList(); }
    void sourceDestroyed(data::DataSource* s) override
    {
        // The pointer is cleared first, so that neither reloadList() nor the destructor reaches
        // for the source that is going away.
        if (s == owner_.listSource_) {
            owner_.listSource_ = nullptr;
            owner_.reloadList();
        }
    }

private:
    DBLookupComboBox& owner_;
};

DBLookupComboBox::DBLookupComboBox(QWidget* parent, const QString& name)
    : QComboBox(parent), listLink_(std::make_unique<ListLink>(*this))
{
    setObjectName(name);
    setEditable(false);
    link_.OnDataChange = [this] { load(); };
    connect(this, &QComboBox::activated, this, guarded([this](int i) { picked(i); }));
}

DBLookupComboBox::~DBLookupComboBox()
{
    // listLink_ is freed after this body has run, so the list source must let go of it here.
    if (listSource_)
        listSource_->removeLink(listLink_.get());
}

void DBLookupComboBox::SetListSource(data::DataSource* s)
{
    if (listSource_)
        listSource_->removeLink(listLink_.get());
    listSource_ = s;
    if (listSource_)
        listSource_->addLink(listLink_.get());
    reloadList();
}

void DBLookupComboBox::SetKeyField(const QString& f)
{
    keyField_ = f;
    reloadList();
}

void DBLookupComboBox::SetListField(const QString& f)
{
    listField_ = f;
    reloadList();
}

// Rebuilds the items and, in step with them, keys_: entry i of one belongs to entry i of the
// other. It ends by selecting keyValue_ again, so a key set before the list was open shows up once
// its row arrives.
void DBLookupComboBox::reloadList()
{
    // FetchAll() below can report fetched rows through ListLink, which calls this method again.
    // The flag stops that inner call from clearing the list while it is being filled.
    if (reloading_)
        return;
    reloading_ = true;
    clear();
    keys_.clear();
    data::DataSet* ds = listSource_ ? listSource_->GetDataSet() : nullptr;
    data::Field* key = ds && ds->Active() ? ds->FindField(keyField_) : nullptr;
    // Without a list field the key itself is shown.
    data::Field* shown = ds && ds->Active() ? ds->FindField(listField_.isEmpty() ? keyField_ : listField_) : nullptr;
    if (key && shown) {
        ds->FetchAll();
        for (int r = 0; r < ds->FetchedCount(); ++r) {
            keys_.push_back(ds->RowValue(r, key->Index()));
            addItem(ds->RowDisplayText(r, shown->Index()));
        }
    }
    select(keyValue_);
    reloading_ = false;
}

// Selects the first row with this key. A null key or one not in the list shows no selection, while
// keyValue_ keeps its value.
void DBLookupComboBox::select(const data::Value& key)
{
    int index = -1;
    if (!key.isNull())
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] == key) {
                index = int(i);
                break;
            }
    setCurrentIndex(index);
}

// Moves the list dataset to the chosen row, so whatever else follows that dataset shows the same
// record.
void DBLookupComboBox::locate()
{
    data::DataSet* ds = listSource_ ? listSource_->GetDataSet() : nullptr;
    if (ds && ds->Active() && !keyValue_.isNull() && ds->FindField(keyField_))
        ds->Locate(keyField_, {keyValue_});
}

// Sets the choice from code without writing the linked field. keyValue_ is stored before locate(),
// because moving the list dataset may rebuild the list, which then selects by keyValue_.
void DBLookupComboBox::SetKeyValue(const data::Value& v)
{
    keyValue_ = v;
    select(v);
    locate();
}

// Without a field the current key stays, so the combo also works unbound through SetKeyValue().
// The list dataset is not moved here, unlike after a pick.
void DBLookupComboBox::load()
{
    if (data::Field* f = link_.Field()) {
        keyValue_ = f->value();
        select(keyValue_);
    }
}

void DBLookupComboBox::picked(int index)
{
    if (index < 0 || index >= int(keys_.size()))
        return;
    // The key is copied because going into edit may lead to a rebuild of keys_.
    const data::Value key = keys_[std::size_t(index)];
    // With no data source the pick only updates keyValue_ and fires OnChange. With one, a missing
    // field or a refused edit ends the pick before either happens.
    if (link_.DataSource()) {
        data::Field* f = link_.Field();
        if (!editOrReload(link_, f != nullptr, [this] { load(); }))
            return;
        f->setValue(key);
    }
    keyValue_ = key;
    locate();
    fire(OnChange, this);
}

// ---- DBText ----

DBText::DBText(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
    link_.OnDataChange = [this] { load(); };
}

void DBText::load()
{
    data::Field* f = link_.Field();
    setText(f ? f->DisplayText() : QString());
}

// ---- DBDateEdit ----

DBDateEdit::DBDateEdit(QWidget* parent, const QString& name) : DBEdit(parent, name)
{
    localizeEditMenu(this);
    SetEditMask(QStringLiteral("!99/99/9999;1;_"));
    load();
}

// A partly filled date gives an invalid QDate: with the month left blank the text reads like
// "12//2024", which does not fit the format.
QDate DBDateEdit::Date() const { return QDate::fromString(text().trimmed(), QStringLiteral("dd/MM/yyyy")); }

QString DBDateEdit::fieldText(const data::Field& f, bool) const
{
    return f.IsNull() ? QString() : f.AsDate().toString(QStringLiteral("dd/MM/yyyy"));
}

void DBDateEdit::writeText(data::Field& f)
{
    // With nothing typed only the mask's slashes remain, so they are removed before testing for an
    // empty date, which clears the field. An invalid date throws before anything is written.
    QString digits = text();
    digits.remove(QLatin1Char('/'));
    if (digits.trimmed().isEmpty()) {
        f.Clear();
        return;
    }
    const QDate d = Date();
    if (!d.isValid())
        throw data::ConversionError(QStringLiteral("'%1' is not a valid date").arg(displayText()));
    // A date with a time of day keeps it.
    const QTime time = f.IsNull() ? QTime(0, 0) : f.AsDateTime().time();
    // Changing 05/03/2024 14:30 to 06/03/2024 stores 06/03/2024 14:30; a field that was null gets
    // midnight.
    f.SetAsDateTime(QDateTime(d, time));
}

// ---- DBCalcEdit ----

namespace {

// + - * / over numbers with ',' or '.' as the decimal separator, and parentheses.
class Sum {
public:
    explicit Sum(const QString& text) : t_(text) {}
    double run()
    {
        const double v = expression();
        skip();
        // Anything left over is an error, so "2 3" is rejected instead of read as 2.
        if (i_ != t_.size())
            fail();
        return v;
    }

private:
    [[noreturn]] void fail() const
    {
        throw data::ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(t_.trimmed()));
    }
    void skip()
    {
        while (i_ < t_.size() && t_[i_].isSpace())
            ++i_;
    }
    bool take(QChar c)
    {
        skip();
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    double expression()
    {
        // The loop applies operators from left to right: "10-4-3" is 3, not 9.
        double v = term();
        for (;;) {
            if (take('+'))
                v += term();
            else if (take('-'))
                v -= term();
            else
                return v;
        }
    }
    double term()
    {
        double v = factor();
        for (;;) {
            if (take('*')) {
                v *= factor();
            } else if (take('/')) {
                const double d = factor();
                // Tested here so that a zero divisor gives an error and never an infinite value
                // for the field.
                if (d == 0)
                    throw data::ConversionError(QStringLiteral("Division by zero"));
                v /= d;
            } else {
                return v;
            }
        }
    }
    double factor()
    {
        // Nesting is bounded so that no typed text can exhaust the stack.
        if (++depth_ > 64)
            fail();
        double v;
        if (take('-')) {
            v = -factor();
        } else if (take('+')) {
            v = factor();
        } else if (take('(')) {
            v = expression();
            if (!take(')'))
                fail();
        } else {
            skip();
            const qsizetype from = i_;
            while (i_ < t_.size() && (t_[i_].isDigit() || t_[i_] == ',' || t_[i_] == '.'))
                ++i_;
            // Both separators become a point, so "1,5" reads as 1.5. Thousands separators are not
            // accepted: "1.234,5" becomes "1.234.5" and fails. An operator with nothing after it
            // fails as well, since the number is then empty.
            QString number = t_.mid(from, i_ - from);
            number.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            v = number.toDouble(&ok);
            if (!ok || number.count(QLatin1Char('.')) > 1)
                fail();
        }
        --depth_;
        return v;
    }

    // A reference, so the text must outlive the parser; Evaluate() runs it within a single call.
    const QString& t_;
    qsizetype i_ = 0;
    int depth_ = 0;
};

}  // namespace

DBCalcEdit::DBCalcEdit(QWidget* parent, const QString& name) : DBEdit(parent, name)
{
    localizeEditMenu(this);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

double DBCalcEdit::Evaluate(const QString& text) { return Sum(text).run(); }

// Fifteen significant digits hide binary rounding noise: a stored 0.30000000000000004 is edited as
// "0,3".
QString DBCalcEdit::fieldText(const data::Field& f, bool editing) const
{
    // Edited as a plain number with the decimal comma, shown in the field's format.
    if (editing)
        return f.IsNull() ? QString() : QString::number(f.AsFloat(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    return f.DisplayText();
}

// What was typed may be a sum: "1,5*4" stores 6. Evaluation comes before the write, so a malformed
// text throws with the field unchanged, and blank text clears the field.
void DBCalcEdit::writeText(data::Field& f)
{
    if (text().trimmed().isEmpty())
        f.Clear();
    else
        f.SetAsFloat(Evaluate(text()));
}

// ---- CxDBMemo ----

CxDBMemo::CxDBMemo(QWidget* parent, const QString& name) : DBMemo(parent, name) { localizeEditMenu(this); }

}  // namespace platform::ui
