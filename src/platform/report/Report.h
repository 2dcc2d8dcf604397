#pragma once
// A band report built in code over a dataset: title, page header, column header, groups,
// detail with sub-reports, summary and page footer. Generate() lays it out into
// device-independent pages; Print() sends them to the report's device.

#include "Band.h"
#include "Devices.h"

#include <QDateTime>
#include <QMarginsF>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace platform::report {

class Report {
public:
    Report();
    virtual ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString Title;
    PageFormat Page = PageFormat::a4();
    QMarginsF Margins{10, 10, 10, 10};   // mm
    bool PrintIfEmpty = true;           // an empty dataset still gives one page
    bool PageHeaderOnFirstPage = true;
    bool PageFooterOnLastPage = true;
    // Lays the report out twice so that handlers can read PageCount() while it prints;
    // page-count variables are right without it.
    bool TwoPass = false;

    void SetOrientation(Orientation o) { Page = PageFormat::a4(o); }
    Orientation GetOrientation() const { return Page.orientation(); }
    // The width the bands have between the margins.
    double BandWidth() const { return Page.sizeMm.width() - Margins.left() - Margins.right(); }

    // The master dataset: one detail band per record. Without one the detail prints once.
    void SetDataSet(platform::data::DataSet* ds) { data_ = ds; }
    platform::data::DataSet* GetDataSet() const { return data_; }

    Band& TitleBand() { return band(title_, BandKind::Title); }
    Band& PageHeader() { return band(pageHeader_, BandKind::PageHeader); }
    Band& ColumnHeader() { return band(columnHeader_, BandKind::ColumnHeader); }
    Band& Detail() { return band(detail_, BandKind::Detail); }
    Band& Summary() { return band(summary_, BandKind::Summary); }
    Band& PageFooter() { return band(pageFooter_, BandKind::PageFooter); }

    // Groups nest in the order they are added, the first outermost.
    Group& AddGroup(const QString& fieldName);
    Group& AddGroup(Group::Key key);
    const std::vector<std::unique_ptr<Group>>& Groups() const { return groups_; }
    SubReport& AddSubReport(platform::data::DataSet* data);
    const std::vector<std::unique_ptr<SubReport>>& SubReports() const { return subReports_; }

    // Runs once before the layout starts (reopen queries, fill labels).
    std::function<void(Report&)> BeforePrint;
    std::function<void(Report&)> AfterPrint;

    // The element of that name in any band; null when there is none.
    Element* FindElement(const QString& name) const;
    template <class E>
    E* Find(const QString& name) const { return dynamic_cast<E*>(FindElement(name)); }

    // While the layout runs: the page being filled and, with TwoPass or afterwards, the
    // number of pages.
    int PageNumber() const { return pageNumber_; }
    int PageCount() const { return pageCount_; }
    // The date and time printed by the date variables: now, unless fixed here.
    void SetPrintDateTime(const QDateTime& dt) { fixedPrinted_ = dt; }
    QDateTime PrintDateTime() const { return printed_; }

    Document Generate();

    // Devices
    enum class DeviceType { Screen, Printer, PdfFile };
    DeviceType Device = DeviceType::Screen;
    QString PrinterName;                 // empty: the default printer
    int Copies = 1;
    bool ShowPrintDialog = false;
    QString PdfFileName;

    // Generates and sends the pages to Device: a modal preview, the printer or the PDF
    // file. False when there was nothing to print or the print dialog was cancelled.
    bool Print(QWidget* parent = nullptr);
    bool ExportPdf(const QString& path);
    bool PrintTo(const PrintOptions& options);
    // Shows the pages in the preview window, modally through PreviewHooks::showModal;
    // an empty report shows nothing and returns QDialog::Rejected.
    int Preview(QWidget* parent = nullptr);

    // Every band in printing order, for tools that walk the report.
    std::vector<Band*> AllBands() const;

private:
    friend class LayoutEngine;
    Band& band(std::unique_ptr<Band>& slot, BandKind kind) {
        if (!slot) slot = std::make_unique<Band>(kind);
        return *slot;
    }

    platform::data::DataSet* data_ = nullptr;
    std::unique_ptr<Band> title_, pageHeader_, columnHeader_, detail_, summary_, pageFooter_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::vector<std::unique_ptr<SubReport>> subReports_;
    int pageNumber_ = 0;
    int pageCount_ = 0;
    QDateTime fixedPrinted_;
    QDateTime printed_;
};

}  // namespace platform::report
