/*
 * Measures text as if on a 1200 dpi device and converts the result to millimetres. Every public
 * method first gets the font's entry from metricsFor, then reads its metrics or adds up character
 * widths through advance, and wrap and fit choose their cuts by those widths. Entries and
 * character widths are kept in static storage without a lock, so all calls must come from one
 * thread.
 */
#include "TextMetrics.h"

#include <QFontMetricsF>
#include <QHash>

#include <array>
#include <memory>

namespace platform::report {

namespace {

constexpr double kReferenceDpi = 1200;

struct Metrics {
    std::unique_ptr<QFontMetricsF> fm;
    double mmPerPx = 0;
    // Advances of the Latin-1 characters, in mm; negative until measured. Kerning is off,
    // so a Latin-1 text is as wide as the sum of its characters.
    std::array<double, 256> latin;
    Metrics() { latin.fill(-1); }
};

QImage& referenceDevice() {
    static QImage image = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        int dpm = int(kReferenceDpi / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return image;
}

// Underline is left out of the key, so underlined and plain text share one entry.
struct MetricsKey {
    QString family;
    double pointSize;
    bool bold;
    bool italic;
    friend bool operator==(const MetricsKey&, const MetricsKey&) = default;
};

size_t qHash(const MetricsKey& k, size_t seed = 0) { return qHashMulti(seed, k.family, k.pointSize, k.bold, k.italic); }

const Metrics& metricsFor(const ReportFont& font) {
    static QHash<MetricsKey, std::shared_ptr<Metrics>> cache;   // values stay where they are
    // The last font asked for is asked again most of the time.
    static MetricsKey lastKey;
    // Points at the Metrics object, not at the hash slot, so it stays valid when the table grows;
    // entries are not removed.
    static const Metrics* last = nullptr;
    if (last && lastKey.pointSize == font.pointSize && lastKey.bold == font.bold && lastKey.italic == font.italic &&
        lastKey.family == font.family)
        return *last;
    MetricsKey key{font.family, font.pointSize, font.bold, font.italic};
    auto it = cache.find(key);
    if (it == cache.end()) {
        auto m = std::make_shared<Metrics>();
        QImage& dev = referenceDevice();
        m->fm = std::make_unique<QFontMetricsF>(font.toFont(), &dev);
        m->mmPerPx = kMmPerInch / dev.logicalDpiY();
        it = cache.insert(key, m);
    }
    lastKey = std::move(key);
    last = it.value().get();
    return *last;
}

double advance(const Metrics& m, const QString& s) {
    double sum = 0;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // One character past Latin-1 discards the sum so far and has the font measure the whole
        // string.
        if (u >= 256) return m.fm->horizontalAdvance(s) * m.mmPerPx;
        double& a = const_cast<Metrics&>(m).latin[u];
        if (a < 0) a = m.fm->horizontalAdvance(c) * m.mmPerPx;
        sum += a;
    }
    return sum;
}

// Appends the pieces of a word too long for a line, each as long as fits.
void breakWord(const Metrics& m, QString word, double widthMm, QStringList& out) {
    while (!word.isEmpty()) {
        // Starting at one character makes every pass shorten the word, so the loop ends even when
        // a single character is wider than the line. At 2 mm a character and 5 mm of width,
        // "abcde" gives "ab", "cd", "e".
        int n = 1;
        while (n < word.size() && advance(m, word.left(n + 1)) <= widthMm) ++n;
        out << word.left(n);
        word.remove(0, n);
    }
}

}  // namespace

double TextMetrics::width(const ReportFont& font, const QString& text) {
    return advance(metricsFor(font), text);
}

double TextMetrics::lineHeight(const ReportFont& font) {
    const Metrics& m = metricsFor(font);
    return m.fm->lineSpacing() * m.mmPerPx;
}

double TextMetrics::ascent(const ReportFont& font) {
    const Metrics& m = metricsFor(font);
    return m.fm->ascent() * m.mmPerPx;
}

QStringList TextMetrics::wrap(const ReportFont& font, const QString& text, double widthMm) {
    const Metrics& m = metricsFor(font);
    QStringList out;
    QString normalized = text;
    // The pair goes first; otherwise "\r\n" would turn into two line breaks.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        // A paragraph that fits keeps its spacing, and an empty one gives an empty line. Only
        // longer ones are split into words, which reduces runs of spaces to one.
        if (advance(m, para) <= widthMm) {
            out << para;
            continue;
        }
        QString line;
        const QStringList words = para.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& word : words) {
            QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (advance(m, candidate) <= widthMm) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) out << line;
            line.clear();
            if (advance(m, word) <= widthMm) {
                line = word;
            } else {
                // At 2 mm a character and 10 mm of width, "ab cdefghij" puts out "ab", then
                // "cdefg", and carries "hij" on as the open line.
                breakWord(m, word, widthMm, out);
                line = out.takeLast();   // the tail may still take the next word
            }
        }
        out << line;
    }
    return out;
}

QString TextMetrics::fit(const ReportFont& font, const QString& text, double widthMm) {
    const Metrics& m = metricsFor(font);
    if (advance(m, text) <= widthMm) return text;
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        // The head of lo characters fits and heads longer than hi do not. Rounding mid up matters:
        // with lo 3 and hi 4, rounding down would test 3 again and never finish. When not even one
        // character fits, the result is empty, whereas wrap still places one.
        int mid = (lo + hi + 1) / 2;
        if (advance(m, text.left(mid)) <= widthMm) lo = mid;
        else hi = mid - 1;
    }
    return text.left(lo);
}

}  // namespace platform::report
