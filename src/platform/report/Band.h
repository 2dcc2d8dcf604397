#pragma once
// Bands, the groups that break on a value and the sub-reports that follow a master record.

#include "Elements.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::report {

enum class BandKind {
    Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter,
    SubReportHeader, SubReportDetail, SubReportFooter
};

class Band {
public:
    explicit Band(BandKind kind) : kind_(kind) {}
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    BandKind Kind() const { return kind_; }
    double Height = 0;          // mm; stretching texts may make it taller
    bool Visible = true;
    // Runs each time the band is about to print, before its texts are read: handlers may
    // change elements, or set print to false to leave the band out this time.
    std::function<void(Band&, bool& print)> BeforePrint;

    template <class E>
    E& Add(const QRectF& geometry) {
        auto e = std::make_unique<E>();
        e->Geometry = geometry;
        E& ref = *e;
        adopt(std::move(e));
        return ref;
    }
    Label& AddLabel(const QRectF& geometry, const QString& text);
    DataText& AddDataText(const QRectF& geometry, const QString& fieldName);
    Memo& AddMemo(const QRectF& geometry, const QString& fieldName);
    SystemVariable& AddSystemVariable(const QRectF& geometry, SystemVariable::Kind kind);
    Aggregate& AddAggregate(const QRectF& geometry, Aggregate::Function func, const QString& fieldName);
    CalcText& AddCalcText(const QRectF& geometry, std::function<QString(const PrintContext&)> onGetText);
    Line& AddLine(QPointF from, QPointF to, double width = 0.2);
    Shape& AddShape(const QRectF& geometry);
    Picture& AddPicture(const QRectF& geometry);

    const std::vector<std::unique_ptr<Element>>& Elements() const { return elements_; }
    Element* FindElement(const QString& name) const;
    // Takes the element out of the band and destroys it.
    void Remove(Element* element);
    // The right edge of the rightmost element; 0 when the band is empty.
    double ContentRight() const;
    // A band without height and elements is not printed at all.
    bool IsEmpty() const { return Height <= 0 && elements_.empty(); }

private:
    void adopt(std::unique_ptr<Element> e);
    BandKind kind_;
    std::vector<std::unique_ptr<Element>> elements_;
};

// Records with the same key in a row form a group; a change of the key closes the group
// (its footer) and opens the next one (its header).
class Group {
public:
    using Key = std::function<platform::data::Value(platform::data::DataSet&)>;
    explicit Group(Key key) : key_(std::move(key)) {}
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    QString Name;
    Band Header{BandKind::GroupHeader};
    Band Footer{BandKind::GroupFooter};
    bool ReprintHeaderOnNewPage = false;
    bool StartNewPage = false;        // each group after the first begins on a new page
    // The header goes to the next page rather than sit alone at the foot of one.
    bool KeepWithFirstDetail = true;

    platform::data::Value key(platform::data::DataSet& ds) const { return key_(ds); }

private:
    Key key_;
};

// Bands over a second dataset printed after each master record: the detail query follows
// the master through its data source, or BeforePrint reopens it.
class SubReport {
public:
    explicit SubReport(platform::data::DataSet* data) : Data(data) {}
    SubReport(const SubReport&) = delete;
    SubReport& operator=(const SubReport&) = delete;

    QString Name;
    platform::data::DataSet* Data = nullptr;
    Band Header{BandKind::SubReportHeader};
    Band Detail{BandKind::SubReportDetail};
    Band Footer{BandKind::SubReportFooter};
    bool PrintIfEmpty = false;        // header and footer also for a master without detail rows
    std::function<void(SubReport&)> BeforePrint;
};

}  // namespace platform::report
