/*
 * Edits the list of lines and reports each edit through changed(), so several Add calls make the
 * owner react several times, while one SetText or SetLines does so once.
 */
#include "SqlStrings.h"

namespace platform::data {

void SqlStrings::SetText(const QString& text) {
    lines_ = text.split('\n');
    for (QString& l : lines_)
        if (l.endsWith('\r')) l.chop(1);
    // Splitting an empty text gives one empty line; clearing it makes Count() zero.
    if (text.isEmpty()) lines_.clear();
    changed();
}

void SqlStrings::SetLines(const QStringList& lines) {
    lines_ = lines;
    changed();
}

void SqlStrings::Add(const QString& line) {
    lines_ << line;
    changed();
}

void SqlStrings::Insert(int index, const QString& line) {
    lines_.insert(index, line);
    changed();
}

void SqlStrings::Delete(int index) {
    lines_.removeAt(index);
    changed();
}

void SqlStrings::Set(int index, const QString& line) {
    lines_[index] = line;
    changed();
}

void SqlStrings::Clear() {
    lines_.clear();
    changed();
}

}  // namespace platform::data
