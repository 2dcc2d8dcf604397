#pragma once
// The SQL text of a query as a list of lines. Any change tells the owner, which closes
// the query and re-reads its parameters.

#include <QString>
#include <QStringList>

#include <functional>

namespace platform::data {

class SqlStrings {
public:
    std::function<void()> OnChange;

    int Count() const { return int(lines_.size()); }
    const QString& operator[](int i) const { return lines_.at(i); }
    const QStringList& Lines() const { return lines_; }
    QString Text() const { return lines_.join('\n'); }
    void SetText(const QString& text);
    void SetLines(const QStringList& lines);
    void Add(const QString& line);
    void Insert(int index, const QString& line);
    void Delete(int index);
    void Set(int index, const QString& line);
    void Clear();
    int IndexOf(const QString& line) const { return int(lines_.indexOf(line)); }
    SqlStrings& operator=(const QStringList& lines) { SetLines(lines); return *this; }
    // Changes with every edit, so that users can tell whether a text they prepared is stale.
    unsigned Version() const { return version_; }

private:
    void changed() {
        ++version_;
        if (OnChange) OnChange();
    }
    QStringList lines_;
    unsigned version_ = 0;
};

}  // namespace platform::data
