#pragma once
// The engine's own preview: a maximised window around a ReportViewer, zoomed to show the
// whole page, with paging, zoom, save as PDF and print. Build it and call showModal()
// (which goes through PreviewHooks::showModal), or drive it directly.

#include "PageModel.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QToolButton;

namespace platform::report {

class ReportViewer;

class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(std::shared_ptr<const Document> doc, QWidget* parent = nullptr);

    ReportViewer* viewer() const { return viewer_; }
    QString statusText() const;
    int showModal();

    // Writes the pages to path; a name without the .pdf suffix receives it.
    bool saveAsPdf(const QString& path);

public slots:
    // Ask through PreviewHooks where to save or on which printer to print.
    bool saveAsPdf();
    bool print();

private:
    void zoomChosen(int index);

    std::shared_ptr<const Document> doc_;
    ReportViewer* viewer_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace platform::report
