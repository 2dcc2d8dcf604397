#pragma once
// Text measurement in millimetres at a fixed reference resolution, so that line breaks
// and stretched bands come out the same whatever device the pages go to. Needs a
// QGuiApplication; use from the GUI thread.

#include "PageModel.h"

namespace platform::report {

class TextMetrics {
public:
    static double width(const ReportFont& font, const QString& text);
    // Distance from one baseline to the next.
    static double lineHeight(const ReportFont& font);
    static double ascent(const ReportFont& font);
    // Breaks text into lines no wider than widthMm: at spaces where it can, inside a word
    // longer than a line where it must; line breaks in the text are kept.
    static QStringList wrap(const ReportFont& font, const QString& text, double widthMm);
    // The longest head of text that fits widthMm.
    static QString fit(const ReportFont& font, const QString& text, double widthMm);
};

}  // namespace platform::report
