#pragma once
// Text-mode printing for matrix printers: pages of N lines by M columns written at a line
// and a column, sent as the printer's own byte stream (control sequences of a printer
// model) or drawn into a PDF on the same grid.

#include "PageModel.h"
#include "RawPrintQueue.h"

#include <QByteArray>
#include <QFlags>
#include <QSizeF>
#include <QString>

#include <vector>

namespace platform::report {

enum class TextStyle : unsigned { Normal = 0, Bold = 1, Condensed = 2, Expanded = 4, Italic = 8, Underline = 16 };
Q_DECLARE_FLAGS(TextStyles, TextStyle)

// The control sequences of a printer family. A style without its own "off" sequence is
// ended by `reset` followed by the page's pitch again; condensed text without
// condensedOn switches to the condensed pitch and back.
struct TextPrinterModel {
    QString name;
    QByteArray init;
    QByteArray reset;                        // every style off
    QByteArray lineSpacing6, lineSpacing8;   // 1/6" and 1/8"
    QByteArray pageLength;                   // followed by one byte: the page length in lines; empty: not sent
    QByteArray pitch10, pitch12, pitch17, pitch20;
    QByteArray condensedOn, condensedOff;
    QByteArray boldOn, boldOff;
    QByteArray expandedOn, expandedOff;
    QByteArray italicOn, italicOff;
    QByteArray underlineOn, underlineOff;
    QByteArray formFeed;
    QByteArray lineEnd;

    // Epson ESC/P and the printers that follow it.
    static TextPrinterModel epson();
};

class TextPrinter {
public:
    TextPrinter();

    int Lines = 66;
    int Columns = 80;
    int LinesPerInch = 6;        // 6 or 8
    int CharsPerInch = 10;       // 10, 12, 17 or 20
    int TopMargin = 0;           // lines left blank above line 1
    int LeftMargin = 0;          // columns left blank before column 1
    bool Transliterate = true;
    // The paper the drawn grid goes on, its line 1 at the paper's top edge; empty: a page of
    // the grid's own size with a margin around it.
    QSizeF PaperMm;
    QString Title;
    TextPrinterModel Model = TextPrinterModel::epson();

    // Forgets every page; the document starts again with one empty page.
    void Clear();
    // Line and column start at 1. Text past the last column is cut off; a line outside
    // the page raises ReportError.
    void Write(int line, int column, const QString& text, TextStyles style = TextStyle::Normal);
    void NewPage();
    int PageCount() const { return int(pages_.size()); }
    int CurrentPage() const { return int(pages_.size()); }

    QByteArray RawBytes() const;
    void SaveRaw(const QString& path) const;
    // Sends the raw bytes to a print queue through lp.
    void SendToQueue(const QString& queue, int copies = 1, const QString& program = QStringLiteral("lp")) const;

    // The same grid drawn in a monospace font, one document page per printer page.
    Document ToDocument() const;
    bool SavePdf(const QString& path) const;

private:
    struct Piece {
        int line, column;
        QString text;
        TextStyles style;
        int order;
    };
    struct Run {
        int pad;          // spaces at the base pitch before the text
        double x;         // inches from the left edge of the form
        QByteArray bytes; // the encoded text
        QString text;     // the same, as drawn
        TextStyles style;
    };
    void checkSettings() const;
    QByteArray pitchSequence(int cpi) const;
    QByteArray styled(const QByteArray& text, TextStyles style) const;
    double basePitch() const;
    bool baseCondensed() const { return CharsPerInch == 17 || CharsPerInch == 20; }
    double pitchOf(TextStyles style) const;
    std::vector<std::vector<Run>> layoutPage(const std::vector<Piece>& page) const;

    std::vector<std::vector<Piece>> pages_;
    int order_ = 0;
};

}  // namespace platform::report

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::report::TextStyles)
