#pragma once
// Controls bound to a field through a data source. They follow scrolls, state changes and
// changes of their field; typing puts the dataset into edit (when the data source allows
// it); the typed text goes into the field when the focus leaves the control, when the
// form's active control is cleared, and before a post (DataLink::updateData).
//
// A data control holds a raw pointer to its data source: the source must outlive it.
// Components owned by the form (Form::Own) do; see Form.

#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/ui/Controls.h"

#include <QComboBox>

#include <functional>
#include <vector>

namespace platform::ui {

// The link of one control to one field of a data source's dataset.
class FieldLink : public data::DataLink {
public:
    FieldLink() = default;
    ~FieldLink() override;
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    void SetDataSource(data::DataSource* source);
    data::DataSource* DataSource() const { return source_; }
    void SetFieldName(const QString& name);
    const QString& FieldName() const { return fieldName_; }

    data::DataSet* DataSet() const;
    // The field on the open dataset; null when closed or when there is no such field.
    data::Field* Field() const;
    bool Editing() const;
    // The field can be written: the dataset can be modified and the field is not read-only.
    bool CanModify() const;
    // Puts the dataset into edit through the data source; true when it is editing.
    bool Edit();

    // Text typed and not yet written.
    bool Modified = false;
    // The control shows the field again (the pending text is dropped).
    void Reset();

    std::function<void()> OnDataChange;   // show the field's value
    std::function<void()> OnUpdateData;   // write the typed text
    std::function<void()> OnStateChange;

    void activeChanged() override { Reset(); }
    void sourceDestroyed(data::DataSource* s) override
    {
        if (s == source_) {
            source_ = nullptr;
            Reset();
        }
    }
    void dataSetChanged() override { Reset(); }
    void recordChanged(data::Field* field) override;
    void scrolled() override { Reset(); }
    void stateChanged() override;
    void updateData() override;

private:
    data::DataSource* source_ = nullptr;
    QString fieldName_;
    bool entering_ = false;
};

// What every data control offers besides its widget.
class DataControl {
public:
    virtual ~DataControl() = default;
    void SetDataSource(data::DataSource* s) { link_.SetDataSource(s); }
    data::DataSource* DataSource() const { return link_.DataSource(); }
    void SetDataField(const QString& name) { link_.SetFieldName(name); }
    const QString& DataField() const { return link_.FieldName(); }
    data::Field* Field() const { return link_.Field(); }
    FieldLink& Link() { return link_; }

protected:
    FieldLink link_;
};

class DBEdit : public Edit, public DataControl {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr, const QString& name = {});
    // Read-only by choice; a field or dataset that cannot be modified makes it read-only too.
    void SetReadOnly(bool r);
    bool ReadOnly() const { return readOnly_; }
    void commitEdit() override;
    void controlEntered() override;
    void controlExited() override;

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The field's text as the edit shows it (focused: to be edited), and the typed text
    // written into the field; heirs for dates and numbers read and write their own way.
    virtual QString fieldText(const data::Field& f, bool editing) const;
    virtual void writeText(data::Field& f);
    void load();

private:
    void typed();
    bool readOnly_ = false;
    bool loading_ = false;
};

class DBMemo : public Memo, public DataControl {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr, const QString& name = {});
    void SetReadOnly(bool r);
    void commitEdit() override;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void load();
    void typed();
    bool readOnly_ = false;
    bool loading_ = false;
};

// Checked when the field holds one of ValueChecked (';' separates alternatives); a click
// writes the first of ValueChecked or ValueUnchecked.
class DBCheckBox : public CheckBox, public DataControl {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {});
    QString ValueChecked = QStringLiteral("True");
    QString ValueUnchecked = QStringLiteral("False");
    void SetReadOnly(bool r) { readOnly_ = r; }

private:
    void load();
    void clickedByUser(bool checked);
    bool readOnly_ = false;
    bool loading_ = false;
};

// The field holds Values[i] for item i (the item's caption when Values is empty).
class DBRadioGroup : public RadioGroup, public DataControl {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {});
    QStringList Values;
    QString Value() const;
    // Read-only, the group stays enabled and a click leaves the field as it is.
    void SetReadOnly(bool r) { readOnly_ = r; }
    bool ReadOnly() const { return readOnly_; }

protected:
    void itemChosen(int index, bool byUser) override;

private:
    void load();
    QString valueOf(int index) const;
    bool readOnly_ = false;
    bool loading_ = false;
};

class DBComboBox : public ComboBox, public DataControl {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr, const QString& name = {});
    void commitEdit() override;

private:
    void load();
    void picked(int index);
    void typed();
    bool loading_ = false;
};

// A list of the rows of ListSource's dataset, showing ListField and keyed by KeyField. With
// a DataSource and DataField the chosen key is written into that field; choosing a key
// also makes its row the current row of the list's dataset.
class DBLookupComboBox : public QComboBox, public ControlEvents, public DataControl {
    Q_OBJECT
public:
    explicit DBLookupComboBox(QWidget* parent = nullptr, const QString& name = {});
    ~DBLookupComboBox() override;
    void SetListSource(data::DataSource* s);
    data::DataSource* ListSource() const { return listSource_; }
    void SetKeyField(const QString& f);
    void SetListField(const QString& f);
    QString KeyField() const { return keyField_; }
    QString ListField() const { return listField_; }

    data::Value KeyValue() const { return keyValue_; }
    void SetKeyValue(const data::Value& v);
    QString Text() const { return currentText(); }
    // Fires when the user picks a row.
    Notify OnChange;

private:
    class ListLink;
    void reloadList();
    void select(const data::Value& key);
    void locate();
    void load();
    void picked(int index);

    std::unique_ptr<ListLink> listLink_;
    data::DataSource* listSource_ = nullptr;
    QString keyField_, listField_;
    std::vector<data::Value> keys_;
    data::Value keyValue_;
    bool reloading_ = false;
};

// A label showing the field's display text.
class DBText : public QLabel, public DataControl {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr, const QString& name = {});

private:
    void load();
};

// The grid library's data-bound date editor: the field's date through the mask dd/mm/yyyy;
// an empty text clears the field, a text that is no date is refused.
class DBDateEdit : public DBEdit {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr, const QString& name = {});
    QDate Date() const;   // invalid when empty or not a date

protected:
    QString fieldText(const data::Field& f, bool editing) const override;
    void writeText(data::Field& f) override;
};

// The grid library's data-bound calculator editor: a number, or a sum typed in its place
// (+ - * / and parentheses, ',' as the decimal separator), whose result goes into the field.
class DBCalcEdit : public DBEdit {
    Q_OBJECT
public:
    explicit DBCalcEdit(QWidget* parent = nullptr, const QString& name = {});
    // The value of a typed sum; raises a ConversionError for anything else.
    static double Evaluate(const QString& text);

protected:
    QString fieldText(const data::Field& f, bool editing) const override;
    void writeText(data::Field& f) override;
};

// The grid library's data-bound memo. It binds like DBMemo; the lock routines treat it by
// rules of its own (it keeps its enabled state and its place in the tab order).
class CxDBMemo : public DBMemo {
    Q_OBJECT
public:
    explicit CxDBMemo(QWidget* parent = nullptr, const QString& name = {});
};

}  // namespace platform::ui
