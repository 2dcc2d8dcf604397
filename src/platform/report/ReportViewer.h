#pragma once
// Shows one page of a laid-out document at a time, zoomed to the page width, the whole
// page or a percentage of its real size, with scroll bars over the page. Preview forms
// wrap it with their own buttons.

#include "PageModel.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <memory>

class QPrinter;

namespace platform::report {

class ReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { PageWidth, WholePage, Percentage };

    explicit ReportViewer(QWidget* parent = nullptr);

    void setDocument(std::shared_ptr<const Document> doc);
    const Document* document() const { return doc_.get(); }
    int pageCount() const { return doc_ ? doc_->pageCount() : 0; }
    // 1-based; 0 when there are no pages.
    int absolutePageNo() const { return pageCount() ? page_ + 1 : 0; }

    ZoomMode zoomMode() const { return mode_; }
    void setZoomMode(ZoomMode mode);
    // The zoom in effect, as a percentage of the real size.
    int zoomPercent() const;
    void setZoomPercent(int percent);   // switches to Percentage

    int deadSpace() const { return deadSpace_; }   // pixels around the page
    void setDeadSpace(int px);
    QString statusText() const { return status_; }

    // Prints the document: on the printer the hook lets the user choose, or on this one.
    bool print();
    bool print(QPrinter& printer);

public slots:
    void gotoPage(int pageNo);   // 1-based, clamped to the document
    void firstPage() { gotoPage(1); }
    void priorPage() { gotoPage(absolutePageNo() - 1); }
    void nextPage() { gotoPage(absolutePageNo() + 1); }
    void lastPage() { gotoPage(pageCount()); }

signals:
    void pageChanged(int pageNo);
    void statusChanged(const QString& text);
    void zoomChanged(int percent);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pxPerMm() const;
    double realPxPerMm() const;
    QSize pagePixels() const;
    void relayout();
    void setStatus(const QString& s);

    std::shared_ptr<const Document> doc_;
    int page_ = 0;
    ZoomMode mode_ = ZoomMode::PageWidth;
    int percent_ = 100;
    int deadSpace_ = 30;
    int lastZoom_ = -1;
    QString status_;
    QImage cache_;
    int cachePage_ = -1;
    double cacheScale_ = 0;
};

}  // namespace platform::report
