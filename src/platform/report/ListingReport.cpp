/*
 * Lays out a tabular listing: the constructor places the fixed page header and footer, then Build
 * adds a title label and a data text for each column it keeps, both at the same x. Build reads the
 * band heights and ColumnFont as it goes, so changes to those belong before the call. When a
 * column overruns a portrait band, turnLandscape widens the page and realigns the fixed elements.
 */
#include "ListingReport.h"

namespace platform::report {

namespace {
// Tolerance in millimetres, so that rounding error does not reject a column ending exactly on the
// margin.
constexpr double kEps = 1e-6;
}

ListingReport::ListingReport() {
    PrintIfEmpty = false;
    ColumnFont.pointSize = 8;
    TitleFont.pointSize = 14;
    TitleFont.bold = true;
    const double w = BandWidth();

    Band& header = PageHeader();
    header.Height = 18;
    logo_ = &header.AddPicture({0, 0, 40, 15});
    logo_->Name = QStringLiteral("Logo");
    title_ = &header.AddLabel({0, 4, w, 8}, QStringLiteral("Título do Relatório"));
    title_->Name = QStringLiteral("TitleLabel");
    title_->Font = TitleFont;
    title_->Alignment = Qt::AlignRight | Qt::AlignVCenter;

    ColumnHeader().Height = 5;
    Detail().Height = 4.5;

    ReportFont small;
    small.pointSize = 7;
    Band& footer = PageFooter();
    footer.Height = 6;
    caption_ = &footer.AddLabel({0, 1, 70, 4}, QString());
    caption_->Name = QStringLiteral("SystemCaption");
    caption_->Font = small;
    emissionLabel_ = &footer.AddLabel({80, 1, 14, 4}, QStringLiteral("Emissão:"));
    emissionLabel_->Font = small;
    emission_ = &footer.AddSystemVariable({94, 1, 32, 4}, SystemVariable::Kind::PrintDateTime);
    emission_->Name = QStringLiteral("EmissionDate");
    emission_->Format = QStringLiteral("dd/mm/yyyy hh:nn");
    emission_->Font = small;
    pageLabel_ = &footer.AddLabel({w - 26, 1, 14, 4}, QStringLiteral("Página:"));
    pageLabel_->Font = small;
    pageLabel_->Alignment = Qt::AlignRight;
    pageNumber_ = &footer.AddSystemVariable({w - 11, 1, 11, 4}, SystemVariable::Kind::PageNumber);
    pageNumber_->Name = QStringLiteral("PageNumber");
    pageNumber_->Font = small;
}

void ListingReport::SetTitle(const QString& title) {
    Title = title;
    title_->Text = title;
}

// Moves the right-hand footer elements by the width gained: if the band grows from 190 to 277, the
// page number goes from x 179 to 266. The system caption keeps its place at the left.
void ListingReport::turnLandscape() {
    const double before = BandWidth();
    SetOrientation(Orientation::Landscape);
    const double shift = BandWidth() - before;
    for (Element* e : {static_cast<Element*>(emissionLabel_), static_cast<Element*>(emission_),
                       static_cast<Element*>(pageLabel_), static_cast<Element*>(pageNumber_)})
        e->Geometry.translate(shift, 0);
    title_->Geometry.setWidth(BandWidth());
}

void ListingReport::Build(platform::data::DataSet* ds, const std::vector<GridColumn>& columns, bool includeHidden) {
    SetDataSet(ds);
    if (!ds) return;
    Band& head = ColumnHeader();
    Band& detail = Detail();
    for (const GridColumn& c : columns) {
        if (!c.Visible && !includeHidden) continue;
        // The gap is 10 grid pixels, about 2.65 mm, measured from what the header already holds,
        // so a second Build continues to the right.
        const double left = head.Elements().empty() ? px(1) : head.ContentRight() + px(10);
        const double width = px(c.Width);
        Label& label = head.AddLabel({left, 0, width, head.Height}, c.Title);
        label.Font = ColumnFont;
        label.Font.bold = true;
        label.Alignment = (c.TitleAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        DataText& text = detail.AddDataText({left, 0, width, detail.Height}, c.FieldName);
        text.Font = ColumnFont;
        text.Alignment = (c.Alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        text.DisplayFormat = c.DisplayFormat;
        if (left + width > BandWidth() + kEps && GetOrientation() == Orientation::Portrait) turnLandscape();
        // Tested again because the turn may have made room. A column still too wide leaves both
        // bands, so the next one starts at the same left and, if narrower, may yet fit.
        if (left + width > BandWidth() + kEps) {
            head.Remove(&label);
            detail.Remove(&text);
            continue;
        }
        placed_.push_back(c);
    }
}

}  // namespace platform::report
