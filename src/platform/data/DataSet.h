#pragma once
// A dataset: rows read from the database, a cursor over them, and the edit cycle
// (edit / insert, post, cancel, delete) with its events. Rows are read on demand, so a
// large result opens at once; reading to the end happens when a caller needs it.

#include "Driver.h"
#include "Field.h"
#include "Filter.h"
#include "PackedRow.h"
#include "Value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform::data {

class DataSource;
class UpdateSql;
class Database;

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};

// A position that survives scrolling, inserts and deletes of other rows.
struct Bookmark {
    std::int64_t id = -1;
    int row = -1;   // where the row was: going back finds it there at once unless rows moved
    bool valid() const { return id >= 0; }
};

// What a data source tells the controls and grids bound to it.
class DataLink {
public:
    virtual ~DataLink() = default;
    virtual void activeChanged() {}                 // opened or closed
    virtual void dataSetChanged() {}                // the set of rows changed (open, refresh, insert, delete, cancel)
    virtual void recordChanged(Field* field) {}     // the current row's values changed; null: the whole row
    virtual void scrolled() {}                      // another row became current
    virtual void stateChanged() {}                  // browse / edit / insert
    virtual void updateData() {}                    // write pending typed text into the fields (before post)
    virtual void rowsFetched(int first, int count) {}
    virtual void sourceDestroyed(DataSource* source) {}   // forget the source: it is going away
    // A detail dataset's link follows its master even while the master's controls are
    // disabled; controls are told nothing then.
    virtual bool followsWhileDisabled() const { return false; }
};

// The values of one row, however the dataset keeps them; a view, valid while the row
// stays as it is.
class RowValues {
public:
    RowValues() = default;
    RowValues(const std::vector<Value>& v) : vec_(&v) {}
    RowValues(const PackedRow& p) : packed_(&p) {}
    Value operator[](int i) const {
        if (vec_) return i >= 0 && i < int(vec_->size()) ? (*vec_)[std::size_t(i)] : Value();
        return packed_ ? packed_->at(i) : Value();
    }
    // As operator[], into `out` (reusing the room of its text).
    void assignTo(int i, Value& out) const {
        if (vec_) {
            if (i >= 0 && i < int(vec_->size())) out = (*vec_)[std::size_t(i)];
            else out.clear();
        } else if (packed_) {
            packed_->assignTo(i, out);
        }
        else out.clear();
    }
    int size() const { return vec_ ? int(vec_->size()) : packed_ ? packed_->size() : 0; }
    bool empty() const { return size() == 0; }
    std::vector<Value> toVector() const { return vec_ ? *vec_ : packed_ ? packed_->unpack() : std::vector<Value>(); }

private:
    const std::vector<Value>* vec_ = nullptr;
    const PackedRow* packed_ = nullptr;
};

class DataSet {
public:
    using Event = std::function<void(DataSet&)>;

    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    QString Name;

    // Lifecycle
    void Open();
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool a) { a ? Open() : Close(); }
    DataSetState State() const { return state_; }
    void Refresh();     // reopen keeping the position where the row still exists

    // Fields. Calculated fields are declared before opening and filled by OnCalcFields.
    int FieldCount() const { return int(fields_.size()); }
    Field& Fields(int i) const;
    Field& FieldByName(const QString& name) const;   // raises naming the field when absent
    Field* FindField(const QString& name) const;
    Field& AddCalculatedField(const QString& name, FieldType type, int size = 0);
    // Settings applied to a field each time the dataset opens (display formats, labels...).
    void SetFieldSetup(const QString& name, std::function<void(Field&)> setup);

    // Navigation. RecNo is 1-based; 0 when empty.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    int RecNo() const;
    void SetRecNo(int recNo);
    int RecordCount();                 // reads to the end
    bool IsEmpty() const;
    bool Locate(const QString& keyFields, const std::vector<Value>& values, LocateOptions options = {});
    Value Lookup(const QString& keyFields, const std::vector<Value>& values, const QString& resultField);
    Bookmark GetBookmark() const;
    void GotoBookmark(const Bookmark& b);
    bool BookmarkValid(const Bookmark& b) const;
    // While disabled, bound controls are told nothing (they are told the rows changed once
    // enabled again); detail datasets still follow.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Filter: while Filtered is on, navigation, counts, Locate and grids see only the rows
    // matching the expression (see FilterExpression); the others are kept aside, with
    // their pending changes, and come back in their place when the filter goes. Rows are
    // tested when the filter is set and as they are read: a row edited afterwards stays.
    // A text that cannot be read, or names a missing field, raises and changes nothing.
    void SetFilter(const QString& expression);
    QString Filter() const { return filterText_; }
    void SetFiltered(bool on);
    bool Filtered() const { return filtered_; }

    // Random access for grids: rows read so far, a row's value, no cursor move.
    int FetchedCount() const { return int(rows_.size()); }
    bool AllFetched() const { return allFetched_; }
    int FetchMore(int count);          // returns how many rows were added
    Value RowValue(int row, int field) const;  // row 0-based; the edit buffer for the current row
    QString RowDisplayText(int row, int field) const;
    int CurrentRow() const { return cur_; }    // 0-based, -1 when empty

    // Editing
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return modified_; }
    bool ReadOnly = false;
    virtual bool CanModify() const;
    void CheckBrowseMode();            // posts a pending edit
    void UpdateRecord();               // asks bound controls to write their typed text

    // Cached updates: a post writes to the cache; ApplyUpdates writes the cache through the
    // update object, CommitUpdates forgets it, CancelUpdates restores the read values.
    bool CachedUpdates = false;
    UpdateSql* UpdateObject = nullptr;
    bool UpdatesPending() const;
    void ApplyUpdates();
    void CommitUpdates();
    void CancelUpdates();
    void RevertRecord();
    UpdateStatus GetUpdateStatus() const;

    // Events
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeInsert, AfterInsert, OnNewRecord;
    Event BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost;
    Event BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete;
    Event BeforeScroll, AfterScroll;
    Event OnCalcFields;

    // Bound data sources
    void addSource(DataSource* s);
    void removeSource(DataSource* s);
    void notify(const std::function<void(DataLink&)>& f);

    // Used by Field
    Value fieldValue(int index) const;
    void setFieldValue(int index, const Value& v);
    Value fieldOldValue(int index) const;
    void fieldChanged(Field& f);

    // Reads the remaining rows now (a write or rollback is about to happen).
    void FetchAll();
    // The connection under the dataset changed or went away: drop what was prepared on it.
    virtual void connectionChanged() { Close(); }

    // What a concrete dataset provides: the columns and rows of its result.
    struct CursorBase {
        virtual ~CursorBase() = default;
        virtual std::vector<ColumnInfo> columns() = 0;
        // Fills values [0, columns) of `row`; false at the end.
        virtual bool fetch(std::vector<Value>& row) = 0;
        // The same into a packed row; a cursor that can hand its values over without
        // making Values of them first does so here.
        virtual bool fetch(PackedRow::Builder& row, int columns);
        // The tables the rows come from; null when unknown.
        virtual const TableAccess* tables() const { return nullptr; }
    };

protected:
    virtual std::unique_ptr<CursorBase> openCursor() = 0;
    virtual void afterCursorClosed() {}
    // Writes one row: through the update object when there is one, else writeRow.
    virtual void applyRow(UpdateStatus kind, const RowValues& newValues, const RowValues& oldValues);
    // Writes one row without an update object; a plain dataset cannot.
    virtual void writeRow(UpdateStatus kind, const RowValues& newValues, const RowValues& oldValues);
    virtual Database* database() const { return nullptr; }
    // Ends a run of writes (prepared statements may be dropped).
    virtual void endWrites();

private:
    friend class Database;
    // Data fields then calculated fields, packed. Sixteen bytes a row: a pending change keeps
    // the values as read or last applied apart, in originals_ under the row's id.
    struct Row {
        PackedRow packed;
        std::int64_t id : 56 = 0;
        UpdateStatus status : 8 = UpdateStatus::Unmodified;
        RowValues current() const { return RowValues(packed); }
    };
    RowValues originalValues(const Row& r) const;
    PackedRow takeOriginal(const Row& r);
    PackedRow packEditBuffer(RowArena* arena = nullptr);
    bool patchEditBuffer(PackedRow& row);
    const Value& editValue(int i) const;
    void loadEditBuffer();
    void clearEditBuffer();
    struct DeletedRow {
        Row row;
        int position;
    };
    // A row the filter keeps aside; position is its place among all rows.
    struct HiddenRow {
        Row row;
        int position;
    };
    bool filtering() const { return filtered_ && !filterExpr_.empty(); }
    bool rowMatches(const Row& r) const;
    void bindFilter(FilterExpression& e) const;
    void hideUnmatched();
    void showHidden();
    void refilter();

    void checkActive() const;
    void checkEditing() const;
    const TableAccess* readTables() const { return cursor_ ? cursor_->tables() : nullptr; }
    bool editing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    void setState(DataSetState s);
    void beginInsert(int at);
    void buildFields(const std::vector<ColumnInfo>& cols, const std::vector<Value>* firstRow);
    bool fetchRow();
    bool ensureRow(int row);
    void closeCursor();
    void calc(std::vector<Value>& values);
    void recalc(Row& r);
    void moveTo(int row);
    // Tells the bound sources; with none bound (a dataset read and written in code) it
    // costs no call.
    template <class F> void notifyLinks(F&& f, bool dataChange, Field* field = nullptr) {
        if (sources_.empty()) {
            if (disableCount_ > 0) pendingNotify_ = true;
            return;
        }
        notifySources(std::function<void(DataLink&)>(std::forward<F>(f)), dataChange, field);
    }
    void notifySources(const std::function<void(DataLink&)>& f, bool dataChange, Field* field);
    void notifyDataSet() { notifyLinks([](DataLink& l) { l.dataSetChanged(); }, true); }
    void notifyState();
    void notifyFetched(int first, int count);
    int calcCount() const;
    void rebuildIndex();
    int rowById(std::int64_t id, int hint = -1) const;
    void readRows(std::unique_ptr<CursorBase> cursor);

    DataSetState state_ = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<std::pair<QString, int>> fieldIndex_;   // upper-case name, index; sorted
    std::vector<std::pair<QString, std::function<void(Field&)>>> fieldSetups_;
    int dataFieldCount_ = 0;

    // Rows read lie in arena_ (a row edited gets a block of its own), so the arena is
    // cleared only together with rows_ and deleted_.
    RowArena arena_;
    std::vector<Row> rows_;
    std::unordered_map<std::int64_t, PackedRow> originals_;   // rows Modified or Deleted
    std::vector<DeletedRow> deleted_;
    std::vector<HiddenRow> hidden_;
    QString filterText_;
    FilterExpression filterExpr_;
    bool filtered_ = false;
    std::unique_ptr<CursorBase> cursor_;
    bool allFetched_ = true;
    int cur_ = -1;
    bool eof_ = true, bof_ = true;
    std::int64_t nextId_ = 1;

    // In Edit, editBuf_[i] holds the row's value only where editHave_[i] is set (see
    // editValue); in Insert all of it does.
    mutable std::vector<Value> editBuf_;
    mutable std::vector<std::uint8_t> editHave_;
    bool editLazy_ = false;
    PackedRow::Builder builder_;       // reused while reading rows
    std::vector<Value> scratch_;
    bool inserting_ = false;
    bool modified_ = false;
    std::vector<Value>* calcValues_ = nullptr;

    int disableCount_ = 0;
    bool pendingNotify_ = false;   // while disabled: the rows or the state changed
    bool pendingScroll_ = false;   // while disabled: only the current row did
    int pendingFetchFrom_ = -1;    // while disabled: the first row read since
    std::vector<DataSource*> sources_;
    Database* registeredDb_ = nullptr;
};

}  // namespace platform::data
