/*
 * Shows one page of a finished Document at a time, scaled and scrollable, and sends the document
 * to a printer. Changes of document, page, zoom or size go through relayout, which derives the
 * scroll ranges from pxPerMm, the single source of the scale. Painting uses that same scale and
 * keeps the rendered page as an image until page or scale changes. Status, page and zoom are
 * reported to the surroundings by signals.
 */
#include "ReportViewer.h"

#include "Devices.h"
#include "PageRenderer.h"
#include "PreviewHooks.h"

#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <cmath>

namespace platform::report {

ReportViewer::ReportViewer(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);   // page width must not change with it
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    setStatus(QString());
}

void ReportViewer::setDocument(std::shared_ptr<const Document> doc) {
    doc_ = std::move(doc);
    page_ = 0;
    // The new document also starts at page index 0, perhaps at the same scale, so without this
    // paintEvent would take the old document's image for the current one.
    cachePage_ = -1;
    relayout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    setStatus(pageCount() ? QStringLiteral("Página %1 de %2").arg(absolutePageNo()).arg(pageCount())
                          : QStringLiteral("Nenhuma página"));
    emit pageChanged(absolutePageNo());
}

// Takes a page number counted from 1 and limits it to the document: of 5 pages, 0 goes to the
// first and 9 to the last. Asking for the page already shown emits nothing.
void ReportViewer::gotoPage(int pageNo) {
    if (!pageCount()) return;
    const int target = std::clamp(pageNo, 1, pageCount()) - 1;
    if (target == page_) return;
    page_ = target;
    relayout();
    viewport()->update();
    setStatus(QStringLiteral("Página %1 de %2").arg(absolutePageNo()).arg(pageCount()));
    emit pageChanged(absolutePageNo());
}

void ReportViewer::setZoomMode(ZoomMode mode) {
    mode_ = mode;
    relayout();
    viewport()->update();
}

void ReportViewer::setZoomPercent(int percent) {
    // Stored before the mode changes, because setZoomMode lays out at once with this value.
    percent_ = std::clamp(percent, 1, 1000);
    setZoomMode(ZoomMode::Percentage);
}

void ReportViewer::setDeadSpace(int px) {
    deadSpace_ = std::max(0, px);
    relayout();
    viewport()->update();
}

double ReportViewer::realPxPerMm() const { return logicalDpiX() / kMmPerInch; }

// Pixels per millimetre for the current mode. A viewport 860 x 614 with a dead space of 10 and an
// A4 page gives 840 / 210 = 4 by width and 594 / 297 = 2 by height; the whole page takes the
// smaller. The lower bound of 1 pixel keeps the scale positive in a tiny window.
double ReportViewer::pxPerMm() const {
    const QSizeF page = doc_ ? doc_->format.sizeMm : QSizeF(210, 297);
    const QSize vp = viewport()->size();
    const double byWidth = std::max(1, vp.width() - 2 * deadSpace_) / page.width();
    switch (mode_) {
    case ZoomMode::PageWidth: return byWidth;
    case ZoomMode::WholePage:
        return std::min(byWidth, std::max(1, vp.height() - 2 * deadSpace_) / page.height());
    case ZoomMode::Percentage: break;
    }
    return realPxPerMm() * percent_ / 100.0;
}

int ReportViewer::zoomPercent() const { return int(std::lround(pxPerMm() / realPxPerMm() * 100)); }

QSize ReportViewer::pagePixels() const {
    const QSizeF page = doc_ ? doc_->format.sizeMm : QSizeF();
    const double s = pxPerMm();
    return QSize(int(std::lround(page.width() * s)), int(std::lround(page.height() * s)));
}

void ReportViewer::relayout() {
    const QSize page = pagePixels();
    const QSize vp = viewport()->size();
    const int w = page.width() + 2 * deadSpace_;
    const int h = page.height() + 2 * deadSpace_;
    horizontalScrollBar()->setRange(0, std::max(0, w - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, h - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    verticalScrollBar()->setSingleStep(20);
    const int zoom = zoomPercent();
    // Listeners hear only of changes in the rounded percentage, which in the fitting modes can
    // also come from resizing the window.
    if (zoom != lastZoom_) {
        lastZoom_ = zoom;
        emit zoomChanged(zoom);
    }
}

void ReportViewer::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    relayout();
}

// The offset is not needed: paintEvent places the page from the scroll bar values.
void ReportViewer::scrollContentsBy(int, int) { viewport()->update(); }

void ReportViewer::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    if (!pageCount()) return;
    const double s = pxPerMm();
    // Scrolling repaints from the stored image; the page is rendered again only for another page
    // or scale. The renderer takes dots per inch, so 4 pixels per millimetre become 101.6.
    if (cachePage_ != page_ || cacheScale_ != s) {
        cache_ = renderPageImage(doc_->pages[page_], doc_->format, s * kMmPerInch);
        cachePage_ = page_;
        cacheScale_ = s;
    }
    const QSize vp = viewport()->size();
    const int contentWidth = cache_.width() + 2 * deadSpace_;
    int x = deadSpace_ - horizontalScrollBar()->value();
    // A page narrower than the viewport is centred; vertically it stays at the top, below the dead
    // space.
    if (contentWidth < vp.width()) x = (vp.width() - cache_.width()) / 2;
    const int y = deadSpace_ - verticalScrollBar()->value();
    p.fillRect(QRect(x + 3, y + 3, cache_.width(), cache_.height()), QColor(0, 0, 0, 60));
    p.drawImage(x, y, cache_);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(QRect(x - 1, y - 1, cache_.width() + 1, cache_.height() + 1));
}

void ReportViewer::setStatus(const QString& s) {
    if (s == status_) return;
    status_ = s;
    emit statusChanged(s);
}

bool ReportViewer::print() {
    if (!pageCount()) return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!PreviewHooks::choosePrinter(printer, this)) return false;
    return print(printer);
}

bool ReportViewer::print(QPrinter& printer) {
    if (!doc_) return false;
    const QString before = status_;
    setStatus(QStringLiteral("Imprimindo..."));
    // The destructor puts the former status back after printDocument returns, and also if it
    // throws.
    struct Back {
        ReportViewer* v;
        QString s;
        ~Back() { v->setStatus(s); }
    } back{this, before};
    return printDocument(*doc_, printer);
}

}  // namespace platform::report
