#pragma once
// Paints the device-independent pages onto any QPainter: PDF writer, printer or image.

#include "PageModel.h"

class QPainter;

namespace platform::report {

// Paints page with its top-left corner at originPx, pxPerMm device pixels per millimetre.
void paintPage(QPainter& painter, const Page& page, double pxPerMm, QPointF originPx = {});

// The page as a white image at dpi dots per inch.
QImage renderPageImage(const Page& page, const PageFormat& format, double dpi);

}  // namespace platform::report
