#include "TextPrinter.h"

#include "Devices.h"
#include "ReportError.h"
#include "TextMetrics.h"
#include "Transliteration.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace platform::report {

namespace {
constexpr char ESC = 27;
// Built from a counted list because some sequences end in a zero byte, which would cut a C string
// short.
QByteArray esc(std::initializer_list<char> bytes) { return QByteArray(bytes.begin(), int(bytes.size())); }
// The condensed pitch of a 10 cpi printer is 17.14 characters per inch.
constexpr double kCondensed10 = 120.0 / 7.0;
}  // namespace

TextPrinterModel TextPrinterModel::epson() {
    TextPrinterModel m;
    m.name = QStringLiteral("Epson ESC/P");
    m.init = esc({ESC, '@'});
    m.lineSpacing6 = esc({ESC, '2'});
    m.lineSpacing8 = esc({ESC, '0'});
    m.pageLength = esc({ESC, 'C'});
    m.pitch10 = esc({ESC, 'P'});
    m.pitch12 = esc({ESC, 'M'});
    // Condensed print is selected on top of a base pitch: 10 cpi becomes 17.14 and, in the next
    // sequence, 12 cpi becomes 20.
    m.pitch17 = esc({ESC, 'P', 15});
    m.pitch20 = esc({ESC, 'M', 15});
    m.condensedOn = esc({15});      // SI
    m.condensedOff = esc({18});     // DC2
    m.boldOn = esc({ESC, 'E'});
    m.boldOff = esc({ESC, 'F'});
    m.expandedOn = esc({ESC, 'W', 1});
    m.expandedOff = esc({ESC, 'W', 0});
    m.italicOn = esc({ESC, '4'});
    m.italicOff = esc({ESC, '5'});
    m.underlineOn = esc({ESC, '-', 1});
    m.underlineOff = esc({ESC, '-', 0});
    // The leading 18 also ends condensed print, so a page whose own pitch is condensed needs its
    // pitch sent again after a reset.
    m.reset = esc({18, 20, ESC, 'F', ESC, '5', ESC, '-', 0, ESC, 'W', 0});
    m.formFeed = esc({12});
    m.lineEnd = esc({13, 10});
    return m;
}

TextPrinter::TextPrinter() { Clear(); }

void TextPrinter::Clear() {
    // One page exists from the start, so Write can rely on pages_.back().
    pages_.assign(1, {});
    order_ = 0;
}

void TextPrinter::NewPage() { pages_.emplace_back(); }

// The position is checked before the text, so even an empty text raises an error when its line or
// column is out of range.
void TextPrinter::Write(int line, int column, const QString& text, TextStyles style) {
    if (line < 1 || line > Lines)
        throw ReportError(QStringLiteral("Line %1 is outside the page of %2 lines").arg(line).arg(Lines));
    if (column < 1 || column > Columns)
        throw ReportError(QStringLiteral("Column %1 is outside the page of %2 columns").arg(column).arg(Columns));
    if (text.isEmpty()) return;
    pages_.back().push_back({line, column, text, style, order_++});
}

void TextPrinter::checkSettings() const {
    if (LinesPerInch != 6 && LinesPerInch != 8)
        throw ReportError(QStringLiteral("Unsupported line spacing: %1 lines per inch").arg(LinesPerInch));
    if (CharsPerInch != 10 && CharsPerInch != 12 && CharsPerInch != 17 && CharsPerInch != 20)
        throw ReportError(QStringLiteral("Unsupported pitch: %1 characters per inch").arg(CharsPerInch));
    if (Lines < 1 || Columns < 1 || TopMargin < 0 || LeftMargin < 0)
        throw ReportError(QStringLiteral("Tamanho de página inválido para a impressão."));
}

double TextPrinter::basePitch() const {
    switch (CharsPerInch) {
    case 12: return 12;
    case 17: return kCondensed10;
    case 20: return 20;
    default: return 10;
    }
}

// Must agree with the switches styled sends, or later pieces on the line land in the wrong place.
// On a 10 cpi page condensed gives 17.14, expanded 5 and both together 8.57; on a 17 or 20 cpi
// page condensed changes nothing.
double TextPrinter::pitchOf(TextStyles style) const {
    double p = basePitch();
    if ((style & TextStyle::Condensed) && !baseCondensed()) p = CharsPerInch == 12 ? 20 : kCondensed10;
    if (style & TextStyle::Expanded) p /= 2;
    return p;
}

// Every piece is placed by its physical position so that pitches can mix on a line: the
// head moves in spaces of the base pitch, and a condensed or expanded text advances by its
// own pitch. A piece that starts where an earlier one is still printing follows it.
std::vector<std::vector<TextPrinter::Run>> TextPrinter::layoutPage(const std::vector<Piece>& page) const {
    std::vector<std::vector<Run>> lines(Lines);
    std::vector<std::vector<const Piece*>> byLine(Lines);
    for (const Piece& p : page) byLine[p.line - 1].push_back(&p);
    const double base = basePitch();
    const double rightEdge = (LeftMargin + Columns) / base;
    for (int l = 0; l < Lines; ++l) {
        auto& pieces = byLine[l];
        // Pieces at the same column keep the order they were written in, so the later one is
        // printed after the earlier.
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const Piece* a, const Piece* b) { return a->column < b->column; });
        double head = 0;
        for (const Piece* p : pieces) {
            double target = (LeftMargin + p->column - 1) / base;
            // The gap is measured from where the head really is, so rounding errors do not add up
            // along the line. On a 10 cpi page, five condensed characters from column 1 end at
            // 0.292 inch; a piece at column 6 (0.5 inch) gets 2 spaces and starts at 0.492. A
            // negative gap, where the earlier text runs past the column, becomes 0.
            int pad = std::max(0, int(std::lround((target - head) * base)));
            head += pad / base;
            const double pitch = pitchOf(p->style);
            // Characters that fit before the right edge at this run's pitch. With 0.2 inch left,
            // that is 2 at 10 cpi, 3 condensed and 1 expanded. The small addition stops a rounding
            // error from turning an exact 2 into 1.
            int room = int(std::floor((rightEdge - head) * pitch + 1e-9));
            if (room <= 0) continue;
            // Encoded before cutting, because transliteration can lengthen the text and the room
            // counts printed characters.
            QByteArray bytes = printerBytes(p->text, Transliterate);
            if (bytes.size() > room) bytes.truncate(room);
            Run run;
            run.pad = pad;
            run.x = head;
            run.bytes = bytes;
            // Taken back from the bytes so that the drawn page shows the same replacements and
            // cuts as the printed one.
            run.text = QString::fromLatin1(bytes);
            run.style = p->style;
            lines[l].push_back(std::move(run));
            head += bytes.size() / pitch;
        }
    }
    return lines;
}

QByteArray TextPrinter::pitchSequence(int cpi) const {
    switch (cpi) {
    case 12: return Model.pitch12;
    case 17: return Model.pitch17;
    case 20: return Model.pitch20;
    default: return Model.pitch10;
    }
}

QByteArray TextPrinter::styled(const QByteArray& text, TextStyles style) const {
    const TextPrinterModel& m = Model;
    struct Switch {
        TextStyle style;
        QByteArray on, off;
    };
    std::vector<Switch> used;
    if (style & TextStyle::Bold) used.push_back({TextStyle::Bold, m.boldOn, m.boldOff});
    if (style & TextStyle::Italic) used.push_back({TextStyle::Italic, m.italicOn, m.italicOff});
    if (style & TextStyle::Underline) used.push_back({TextStyle::Underline, m.underlineOn, m.underlineOff});
    // The same condition as in pitchOf; change the two together.
    if ((style & TextStyle::Condensed) && !baseCondensed()) {
        if (!m.condensedOn.isEmpty()) used.push_back({TextStyle::Condensed, m.condensedOn, m.condensedOff});
        else used.push_back({TextStyle::Condensed, pitchSequence(CharsPerInch == 12 ? 20 : 17), pitchSequence(CharsPerInch)});
    }
    if (style & TextStyle::Expanded) used.push_back({TextStyle::Expanded, m.expandedOn, m.expandedOff});
    QByteArray out;
    for (const Switch& s : used) out += s.on;
    out += text;
    bool needReset = false;
    // Styles are closed in reverse order. Bold underlined text on the Epson model is ESC E, ESC -
    // 1, the text, ESC - 0, ESC F. A style with no off sequence leads to one reset after the
    // others are closed.
    for (auto it = used.rbegin(); it != used.rend(); ++it) {
        if (it->off.isEmpty()) needReset = true;
        else out += it->off;
    }
    if (needReset) out += m.reset + pitchSequence(CharsPerInch);
    return out;
}

QByteArray TextPrinter::RawBytes() const {
    checkSettings();
    const TextPrinterModel& m = Model;
    // The initialisation comes first because it would undo settings sent before it. The line
    // spacing precedes the page length, which the printer counts in lines of the current spacing.
    QByteArray out = m.init;
    out += LinesPerInch == 8 ? m.lineSpacing8 : m.lineSpacing6;
    const int formLines = TopMargin + Lines;
    // The length travels in one byte, with 127 as the highest value; for a longer form nothing is
    // sent and the printer keeps its own length. checkSettings ensures at least 1.
    if (!m.pageLength.isEmpty() && formLines <= 127) out += m.pageLength + char(formLines);
    out += pitchSequence(CharsPerInch);
    for (const auto& page : pages_) {
        const auto lines = layoutPage(page);
        // Lines after the last one with text are not sent; the form feed covers them. A page
        // without text is a form feed alone, without the top margin.
        int last = -1;
        for (int l = 0; l < Lines; ++l)
            if (!lines[l].empty()) last = l;
        if (last >= 0)
            for (int i = 0; i < TopMargin; ++i) out += m.lineEnd;
        for (int l = 0; l <= last; ++l) {
            for (const Run& r : lines[l]) {
                out += QByteArray(r.pad, ' ');
                out += styled(r.bytes, r.style);
            }
            out += m.lineEnd;
        }
        out += m.formFeed;
    }
    return out;
}

void TextPrinter::SaveRaw(const QString& path) const {
    // Built before the file is opened, so a settings error leaves an existing file untouched.
    const QByteArray bytes = RawBytes();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        throw ReportError(QStringLiteral("Não foi possível gravar %1: %2").arg(path, f.errorString()));
}

void TextPrinter::SendToQueue(const QString& queue, int copies, const QString& program) const {
    RawJob job;
    job.queue = queue;
    job.copies = copies;
    job.title = Title;
    job.program = program;
    sendRaw(RawBytes(), job);
}

Document TextPrinter::ToDocument() const {
    checkSettings();
    const bool paper = PaperMm.isValid() && !PaperMm.isEmpty();
    const double edge = paper ? 0 : 10;   // mm around the form
    const double base = basePitch();
    const double lineMm = kMmPerInch / LinesPerInch;
    Document doc;
    // Without a paper size the page grows with the grid but is at least 210 mm wide. At 10 cpi and
    // 6 lines per inch, 80 by 66 gives 223.2 by 299.4 mm, including 10 mm on each side.
    doc.title = Title;
    doc.format.sizeMm = paper ? PaperMm
                              : QSizeF(std::max(210.0, (LeftMargin + Columns) / base * kMmPerInch + 2 * edge),
                                       (TopMargin + Lines) * lineMm + 2 * edge);

    ReportFont font;
    font.family = QStringLiteral("DejaVu Sans Mono");
    font.pointSize = 100;
    const double emRatio = TextMetrics::width(font, QStringLiteral("M")) / ptToMm(100);   // advance per em
    // A size that fills the base cell, no taller than a line; other pitches stretch it.
    font.pointSize = std::min(72.0 / base / emRatio, mmToPt(lineMm) * 0.9);
    // If the advance were 0.6 em, a 10 cpi cell would call for 12 pt, but 0.9 of a line at 6 per
    // inch allows 10.8 pt. The natural advance is then 6.48 pt against a cell of 7.2, so normal
    // text is stretched by 1.11 and condensed text squeezed to 0.65.
    const double naturalAdvanceMm = ptToMm(font.pointSize) * emRatio;

    for (const auto& page : pages_) {
        Page out;
        const auto lines = layoutPage(page);
        for (int l = 0; l < Lines; ++l) {
            for (const Run& r : lines[l]) {
                const double advanceMm = kMmPerInch / pitchOf(r.style);
                TextItem t;
                t.font = font;
                t.font.bold = bool(r.style & TextStyle::Bold);
                t.font.italic = bool(r.style & TextStyle::Italic);
                t.font.underline = bool(r.style & TextStyle::Underline);
                t.rect = QRectF(edge + r.x * kMmPerInch, edge + (TopMargin + l) * lineMm,
                                r.bytes.size() * advanceMm, lineMm);
                t.lines = QStringList{r.text};
                t.lineHeight = lineMm;
                t.hScale = advanceMm / naturalAdvanceMm;
                out.items.emplace_back(std::move(t));
            }
        }
        doc.pages.push_back(std::move(out));
    }
    return doc;
}

bool TextPrinter::SavePdf(const QString& path) const { return writePdf(ToDocument(), path); }

}  // namespace platform::report
