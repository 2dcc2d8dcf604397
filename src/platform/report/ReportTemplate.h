#pragma once
// A report kept as data (stored in the database by the layouts users design): bands and
// their elements in a JSON text, and the two ways it prints. A graphic template becomes a
// band report laid out in millimetres; a text template is placed on the text printer's grid
// (element x and y are the column and line inside the band, widths count columns, band
// heights count lines), for the pre-printed forms of matrix printers.
//
// Fields name the pipeline (a dataset registered under a name) they read, so one template
// can read the note's header and its items; a pipeline the caller did not register, or a
// field it lacks, raises ReportError when the template is built.

#include "Report.h"
#include "TextPrinter.h"

#include <QByteArray>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace platform::data {
class DataSet;
}

namespace platform::report {

struct TemplateElement {
    // "rotulo" (a fixed text), "campo" (a field of a pipeline), "linha" (a horizontal or
    // vertical line along the geometry), "retangulo", "pagina" (the page number).
    QString kind;
    QRectF geometry;     // mm, or columns and lines
    QString text;
    QString pipeline;    // empty: the band's own pipeline
    QString field;
    QString format;      // display format of numbers and dates
    double fontSize = 9;
    bool bold = false;
    // "esquerda", "direita" or "centro".
    QString align;
    friend bool operator==(const TemplateElement&, const TemplateElement&) = default;
};

struct TemplateBand {
    // "cabecalho" (top of every page), "detalhe" (once per master record), "itens" (once per
    // row of its pipeline, after the master record), "sumario" (at the end), "rodape" (bottom
    // of every page).
    QString kind;
    double height = 0;
    QString pipeline;    // of the "itens" band
    std::vector<TemplateElement> elements;
    friend bool operator==(const TemplateBand&, const TemplateBand&) = default;
};

struct ReportTemplate {
    // The version of the JSON format toJson writes ("formato"); fromJson reads every version up
    // to it and refuses later ones. The format is described in docs/report-layer.md.
    static constexpr int kFormatVersion = 1;
    enum class Device { Report, Text };
    Device device = Device::Report;
    QString name;
    QString masterPipeline;
    // Graphic templates.
    QSizeF pageMm{210, 297};
    QMarginsF marginsMm{10, 10, 10, 10};
    // Text templates.
    int lines = 66, columns = 80, charsPerInch = 10, linesPerInch = 6;
    std::vector<TemplateBand> bands;

    // The one reader of stored layouts. Raises ReportError naming what is wrong in the text:
    // not JSON, a later version, an unknown band or element, a value of the wrong kind.
    static ReportTemplate fromJson(const QByteArray& json);
    QByteArray toJson() const;
    friend bool operator==(const ReportTemplate&, const ReportTemplate&) = default;
};

using Pipelines = std::map<QString, platform::data::DataSet*>;

// The graphic template as a band report over the pipelines; they must outlive the report.
std::unique_ptr<Report> buildReport(const ReportTemplate& t, const Pipelines& pipelines);
// The text template filled from the pipelines' current master row and every item row; the
// items go on further pages (headers and footers again) when the lines between run out.
void fillTextPrinter(const ReportTemplate& t, const Pipelines& pipelines, TextPrinter& printer);
// Either kind in the preview window (a text template drawn on its grid); the dialog's result.
int previewTemplate(const ReportTemplate& t, const Pipelines& pipelines, QWidget* parent = nullptr);

}  // namespace platform::report
