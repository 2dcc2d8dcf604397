/*
 * Turns report fonts into Qt fonts, collects a page's texts and gives A4 sizes.
 */
#include "PageModel.h"

namespace platform::report {

QFont ReportFont::toFont() const {
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

QStringList Page::texts() const {
    QStringList out;
    // Items of other kinds are skipped, so an index into the result is not an index into items.
    for (const auto& item : items)
        if (const auto* t = std::get_if<TextItem>(&item)) out << t->text();
    return out;
}

PageFormat PageFormat::a4(Orientation o) {
    return o == Orientation::Portrait ? PageFormat{{210, 297}} : PageFormat{{297, 210}};
}

}  // namespace platform::report
