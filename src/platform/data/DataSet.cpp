/*
 * Keeps the rows of a cursor in memory and gives them a current row, events, a filter, editing and
 * cached updates. Opening reads a single row, or reads on to the first one the filter accepts;
 * fetchRow brings the others when navigation, a search or FetchMore asks for them. Edits gather in
 * editBuf_ and reach the row in Post, which either keeps the row as read in originals_ for a later
 * ApplyUpdates or writes it at once through applyRow. CheckBrowseMode settles an open edit before
 * the position moves. While controls are disabled, what they missed is noted and sent by
 * EnableControls.
 */
#include "DataSet.h"

#include "DataSource.h"
#include "Database.h"
#include "Errors.h"
#include "UpdateSql.h"

#include <algorithm>
#include <utility>

namespace platform::data {

namespace {
// Restores a state on leaving a scope, also when a handler raises.
struct StateGuard {
    DataSetState& ref;
    DataSetState saved;
    ~StateGuard() { ref = saved; }
};
}  // namespace

DataSet::DataSet() = default;

// Close is not called here, so its handlers do not run when a dataset is destroyed while open. The
// cursor goes first, then the database forgets the dataset as a reader and as a member.
DataSet::~DataSet() {
    cursor_.reset();
    if (registeredDb_) {
        registeredDb_->unregisterReader(this);
        registeredDb_->removeDataSet(this);
    }
    // A copy is walked because detaching a source may take it out of sources_ through
    // removeSource, which would upset a loop over the list itself.
    const auto sources = sources_;
    for (DataSource* s : sources) s->SetDataSet(nullptr);
}

// ---- Lifecycle --------------------------------------------------------------------------

void DataSet::checkActive() const {
    if (!Active()) throw DataError(QString("%1: Cannot perform this operation on a closed dataset").arg(Name));
}

void DataSet::checkEditing() const {
    if (!editing()) throw DataError(QString("%1: Dataset not in edit or insert mode").arg(Name));
}

// The state becomes Browse only once the first row is in, so an error in BeforeOpen or openCursor
// leaves the dataset closed. Links hear of the change before AfterOpen runs, and AfterScroll comes
// last, as the first row has just become current.
void DataSet::Open() {
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(*this);
    readRows(openCursor());
    // The dataset may have been given another database since it was last open, so it leaves the
    // old one's list before joining the new one's.
    if (Database* db = database(); db && db != registeredDb_) {
        if (registeredDb_) registeredDb_->removeDataSet(this);
        registeredDb_ = db;
        db->addDataSet(this);
    }
    // Only a result with rows still to come is registered as a reader; one that ended on its first
    // fetch holds no cursor. closeCursor takes the registration back.
    if (!allFetched_ && registeredDb_) registeredDb_->registerReader(this);
    state_ = DataSetState::Browse;
    notifyLinks([](DataLink& l) { l.activeChanged(); }, false);
    notifyDataSet();
    notifyState();
    if (AfterOpen) AfterOpen(*this);
    if (AfterScroll) AfterScroll(*this);
}

// Used by Open and Refresh. It drops all rows, cached changes and the edit buffer, then reads one
// row, which is needed before the fields can be built. nextId_ goes on counting, so a bookmark
// from an earlier read does not match a new row by chance.
void DataSet::readRows(std::unique_ptr<CursorBase> cursor) {
    const std::vector<ColumnInfo> cols = cursor->columns();
    rows_.clear();
    deleted_.clear();
    originals_.clear();
    hidden_.clear();
    arena_.clear();   // after the rows that lay in it
    clearEditBuffer();
    inserting_ = modified_ = false;
    // The first row decides the type of columns the engine could not type.
    scratch_.assign(cols.size() + calcCount(), Value());
    const bool any = cursor->fetch(scratch_);
    buildFields(cols, any ? &scratch_ : nullptr);
    // Bound after buildFields, because the filter refers to fields by index and the columns may
    // have moved.
    if (filtering()) bindFilter(filterExpr_);
    cursor_ = std::move(cursor);
    allFetched_ = !any;
    if (any) {
        Row first;
        first.id = nextId_++;
        // The row was fetched with the old field count; calc and the packed row need one value for
        // each field that exists now.
        scratch_.resize(fields_.size());
        calc(scratch_);
        first.packed = PackedRow(scratch_);
        if (filtering() && !rowMatches(first)) {
            // Position 0 is its place among all rows read, which showHidden uses to put it back.
            hidden_.push_back({std::move(first), 0});
            fetchRow();   // the first row that matches
        } else {
            rows_.push_back(std::move(first));
        }
    } else {
        cursor_.reset();
    }
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
}

// Data fields come first in fields_, at 0 to dataFieldCount_ - 1, in column order, and calculated
// fields follow. Every index into a row's values relies on that order.
int DataSet::calcCount() const {
    return int(fields_.size()) - dataFieldCount_;
}

void DataSet::buildFields(const std::vector<ColumnInfo>& cols, const std::vector<Value>* firstRow) {
    // Fields survive a reopen with the same columns, so settings and handlers stay.
    bool same = dataFieldCount_ == int(cols.size());
    for (std::size_t i = 0; same && i < cols.size(); ++i)
        same = fields_[i]->FieldName().compare(QString::fromStdString(cols[i].name), Qt::CaseInsensitive) == 0;
    if (same) return;
    // Calculated fields are declared once and kept.
    std::vector<std::unique_ptr<Field>> calcs;
    // Only calculated fields are carried over. Data fields are destroyed and made anew when the
    // columns differ, so a Field pointer kept across such a reopen is no longer valid.
    for (auto& f : fields_)
        if (f->Calculated()) calcs.push_back(std::move(f));
    fields_.clear();
    dataFieldCount_ = int(cols.size());
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const ColumnInfo& c = cols[i];
        FieldType t = c.type;
        // A column without a type takes it from the first row's value. When that value is null or
        // there is no row, it becomes a String field.
        if (t == FieldType::Unknown && firstRow) {
            const Value& v = (*firstRow)[i];
            t = v.isNumber() ? FieldType::Float : v.isDate() ? FieldType::DateTime : v.isBlob() ? FieldType::Blob : FieldType::String;
        }
        if (t == FieldType::Unknown) t = FieldType::String;
        auto f = std::make_unique<Field>(*this, int(i), QString::fromStdString(c.name), t, c.size, FieldKind::Data);
        if (!c.table.empty()) f->setOrigin(QString::fromStdString(c.table), QString::fromStdString(c.originColumn));
        fields_.push_back(std::move(f));
    }
    for (auto& f : calcs) {
        // Calculated fields move behind the new columns: two of them declared before the first
        // open have indexes 0 and 1, and get 5 and 6 once five columns arrive.
        f->index_ = int(fields_.size());
        fields_.push_back(std::move(f));
    }
    rebuildIndex();
    // The fields are new objects here, so the kept setups are run again. A name that is not among
    // the present columns is passed over and stays for a later open.
    for (auto& [name, setup] : fieldSetups_)
        if (Field* f = FindField(name)) setup(*f);
}

void DataSet::rebuildIndex() {
    fieldIndex_.clear();
    for (const auto& f : fields_) fieldIndex_.emplace_back(f->FieldName().toUpper(), f->Index());
    // The sort must be stable: when two columns share a name, the lower index stays in front, and
    // the lower_bound in FindField then returns the leftmost column. Names are compared in upper
    // case on both sides.
    std::stable_sort(fieldIndex_.begin(), fieldIndex_.end(), [](auto& a, auto& b) { return a.first < b.first; });
}

// An edit in progress and cached changes not yet applied are dropped, not posted. The fields stay,
// so that buildFields can reuse them on the next Open.
void DataSet::Close() {
    if (!Active()) return;
    if (BeforeClose) BeforeClose(*this);
    closeCursor();
    rows_.clear();
    deleted_.clear();
    originals_.clear();
    hidden_.clear();
    arena_.clear();
    clearEditBuffer();
    inserting_ = modified_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    state_ = DataSetState::Inactive;
    notifyLinks([](DataLink& l) { l.activeChanged(); }, false);
    notifyDataSet();
    notifyState();
    if (AfterClose) AfterClose(*this);
}

// Also called by fetchRow when the cursor runs out, so it must leave the rows already read alone.
// afterCursorClosed runs only if a cursor was really open, and so not twice for the same one.
void DataSet::closeCursor() {
    const bool had = cursor_ != nullptr;
    cursor_.reset();
    allFetched_ = true;
    if (registeredDb_) registeredDb_->unregisterReader(this);
    if (had) afterCursorClosed();
}

// The position is kept by number, not by record: from the tenth row, with only four rows left
// after reading again, the fourth becomes current. An open edit is settled first, but readRows
// then discards cached changes that were not applied.
void DataSet::Refresh() {
    checkActive();
    CheckBrowseMode();
    const int rec = cur_;
    closeCursor();
    readRows(openCursor());
    if (!allFetched_ && registeredDb_) registeredDb_->registerReader(this);
    if (rec > 0) ensureRow(rec);
    if (!rows_.empty()) cur_ = std::min(rec < 0 ? 0 : rec, int(rows_.size()) - 1);
    notifyDataSet();
}

// ---- Fields -----------------------------------------------------------------------------

Field& DataSet::Fields(int i) const {
    if (i < 0 || i >= int(fields_.size())) throw DataError(QString("%1: Field index out of range").arg(Name));
    return *fields_[i];
}

Field* DataSet::FindField(const QString& name) const {
    const QString key = name.toUpper();
    auto it = std::lower_bound(fieldIndex_.begin(), fieldIndex_.end(), key,
                               [](const auto& e, const QString& k) { return e.first < k; });
    if (it != fieldIndex_.end() && it->first == key) return fields_[it->second].get();
    return nullptr;
}

Field& DataSet::FieldByName(const QString& name) const {
    if (Field* f = FindField(name)) return *f;
    throw DataError(QString("%1: Field '%2' not found").arg(Name, name));
}

// Allowed only while closed, because rows already packed would have no value for the new field.
Field& DataSet::AddCalculatedField(const QString& name, FieldType type, int size) {
    if (Active()) throw DataError(QString("%1: Cannot add a field to an open dataset").arg(Name));
    fields_.push_back(std::make_unique<Field>(*this, int(fields_.size()), name, type, size, FieldKind::Calculated));
    rebuildIndex();
    return *fields_.back();
}

// Applied at once if the field exists, and kept as well, since buildFields may later replace the
// field with a new object.
void DataSet::SetFieldSetup(const QString& name, std::function<void(Field&)> setup) {
    if (Field* f = FindField(name)) setup(*f);
    fieldSetups_.emplace_back(name, std::move(setup));
}

// Three sources are tried in order. While a row is being calculated its own values win, so
// OnCalcFields reads the row at hand and not the current one; then comes the edit buffer, and last
// the stored row. Without a current row the value is null.
Value DataSet::fieldValue(int index) const {
    if (calcValues_) return (*calcValues_)[index];
    if (editing()) return index >= 0 && index < int(editBuf_.size()) ? editValue(index) : Value();
    if (cur_ < 0 || cur_ >= int(rows_.size())) return {};
    return rows_[cur_].current()[index];
}

// An inserted row has no old values. For a modified one this is the row as read, taken from
// originals_, and not the result of the last Post.
Value DataSet::fieldOldValue(int index) const {
    if (cur_ < 0 || cur_ >= int(rows_.size())) return {};
    if (inserting_) return {};
    return originalValues(rows_[cur_])[index];
}

void DataSet::setFieldValue(int index, const Value& v) {
    Field& f = *fields_[index];
    // Inside OnCalcFields a write goes to the row being calculated, needs no edit mode and sends
    // no change notice. Data fields are refused there, as a calculation must not alter what it is
    // based on.
    if (calcValues_) {
        if (!f.Calculated())
            throw DataError(QString("%1: Field '%2' cannot be modified while calculating").arg(Name, f.FieldName()));
        (*calcValues_)[index] = v;
        return;
    }
    checkEditing();
    if (f.ReadOnly) throw DataError(QString("Field '%1' cannot be modified").arg(f.FieldName()));
    if (f.OnValidate) {
        // The new value is put in before the handler runs, so OnValidate sees it through the
        // field; if it raises, the old one is put back. Reading the old value with editValue also
        // marks the field as loaded, so a later read cannot overwrite the new value with the
        // row's.
        Value old = editValue(index);
        editBuf_[index] = v;
        try {
            f.OnValidate(f);
        } catch (...) {
            editBuf_[index] = old;
            throw;
        }
    } else {
        // The row's value is not needed: the buffer holds the new one from now on.
        if (editLazy_) editHave_[std::size_t(index)] = 1;
        editBuf_[index] = v;
    }
    if (!f.Calculated()) {
        modified_ = true;
        // Calculated fields may depend on the value just set. The handler can read any field, so
        // the rest of the buffer is loaded first, which ends the lazy mode for this edit.
        if (calcCount() > 0 || OnCalcFields) {
            loadEditBuffer();
            calc(editBuf_);
        }
    }
    fieldChanged(f);
}

void DataSet::fieldChanged(Field& f) {
    notifyLinks([&f](DataLink& l) { l.recordChanged(&f); }, true, &f);
    if (f.OnChange) f.OnChange(f);
}

// Calculated values are cleared before each run, so a field the handler leaves unset is null and
// does not keep a value from another row. The previous calcValues_ is restored, not reset, so that
// a calculation started within another one returns to the outer row.
void DataSet::calc(std::vector<Value>& values) {
    if (calcCount() == 0 && !OnCalcFields) return;
    for (std::size_t i = dataFieldCount_; i < values.size(); ++i) values[i] = Value();
    if (!OnCalcFields) return;
    StateGuard g{state_, state_};
    std::vector<Value>* savedCalc = calcValues_;
    state_ = DataSetState::CalcFields;
    calcValues_ = &values;
    try {
        OnCalcFields(*this);
    } catch (...) {
        calcValues_ = savedCalc;
        throw;
    }
    calcValues_ = savedCalc;
}

// Calculates a row again; its values are then kept apart from the packed ones.
void DataSet::recalc(Row& r) {
    if (calcCount() == 0 && !OnCalcFields) return;
    std::vector<Value> values = r.packed.unpack();
    values.resize(fields_.size());
    calc(values);
    r.packed = PackedRow(values);
}

// The edit buffer, calculated, as a row keeps it. Values the edit did not read or set are
// copied over from the row as it was.
PackedRow DataSet::packEditBuffer(RowArena* arena) {
    builder_.clear();
    // The short way holds only while the buffer is lazy and nothing is calculated. Values without
    // their editHave_ mark are stale leftovers of an earlier edit and must come from the row,
    // which is why the loop copies them from there.
    if (editLazy_ && calcCount() == 0 && !OnCalcFields) {
        const PackedRow& from = rows_[cur_].packed;
        if (PackedRow r; from.patched(editBuf_, editHave_, r, arena)) return r;
        for (std::size_t i = 0; i < editBuf_.size(); ++i) {
            if (editHave_[i]) builder_.add(editBuf_[i]);
            else builder_.copy(from, int(i));
        }
        return builder_.pack();
    }
    loadEditBuffer();
    calc(editBuf_);
    for (const Value& v : editBuf_) builder_.add(v);
    return builder_.pack();
}

// The edit written into the current row's own block, where nothing else reads it and no
// text changes size; false when it must be packed anew.
bool DataSet::patchEditBuffer(PackedRow& row) {
    return editLazy_ && calcCount() == 0 && !OnCalcFields && row.patch(editBuf_, editHave_);
}

// In Edit the buffer takes a row's value only when it is first read or set: most edits
// change a few fields of many.
const Value& DataSet::editValue(int i) const {
    if (editLazy_ && !editHave_[std::size_t(i)]) {
        // The value is filled in from a const method: reading a field during an edit loads it from
        // the row. The row must therefore stay unchanged until the edit ends.
        rows_[cur_].packed.assignTo(i, editBuf_[std::size_t(i)]);
        editHave_[std::size_t(i)] = 1;
    }
    return editBuf_[std::size_t(i)];
}

void DataSet::loadEditBuffer() {
    if (!editLazy_) return;
    for (int i = 0; i < int(editBuf_.size()); ++i) editValue(i);
    editLazy_ = false;
}

void DataSet::clearEditBuffer() {
    editBuf_.clear();
    editLazy_ = false;
}

// ---- Fetching ---------------------------------------------------------------------------

bool DataSet::CursorBase::fetch(PackedRow::Builder& row, int columns) {
    // The general way for a cursor that cannot fill a packed row itself: it reads into plain
    // values and adds them in column order. Nothing is added to the builder when the cursor has
    // ended.
    std::vector<Value> values(std::size_t(std::max(columns, 0)));
    if (!fetch(values)) return false;
    for (const Value& v : values) row.add(v);
    return true;
}

bool DataSet::fetchRow() {
    // While filtered, the rows that do not match are read past and kept aside.
    for (;;) {
        if (allFetched_ || !cursor_) return false;
        Row r;
        // Without calculated fields the cursor fills the packed row directly and the row lies in
        // arena_. Otherwise plain values are needed, because calc works on them.
        if (calcCount() == 0 && !OnCalcFields) {
            builder_.clear();
            if (!cursor_->fetch(builder_, dataFieldCount_)) {
                closeCursor();
                return false;
            }
            r.packed = builder_.pack(arena_);
        } else {
            scratch_.assign(fields_.size(), Value());
            if (!cursor_->fetch(scratch_)) {
                closeCursor();
                return false;
            }
            calc(scratch_);
            r.packed = PackedRow(scratch_);
        }
        r.id = nextId_++;
        if (filtering() && !rowMatches(r)) {
            // The place counts rows shown and set aside: with 3 shown and 2 hidden, the next row
            // read has position 5, counted from 0.
            const int position = int(rows_.size() + hidden_.size());
            hidden_.push_back({std::move(r), position});
            continue;
        }
        rows_.push_back(std::move(r));
        return true;
    }
}

// Reads on until the row exists and returns false if the result ends first; the rows read on the
// way are kept. A negative row reads nothing and gives false.
bool DataSet::ensureRow(int row) {
    const int first = int(rows_.size());
    bool ok = true;
    while (ok && row >= int(rows_.size())) ok = fetchRow();
    // Grids learn of rows that navigation read ahead.
    if (const int n = int(rows_.size()) - first; n > 0)
        notifyFetched(first, n);
    return ok && row >= 0;
}

// Returns how many rows were added to the shown ones, which is less than count only at the end of
// the result. Rows the filter rejects are read but not counted.
int DataSet::FetchMore(int count) {
    const int first = int(rows_.size());
    int n = 0;
    while (n < count && fetchRow()) ++n;
    if (n > 0) notifyFetched(first, n);
    return n;
}

void DataSet::FetchAll() {
    if (allFetched_) return;
    const int first = int(rows_.size());
    while (fetchRow()) {}
    const int n = int(rows_.size()) - first;
    if (n > 0) notifyFetched(first, n);
}

Value DataSet::RowValue(int row, int field) const {
    // The current row in edit is answered from the buffer, so a grid shows what has been typed
    // before it is posted.
    if (row == cur_ && editing()) return field >= 0 && field < int(editBuf_.size()) ? editValue(field) : Value();
    if (row < 0 || row >= int(rows_.size())) return {};
    return rows_[row].current()[field];
}

QString DataSet::RowDisplayText(int row, int field) const {
    if (field < 0 || field >= int(fields_.size())) return {};
    return fields_[field]->FormatDisplay(RowValue(row, field));
}

// ---- Navigation -------------------------------------------------------------------------

void DataSet::moveTo(int row) {
    // Staying on the same row sends no scroll to the links; the callers still run their
    // AfterScroll handlers.
    if (row == cur_) return;
    cur_ = row;
    // While the controls are disabled a move alone costs them one scroll at the end.
    const bool pending = pendingNotify_;
    notifyLinks([](DataLink& l) { l.scrolled(); }, true);
    if (disableCount_ > 0) {
        pendingNotify_ = pending;
        pendingScroll_ = true;
    }
}

void DataSet::First() {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    moveTo(rows_.empty() ? -1 : 0);
    bof_ = true;
    eof_ = rows_.empty();
    if (AfterScroll) AfterScroll(*this);
}

void DataSet::Last() {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    FetchAll();
    moveTo(int(rows_.size()) - 1);
    eof_ = true;
    bof_ = rows_.empty();
    if (AfterScroll) AfterScroll(*this);
}

// Returns how far the position really moved: from the third of five rows, MoveBy(10) finds no row
// at index 12, stops at index 4, sets eof_ and returns 2. Arriving on the last row does not set
// eof_; only a move past it does, so a loop that runs until eof_ still handles the last row.
int DataSet::MoveBy(int distance) {
    checkActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    if ((distance > 0 && eof_) || (distance < 0 && bof_) || distance == 0) return 0;
    bof_ = eof_ = false;
    int target = cur_ + distance;
    int moved;
    if (distance > 0) {
        if (!ensureRow(target)) {
            target = int(rows_.size()) - 1;
            eof_ = true;
        }
    } else if (target < 0) {
        target = 0;
        bof_ = true;
    }
    moved = target - cur_;
    moveTo(target);
    if (rows_.empty()) bof_ = eof_ = true;
    if (AfterScroll) AfterScroll(*this);
    return moved;
}

void DataSet::Next() { MoveBy(1); }
void DataSet::Prior() { MoveBy(-1); }

int DataSet::RecNo() const { return cur_ + 1; }

// Numbers start at 1 and count the rows shown under the filter. Rows up to the wanted one are
// fetched, and a number beyond the end raises without moving the position.
void DataSet::SetRecNo(int recNo) {
    checkActive();
    CheckBrowseMode();
    if (recNo < 1 || !ensureRow(recNo - 1)) throw DataError(QString("%1: Record not found").arg(Name));
    if (recNo - 1 == cur_) return;
    if (BeforeScroll) BeforeScroll(*this);
    moveTo(recNo - 1);
    bof_ = eof_ = false;
    if (AfterScroll) AfterScroll(*this);
}

// Not a cheap call on a large result: it fetches every remaining row to be able to count. Under a
// filter it counts the matching rows only.
int DataSet::RecordCount() {
    if (!Active()) return 0;
    FetchAll();
    return int(rows_.size());
}

bool DataSet::IsEmpty() const { return rows_.empty(); }

namespace {
// Null matches only null. As soon as one side is a number and the other text, both are compared as
// numbers, and text that is not a number does not match. The options affect text alone: with
// partialKey, a wanted "Mar" finds "Maria".
bool keyMatches(const Value& have, const Value& want, LocateOptions o) {
    if (have.isNull() || want.isNull()) return have.isNull() && want.isNull();
    if (have.isText() || want.isText()) {
        if (have.isNumber() || want.isNumber()) {
            double a, b;
            return have.tryDouble(a) && want.tryDouble(b) && a == b;
        }
        if (have.isText() && want.isText() && !o.caseInsensitive && !o.partialKey) return have.text() == want.text();
        const QString a = have.toString(), b = want.toString();
        const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return o.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    if (have.isDate() || want.isDate()) return have.toDate().days == want.toDate().days;
    if (have.isNumber() && want.isNumber()) return have.toDouble() == want.toDouble();
    return have == want;
}
}  // namespace

// Key fields are separated by semicolons and blanks around them are ignored; an unknown name
// raises in FieldByName before any row is searched.
static std::vector<int> resolveKeys(const DataSet& ds, const QString& keyFields) {
    std::vector<int> keys;
    for (const QString& k : keyFields.split(';', Qt::SkipEmptyParts)) keys.push_back(ds.FieldByName(k.trimmed()).Index());
    return keys;
}

// Searches from the first row, not from the current one, fetching as it goes. A miss has therefore
// read the whole result, but it leaves the position and sends no scroll events.
bool DataSet::Locate(const QString& keyFields, const std::vector<Value>& values, LocateOptions options) {
    checkActive();
    CheckBrowseMode();
    const std::vector<int> keys = resolveKeys(*this, keyFields);
    if (keys.size() != values.size()) throw DataError(QString("%1: Locate needs one value per key field").arg(Name));
    for (int r = 0; ensureRow(r); ++r) {
        bool ok = true;
        for (std::size_t k = 0; ok && k < keys.size(); ++k) ok = keyMatches(rows_[r].current()[keys[k]], values[k], options);
        if (ok) {
            if (BeforeScroll) BeforeScroll(*this);
            moveTo(r);
            bof_ = eof_ = false;
            if (AfterScroll) AfterScroll(*this);
            return true;
        }
    }
    return false;
}

// Unlike Locate it neither moves the position nor settles an open edit. Rows are compared by their
// stored values, and the result is null when none matches.
Value DataSet::Lookup(const QString& keyFields, const std::vector<Value>& values, const QString& resultField) {
    checkActive();
    const std::vector<int> keys = resolveKeys(*this, keyFields);
    const int res = FieldByName(resultField).Index();
    for (int r = 0; ensureRow(r); ++r) {
        bool ok = true;
        for (std::size_t k = 0; ok && k < keys.size(); ++k) ok = keyMatches(rows_[r].current()[keys[k]], values[k], {});
        if (ok) return RowValue(r, res);
    }
    return {};
}

Bookmark DataSet::GetBookmark() const {
    if (cur_ < 0 || cur_ >= int(rows_.size())) return {};
    return {rows_[cur_].id, cur_};
}

// The hint is the index the row had when the bookmark was taken, and it answers at once if nothing
// moved. After inserts, deletes or a filter change the id is searched through the shown rows.
int DataSet::rowById(std::int64_t id, int hint) const {
    if (hint >= 0 && hint < int(rows_.size()) && rows_[hint].id == id) return hint;
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[i].id == id) return i;
    return -1;
}

bool DataSet::BookmarkValid(const Bookmark& b) const { return b.valid() && rowById(b.id, b.row) >= 0; }

void DataSet::GotoBookmark(const Bookmark& b) {
    checkActive();
    CheckBrowseMode();
    const int r = b.valid() ? rowById(b.id, b.row) : -1;
    if (r < 0) throw DataError(QString("%1: Record not found").arg(Name));
    if (BeforeScroll) BeforeScroll(*this);
    moveTo(r);
    bof_ = eof_ = false;
    if (AfterScroll) AfterScroll(*this);
}

void DataSet::DisableControls() { ++disableCount_; }

// Calls nest, and only the last one sends anything. The pending marks are cleared before the
// notices go out, so a handler that disables the controls again starts afresh. A full refresh
// already covers fetched rows and a scroll, so those are sent only without one.
void DataSet::EnableControls() {
    if (disableCount_ == 0 || --disableCount_ > 0) return;
    const bool scrolled = std::exchange(pendingScroll_, false);
    const int fetchedFrom = std::exchange(pendingFetchFrom_, -1);
    if (std::exchange(pendingNotify_, false)) {
        notifyDataSet();
        notifyState();
        return;
    }
    if (fetchedFrom >= 0 && fetchedFrom < int(rows_.size())) notifyFetched(fetchedFrom, int(rows_.size()) - fetchedFrom);
    if (scrolled) notifyLinks([](DataLink& l) { l.scrolled(); }, true);
}

void DataSet::notifyFetched(int first, int count) {
    // Only the lowest first row is remembered: batches starting at 40 and at 20 leave 20, and
    // EnableControls reports everything from there to the end. The saved pendingNotify_ is put
    // back below, so that fetching alone does not cost a full refresh.
    if (disableCount_ > 0 && !pendingNotify_)
        pendingFetchFrom_ = pendingFetchFrom_ < 0 ? first : std::min(pendingFetchFrom_, first);
    const bool pending = pendingNotify_;
    notifyLinks([first, count](DataLink& l) { l.rowsFetched(first, count); }, false);
    if (disableCount_ > 0) pendingNotify_ = pending;
}

// ---- Filter -----------------------------------------------------------------------------

void DataSet::bindFilter(FilterExpression& e) const {
    e.bind([this](const QString& name) {
        const Field* f = FindField(name);
        return f ? f->Index() : -1;
    });
}

bool DataSet::rowMatches(const Row& r) const {
    const RowValues v = r.current();
    return filterExpr_.matches([&v](int i) { return v[i]; });
}

// The new expression is parsed and bound before anything changes, so if either step raises, the
// old filter stays in force. While closed or not filtered it is only stored; readRows or
// SetFiltered binds it later.
void DataSet::SetFilter(const QString& expression) {
    FilterExpression e = FilterExpression::parse(expression);
    if (!Active() || !filtered_) {
        filterExpr_ = std::move(e);
        filterText_ = expression;
        return;
    }
    bindFilter(e);
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    // All rows must be back in their places before the new filter runs: hideUnmatched takes each
    // index in rows_ as the row's position among all rows.
    showHidden();
    filterExpr_ = std::move(e);
    filterText_ = expression;
    hideUnmatched();
    refilter();
}

void DataSet::SetFiltered(bool on) {
    if (on == filtered_) return;
    if (!Active()) {
        filtered_ = on;
        return;
    }
    if (on) bindFilter(filterExpr_);
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    filtered_ = on;
    if (on) hideUnmatched();
    else showHidden();
    refilter();
}

// Sets the rows that do not match aside, in their place among all rows; the filter then
// starts at the first row that does.
void DataSet::hideUnmatched() {
    if (!filtering()) return;
    std::vector<Row> kept;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rowMatches(rows_[i])) kept.push_back(std::move(rows_[i]));
        else hidden_.push_back({std::move(rows_[i]), int(i)});
    }
    rows_ = std::move(kept);
    cur_ = -1;
    // If none of the rows read so far matches, reading goes on until one does or the result ends.
    ensureRow(0);
    cur_ = rows_.empty() ? -1 : 0;
}

// Puts the rows set aside back in their place; the current row stays current.
void DataSet::showHidden() {
    if (hidden_.empty()) return;
    const std::int64_t current = cur_ >= 0 && cur_ < int(rows_.size()) ? rows_[cur_].id : -1;
    std::stable_sort(hidden_.begin(), hidden_.end(), [](auto& a, auto& b) { return a.position < b.position; });
    std::vector<Row> all;
    all.reserve(rows_.size() + hidden_.size());
    std::size_t shown = 0;
    for (HiddenRow& h : hidden_) {
        while (int(all.size()) < h.position && shown < rows_.size()) all.push_back(std::move(rows_[shown++]));
        all.push_back(std::move(h.row));
    }
    while (shown < rows_.size()) all.push_back(std::move(rows_[shown++]));
    rows_ = std::move(all);
    hidden_.clear();
    const int at = current >= 0 ? rowById(current) : -1;
    cur_ = at >= 0 ? at : rows_.empty() ? -1 : 0;
}

void DataSet::refilter() {
    bof_ = cur_ <= 0;
    eof_ = rows_.empty();
    notifyDataSet();
    if (AfterScroll) AfterScroll(*this);
}

// ---- Editing ----------------------------------------------------------------------------

bool DataSet::CanModify() const { return !ReadOnly && (CachedUpdates || UpdateObject != nullptr); }

// On an empty dataset an edit becomes an insert. Calling it during an edit or insert does nothing,
// so what was typed so far is kept.
void DataSet::Edit() {
    checkActive();
    if (editing()) return;
    if (rows_.empty()) { Insert(); return; }
    if (!CanModify()) throw DataError(QString("%1: Cannot modify a read-only dataset").arg(Name));
    if (BeforeEdit) BeforeEdit(*this);
    // Into the buffer of the last edit, whose texts have room already, as each value is
    // first needed.
    editBuf_.resize(fields_.size());
    editHave_.assign(fields_.size(), 0);
    editLazy_ = true;
    modified_ = false;
    setState(DataSetState::Edit);
    if (AfterEdit) AfterEdit(*this);
}

void DataSet::Insert() {
    checkActive();
    CheckBrowseMode();
    beginInsert(cur_ < 0 ? 0 : cur_);
}

void DataSet::Append() {
    checkActive();
    CheckBrowseMode();
    FetchAll();   // the new row goes after the last one
    beginInsert(int(rows_.size()));
}

// An empty row goes into rows_ at once, so that position and row count are right during the
// insert, while the values stay in editBuf_ until Post. Cancel has to take this row out again.
void DataSet::beginInsert(int at) {
    if (!CanModify()) throw DataError(QString("%1: Cannot modify a read-only dataset").arg(Name));
    if (BeforeInsert) BeforeInsert(*this);
    if (BeforeScroll) BeforeScroll(*this);
    Row r;
    r.id = nextId_++;
    r.status = UpdateStatus::Inserted;
    r.packed = PackedRow(std::vector<Value>(fields_.size()));
    rows_.insert(rows_.begin() + at, std::move(r));
    cur_ = at;
    inserting_ = true;
    editBuf_.assign(fields_.size(), Value());
    editLazy_ = false;
    // Set before OnNewRecord, as the handler assigns default values and setFieldValue accepts them
    // only in an editing state. If the handler raises, the row is removed and the dataset is back
    // in Browse.
    state_ = DataSetState::Insert;
    try {
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        rows_.erase(rows_.begin() + at);
        cur_ = rows_.empty() ? -1 : std::min(at, int(rows_.size()) - 1);
        inserting_ = false;
        clearEditBuffer();
        state_ = DataSetState::Browse;
        throw;
    }
    // Defaults set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new row
    // the user never touched instead of posting it.
    modified_ = false;
    calc(editBuf_);
    bof_ = eof_ = false;
    notifyDataSet();
    notifyState();
    if (AfterInsert) AfterInsert(*this);
    if (AfterScroll) AfterScroll(*this);
}

// Asks the linked controls to hand over input they still hold, so it has to run before modified_
// is tested or the values are checked.
void DataSet::UpdateRecord() {
    checkEditing();
    notifyLinks([](DataLink& l) { l.updateData(); }, false);
    for (DataSource* s : std::vector<DataSource*>(sources_))
        if (s->OnUpdateData) s->OnUpdateData(*s);
}

void DataSet::Post() {
    checkActive();
    UpdateRecord();
    if (BeforePost) BeforePost(*this);
    checkEditing();   // a BeforePost handler may have cancelled
    // A missing value raises before anything is stored, so the row stays in edit and can be
    // completed. Calculated fields are exempt, as the user cannot fill them.
    for (const auto& f : fields_)
        if (f->Required && !f->Calculated() && editValue(f->Index()).isNull())
            throw DataError(QString("Field '%1' must have a value").arg(f->DisplayLabel));
    Row& r = rows_[cur_];
    const bool ins = inserting_;
    if (CachedUpdates) {
        // Only the first edit of a row read from the database saves an original. Later edits of
        // it, and edits of a row inserted in the cache, replace the packed values and leave
        // originals_ alone.
        if (!ins && r.status == UpdateStatus::Unmodified) {
            // A copy, beside the rows read: the row as read stays as the original.
            PackedRow edited = packEditBuffer(&arena_);
            originals_[r.id] = std::move(r.packed);
            r.status = UpdateStatus::Modified;
            r.packed = std::move(edited);
        } else if (ins || !patchEditBuffer(r.packed)) {   // an edited copy is the row's own
            r.packed = packEditBuffer();
        }
    } else {
        // Written at once; on failure the row stays in edit with what was typed.
        loadEditBuffer();
        applyRow(ins ? UpdateStatus::Inserted : UpdateStatus::Modified, editBuf_, ins ? RowValues() : r.current());
        endWrites();
        // The row is looked up again because rows_ may have grown during the write, and that would
        // leave the earlier reference dangling.
        Row& w = rows_[cur_];
        if (ins || !patchEditBuffer(w.packed)) w.packed = packEditBuffer();   // written: the row as read goes
        originals_.erase(w.id);
        w.status = UpdateStatus::Unmodified;
    }
    inserting_ = modified_ = false;
    state_ = DataSetState::Browse;
    notifyLinks([](DataLink& l) { l.recordChanged(nullptr); }, true);
    if (ins) notifyDataSet();
    notifyState();
    if (AfterPost) AfterPost(*this);
}

void DataSet::Cancel() {
    if (!editing()) return;
    if (BeforeCancel) BeforeCancel(*this);
    if (inserting_) {
        rows_.erase(rows_.begin() + cur_);
        // The row after the cancelled one has moved into its place. If there was none, one more is
        // fetched, and failing that the last row becomes current, or -1 when no row is left.
        if (cur_ >= int(rows_.size())) {
            ensureRow(cur_);
            cur_ = std::min(cur_, int(rows_.size()) - 1);
        }
        eof_ = rows_.empty();
        bof_ = rows_.empty();
    }
    const bool wasInsert = inserting_;
    clearEditBuffer();
    inserting_ = modified_ = false;
    state_ = DataSetState::Browse;
    if (wasInsert) notifyDataSet();
    else notifyLinks([](DataLink& l) { l.recordChanged(nullptr); }, true);
    notifyState();
    if (AfterCancel) AfterCancel(*this);
}

// Every move, search and filter change that could leave the row passes through here. If Post
// raises, the caller is stopped before it has moved anything, and the row stays in edit.
void DataSet::CheckBrowseMode() {
    if (!editing()) return;
    UpdateRecord();
    if (modified_) Post();
    else Cancel();
}

// A row still being inserted is just cancelled, and an open edit of the row is thrown away with
// it.
void DataSet::Delete() {
    checkActive();
    if (state_ == DataSetState::Insert) { Cancel(); return; }
    if (rows_.empty()) throw DataError(QString("%1: Cannot perform this operation on an empty dataset").arg(Name));
    if (!CanModify()) throw DataError(QString("%1: Cannot modify a read-only dataset").arg(Name));
    if (BeforeDelete) BeforeDelete(*this);
    if (BeforeScroll) BeforeScroll(*this);
    Row& r = rows_[cur_];
    if (CachedUpdates) {
        // A row inserted in the cache was never written, so it vanishes without trace. Any other
        // is kept in deleted_, with its index for CancelUpdates. An unmodified row hands its
        // values to originals_; a modified one already has its original there.
        if (r.status != UpdateStatus::Inserted) {
            DeletedRow d{std::move(r), cur_};
            if (d.row.status == UpdateStatus::Unmodified) originals_[d.row.id] = std::move(d.row.packed);
            d.row.status = UpdateStatus::Deleted;
            deleted_.push_back(std::move(d));
        }
    } else {
        // Written before the row is erased, so a failed delete leaves it in place.
        applyRow(UpdateStatus::Deleted, {}, r.current());
        endWrites();
    }
    rows_.erase(rows_.begin() + cur_);
    if (cur_ >= int(rows_.size())) {
        ensureRow(cur_);
        cur_ = int(rows_.size()) - 1 < cur_ ? int(rows_.size()) - 1 : cur_;
    }
    clearEditBuffer();
    modified_ = false;
    state_ = DataSetState::Browse;
    bof_ = cur_ <= 0;
    eof_ = rows_.empty();
    notifyDataSet();
    notifyState();
    if (AfterDelete) AfterDelete(*this);
    if (AfterScroll) AfterScroll(*this);
}

// The update object goes first if there is one and needs a database; otherwise the dataset's own
// writeRow is called, which raises here.
void DataSet::applyRow(UpdateStatus kind, const RowValues& newValues, const RowValues& oldValues) {
    if (UpdateObject) {
        Database* db = database();
        if (!db) throw DataError(QString("%1: No database to apply the update").arg(Name));
        UpdateObject->Apply(*this, kind, newValues, oldValues, *db);
        return;
    }
    writeRow(kind, newValues, oldValues);
}

void DataSet::writeRow(UpdateStatus, const RowValues&, const RowValues&) {
    throw DataError(QString("%1: Cannot modify a read-only dataset").arg(Name));
}

void DataSet::endWrites() {
    if (UpdateObject) UpdateObject->Release();
}

// ---- Cached updates ---------------------------------------------------------------------

bool DataSet::UpdatesPending() const {
    if (!deleted_.empty()) return true;
    for (const HiddenRow& h : hidden_)
        if (h.row.status != UpdateStatus::Unmodified) return true;
    // The row being inserted does not count until it is posted, though it already lies in rows_ as
    // Inserted.
    for (const Row& r : rows_)
        if (r.status != UpdateStatus::Unmodified && !(inserting_ && &r == &rows_[cur_])) return true;
    return false;
}

// Writes all cached changes or none: a failure rolls back to the savepoint and is raised again.
// The rows keep their statuses here, so the same changes can be applied again after a failure, and
// CommitUpdates is the step that settles them. Without a database there is no savepoint.
void DataSet::ApplyUpdates() {
    checkActive();
    if (!CachedUpdates) throw DataError(QString("%1: Cached updates not enabled").arg(Name));
    if (editing()) Post();
    if (!UpdatesPending()) return;
    Database* db = database();
    Connection* conn = db ? &db->connection() : nullptr;
    // Each row's statement lets the queries reading its table finish first; this dataset
    // finishes now so that its rows stay where they are while they are written.
    FetchAll();
    const std::string sp = "APPLY_UPDATES";
    if (conn) conn->savepoint(sp);
    try {
        // Deletes go first, so that a new row may take over the key of a deleted one. Rows hidden
        // by the filter are written too, at the end.
        for (const DeletedRow& d : deleted_) applyRow(UpdateStatus::Deleted, {}, originalValues(d.row));
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const Row& r = rows_[i];
            if (r.status == UpdateStatus::Modified) applyRow(UpdateStatus::Modified, r.current(), originalValues(r));
            else if (r.status == UpdateStatus::Inserted) applyRow(UpdateStatus::Inserted, r.current(), {});
        }
        for (const HiddenRow& h : hidden_) {
            if (h.row.status == UpdateStatus::Modified) applyRow(UpdateStatus::Modified, h.row.current(), originalValues(h.row));
            else if (h.row.status == UpdateStatus::Inserted) applyRow(UpdateStatus::Inserted, h.row.current(), {});
        }
    } catch (...) {
        endWrites();
        if (conn) {
            try {
                conn->rollbackToSavepoint(sp);
                conn->releaseSavepoint(sp);
            } catch (...) {
                // The failure itself is what the caller needs to see.
            }
        }
        throw;
    }
    endWrites();
    if (conn) conn->releaseSavepoint(sp);
}

RowValues DataSet::originalValues(const Row& r) const {
    if (r.status == UpdateStatus::Modified || r.status == UpdateStatus::Deleted)
        if (const auto it = originals_.find(r.id); it != originals_.end()) return RowValues(it->second);
    return r.current();
}

// The entry is removed along with its use, because originals_ should hold only rows that still
// have a change pending. Without an entry the result is an empty row.
PackedRow DataSet::takeOriginal(const Row& r) {
    const auto it = originals_.find(r.id);
    if (it == originals_.end()) return {};
    PackedRow p = std::move(it->second);
    originals_.erase(it);
    return p;
}

// Writes nothing: it declares the rows as they stand to be the database's. After it the originals
// are gone and CancelUpdates has nothing to bring back, so it belongs after a successful
// ApplyUpdates.
void DataSet::CommitUpdates() {
    const auto commit = [](Row& r) { r.status = UpdateStatus::Unmodified; };
    for (Row& r : rows_) commit(r);
    for (HiddenRow& h : hidden_) commit(h.row);
    deleted_.clear();
    originals_.clear();
}

// Inserted rows are dropped, modified ones get their original back and deleted ones return, each
// with its calculated fields computed again. The current position is kept by index and only
// limited to the rows there are.
void DataSet::CancelUpdates() {
    if (editing()) Cancel();
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (it->status == UpdateStatus::Inserted) { it = rows_.erase(it); continue; }
        if (it->status == UpdateStatus::Modified) {
            it->packed = takeOriginal(*it);
            it->status = UpdateStatus::Unmodified;
            recalc(*it);
        }
        ++it;
    }
    // Rows set aside by the filter stay aside, as they were read.
    for (auto it = hidden_.begin(); it != hidden_.end();) {
        if (it->row.status == UpdateStatus::Inserted) { it = hidden_.erase(it); continue; }
        if (it->row.status == UpdateStatus::Modified) {
            it->row.packed = takeOriginal(it->row);
            it->row.status = UpdateStatus::Unmodified;
            recalc(it->row);
        }
        ++it;
    }
    std::sort(deleted_.begin(), deleted_.end(), [](auto& a, auto& b) { return a.position < b.position; });
    for (DeletedRow& d : deleted_) {
        d.row.packed = takeOriginal(d.row);
        d.row.status = UpdateStatus::Unmodified;
        recalc(d.row);
        // Fewer rows may be left than at the time of the delete; the limit then puts the row at
        // the end.
        const int at = std::min(d.position, int(rows_.size()));
        rows_.insert(rows_.begin() + at, std::move(d.row));
    }
    deleted_.clear();
    cur_ = rows_.empty() ? -1 : std::clamp(cur_, 0, int(rows_.size()) - 1);
    eof_ = bof_ = rows_.empty();
    notifyDataSet();
}

// Undoes the cached change of the current row only. Deleted rows are out of its reach, as they are
// no longer in rows_; those come back through CancelUpdates.
void DataSet::RevertRecord() {
    if (editing()) Cancel();
    if (cur_ < 0) return;
    Row& r = rows_[cur_];
    if (r.status == UpdateStatus::Inserted) {
        rows_.erase(rows_.begin() + cur_);
        cur_ = rows_.empty() ? -1 : std::min(cur_, int(rows_.size()) - 1);
        notifyDataSet();
        return;
    }
    if (r.status == UpdateStatus::Modified) {
        r.packed = takeOriginal(r);
        r.status = UpdateStatus::Unmodified;
        recalc(r);
        notifyLinks([](DataLink& l) { l.recordChanged(nullptr); }, true);
    }
}

UpdateStatus DataSet::GetUpdateStatus() const {
    if (inserting_) return UpdateStatus::Inserted;
    if (cur_ < 0 || cur_ >= int(rows_.size())) return UpdateStatus::Unmodified;
    return rows_[cur_].status;
}

// ---- Notifications ----------------------------------------------------------------------

void DataSet::setState(DataSetState s) {
    if (state_ == s) return;
    state_ = s;
    notifyState();
}

void DataSet::notifyState() {
    // Without sources nobody needs telling, but a change made while the controls are disabled is
    // still noted for a source attached before they are enabled.
    if (sources_.empty()) {
        if (disableCount_ > 0) pendingNotify_ = true;
        return;
    }
    if (disableCount_ > 0) {
        pendingNotify_ = true;
        for (DataSource* s : std::vector<DataSource*>(sources_)) s->dispatch([](DataLink& l) { l.stateChanged(); }, true);
        return;
    }
    for (DataSource* s : std::vector<DataSource*>(sources_)) {
        s->dispatch([](DataLink& l) { l.stateChanged(); });
        s->fireStateChange();
    }
}

// While disabled, the links are called with the second argument set and the sources' own
// data-change event is held back; the mark makes EnableControls send a full refresh. The list is
// copied because a link may attach or detach a source during the call.
void DataSet::notifySources(const std::function<void(DataLink&)>& f, bool dataChange, Field* field) {
    if (disableCount_ > 0) {
        pendingNotify_ = true;
        for (DataSource* s : std::vector<DataSource*>(sources_)) s->dispatch(f, true);
        return;
    }
    for (DataSource* s : std::vector<DataSource*>(sources_)) {
        s->dispatch(f);
        if (dataChange) s->fireDataChange(field);
    }
}

void DataSet::notify(const std::function<void(DataLink&)>& f) { notifyLinks(f, false); }

void DataSet::addSource(DataSource* s) {
    // A source attached twice is kept once, so its links are not notified twice.
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void DataSet::removeSource(DataSource* s) { std::erase(sources_, s); }

}  // namespace platform::data
