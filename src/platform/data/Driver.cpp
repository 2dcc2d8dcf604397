/*
 * Supplies the engine-independent defaults a driver inherits and the lookup of emulated server
 * routines. The defaults lean to caution: a statement that does not describe its tables counts as
 * one that may touch any of them. Routine names are folded to upper case when stored and again
 * when looked up, so entries_ holds one spelling of each. A call resolves by full name first, then
 * by a unique ending.
 */
#include "platform/data/Driver.h"

#include <algorithm>

namespace platform::data {

namespace {

// Changes only the bytes a to z, so the result does not depend on the locale and UTF-8 sequences
// pass through intact.
std::string upperAscii(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

}  // namespace

// Compares exactly, so both lists must use the engine's upper-case spelling.
bool TableAccess::readsAnyOf(const std::vector<std::string>& tables) const
{
    for (const std::string& t : tables)
        if (std::find(reads.begin(), reads.end(), t) != reads.end()) return true;
    return false;
}

void Statement::appendRow(PackedRow::Builder& row) const
{
    for (int i = 0, n = columnCount(); i < n; ++i) row.add(value(i));
}

const TableAccess& Statement::tables() const
{
    static const TableAccess unknown;
    return unknown;
}

const Value& RoutineCall::arg(std::size_t i) const
{
    // An argument left out reads as null, as an omitted parameter with no default would.
    static const Value null;
    return i < args.size() ? args[i] : null;
}

// Replacing keeps the entry's place. Adding may move the vector's storage, so a pointer from
// find() must not be held across add() or remove().
void Routines::add(const std::string& qualifiedName, Routine routine)
{
    std::string name = upperAscii(qualifiedName);
    for (Entry& e : entries_) {
        if (e.name == name) {
            e.routine = std::move(routine);
            return;
        }
    }
    entries_.push_back(Entry{std::move(name), std::move(routine)});
}

void Routines::remove(const std::string& qualifiedName)
{
    std::string name = upperAscii(qualifiedName);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.name == name; }),
                   entries_.end());
}

const Routine* Routines::find(std::string_view name) const
{
    const std::string key = upperAscii(name);
    for (const Entry& e : entries_)
        if (e.name == key) return &e.routine;
    // Without its schema the name must still designate a single routine.
    const Routine* found = nullptr;
    // "PKG.RUN" finds "A.PKG.RUN" but not "A.XPKG.RUN", since a '.' must stand just before the
    // match. The size test comes first to keep the subtraction from wrapping. If "B.PKG.RUN"
    // exists as well, the answer is null.
    for (const Entry& e : entries_) {
        if (e.name.size() > key.size() && e.name.compare(e.name.size() - key.size(), key.size(), key) == 0
            && e.name[e.name.size() - key.size() - 1] == '.') {
            if (found) return nullptr;
            found = &e.routine;
        }
    }
    return found;
}

std::vector<std::string> Routines::names() const
{
    std::vector<std::string> r;
    r.reserve(entries_.size());
    for (const Entry& e : entries_) r.push_back(e.name);
    return r;
}

void Connection::execute(const std::string& sql)
{
    auto st = prepare(sql);
    st->execute();
    st->reset();
}

}  // namespace platform::data
