#pragma once
// A listing of what a grid shows: a page header with the logo and the title, a column
// header with the columns' titles, one detail row per record and a page footer with the
// emission date and the page number. Columns go left to right as the grid has them; a
// column past the right margin turns the page to landscape once, and a column that still
// does not fit is left out.

#include "GridColumn.h"
#include "Report.h"

#include <vector>

namespace platform::report {

class ListingReport : public Report {
public:
    ListingReport();

    // Grid pixels to millimetres.
    static double px(double pixels) { return pixels * kMmPerInch / 96.0; }

    void SetTitle(const QString& title);
    Picture& Logo() { return *logo_; }
    Label& TitleLabel() { return *title_; }
    Label& SystemCaption() { return *caption_; }
    Label& EmissionLabel() { return *emissionLabel_; }
    SystemVariable& EmissionDate() { return *emission_; }
    Label& PageLabel() { return *pageLabel_; }
    SystemVariable& PageNumberVariable() { return *pageNumber_; }

    // Adds the columns over ds (hidden ones too when includeHidden), after whatever the
    // column header already holds. Without a dataset nothing is added.
    void Build(platform::data::DataSet* ds, const std::vector<GridColumn>& columns, bool includeHidden = false);
    // The columns that made it into the listing.
    const std::vector<GridColumn>& PlacedColumns() const { return placed_; }

    ReportFont ColumnFont;
    ReportFont TitleFont;

private:
    void turnLandscape();

    Picture* logo_ = nullptr;
    Label* title_ = nullptr;
    Label* caption_ = nullptr;
    Label* emissionLabel_ = nullptr;
    SystemVariable* emission_ = nullptr;
    Label* pageLabel_ = nullptr;
    SystemVariable* pageNumber_ = nullptr;
    std::vector<GridColumn> placed_;
};

}  // namespace platform::report
