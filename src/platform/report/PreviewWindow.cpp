/*
 * Wraps a ReportViewer in a dialog with a button bar, a zoom list, a status line and keyboard
 * shortcuts. Paging, zooming and printing are passed on to the viewer, which reports back through
 * its statusChanged signal; saving hands the same shared document to writePdf. The constructor
 * builds and connects everything before it gives the viewer its document.
 */
#include "PreviewWindow.h"

#include "Devices.h"
#include "PreviewHooks.h"
#include "ReportViewer.h"

#include "platform/ui/Guard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform::report {

namespace {
// The parent owns the button and the layout only places it. The object name lets code find the
// button without relying on its visible text.
QToolButton* button(QWidget* parent, QLayout* into, const QString& name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    into->addWidget(b);
    return b;
}

// percent counts only when mode is Percentage; the two fitting modes leave it at 0.
struct ZoomChoice {
    const char* text;
    ReportViewer::ZoomMode mode;
    int percent;
};
// zoomChosen uses the combo box index as an index into this table, so both must keep the same
// order. The whole page stands first because a newly filled combo box shows its first item, and
// that is the mode the viewer starts in.
const ZoomChoice kZoomChoices[] = {
    {"Página inteira", ReportViewer::ZoomMode::WholePage, 0},
    {"Largura da página", ReportViewer::ZoomMode::PageWidth, 0},
    {"50%", ReportViewer::ZoomMode::Percentage, 50},
    {"75%", ReportViewer::ZoomMode::Percentage, 75},
    {"100%", ReportViewer::ZoomMode::Percentage, 100},
    {"150%", ReportViewer::ZoomMode::Percentage, 150},
    {"200%", ReportViewer::ZoomMode::Percentage, 200},
};
}  // namespace

PreviewWindow::PreviewWindow(std::shared_ptr<const Document> doc, QWidget* parent)
    : QDialog(parent), doc_(std::move(doc)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(doc_ && !doc_->title.isEmpty() ? doc_->title : QStringLiteral("Visualização"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);

    viewer_ = new ReportViewer(this);
    viewer_->setObjectName(QStringLiteral("viewer"));
    viewer_->setZoomMode(ReportViewer::ZoomMode::WholePage);

    connect(button(this, bar, QStringLiteral("first"), QStringLiteral("|<"), QStringLiteral("Primeira página")),
            &QToolButton::clicked, viewer_, &ReportViewer::firstPage);
    connect(button(this, bar, QStringLiteral("prior"), QStringLiteral("<"), QStringLiteral("Página anterior")),
            &QToolButton::clicked, viewer_, &ReportViewer::priorPage);
    connect(button(this, bar, QStringLiteral("next"), QStringLiteral(">"), QStringLiteral("Próxima página")),
            &QToolButton::clicked, viewer_, &ReportViewer::nextPage);
    connect(button(this, bar, QStringLiteral("last"), QStringLiteral(">|"), QStringLiteral("Última página")),
            &QToolButton::clicked, viewer_, &ReportViewer::lastPage);

    zoom_ = new QComboBox(this);
    zoom_->setObjectName(QStringLiteral("zoom"));
    zoom_->setToolTip(QStringLiteral("Zoom"));
    for (const ZoomChoice& z : kZoomChoices) zoom_->addItem(QString::fromUtf8(z.text));
    bar->addWidget(zoom_);
    // activated comes from the user's choice and not from changes made in code, so filling or
    // presetting the list does not touch the zoom.
    connect(zoom_, &QComboBox::activated, this, &PreviewWindow::zoomChosen);

    // Saving and printing can fail (a folder without rights, a printer gone): the error
    // goes through the one funnel, never into Qt's event loop.
    connect(button(this, bar, QStringLiteral("savePdf"), QStringLiteral("Salvar PDF"), QStringLiteral("Salvar como PDF")),
            &QToolButton::clicked, this, ui::guarded([this] { saveAsPdf(); }));
    connect(button(this, bar, QStringLiteral("print"), QStringLiteral("&Imprimir"), QStringLiteral("Imprimir o relatório")),
            &QToolButton::clicked, this, ui::guarded([this] { print(); }));
    connect(button(this, bar, QStringLiteral("close"), QStringLiteral("&Fechar"), QStringLiteral("Fechar a janela")),
            &QToolButton::clicked, this, &QDialog::reject);
    bar->addStretch();

    layout->addWidget(viewer_, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(status_);
    connect(viewer_, &ReportViewer::statusChanged, status_, &QLabel::setText);

    // The shortcuts belong to the window rather than to the viewer, so paging does not depend on
    // the viewer having the focus.
    auto keys = [this](QKeySequence k, auto slot) {
        connect(new QShortcut(k, this), &QShortcut::activated, viewer_, slot);
    };
    keys(QKeySequence(Qt::CTRL | Qt::Key_Home), &ReportViewer::firstPage);
    keys(QKeySequence(Qt::CTRL | Qt::Key_End), &ReportViewer::lastPage);
    keys(QKeySequence(Qt::Key_PageUp), &ReportViewer::priorPage);
    keys(QKeySequence(Qt::Key_PageDown), &ReportViewer::nextPage);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this), &QShortcut::activated, this,
            ui::guarded([this] { print(); }));

    resize(1024, 768);   // the size it returns to from maximised
    setWindowState(Qt::WindowMaximized);
    viewer_->setDocument(doc_);
    // Sets the line once directly, so the first text does not depend on setDocument sending a
    // signal.
    status_->setText(viewer_->statusText());
}

QString PreviewWindow::statusText() const { return status_->text(); }

int PreviewWindow::showModal() { return PreviewHooks::showModal(*this); }

// An index outside the table, such as the -1 of an empty selection, leaves the zoom as it was.
void PreviewWindow::zoomChosen(int index) {
    if (index < 0 || index >= int(std::size(kZoomChoices))) return;
    const ZoomChoice& z = kZoomChoices[index];
    if (z.mode == ReportViewer::ZoomMode::Percentage) viewer_->setZoomPercent(z.percent);
    else viewer_->setZoomMode(z.mode);
}

// An empty path, which is how a cancelled choice arrives, or a missing document returns false
// before anything is written. The suffix test ignores case: "vendas.PDF" stays as it is, while
// "vendas.txt" becomes "vendas.txt.pdf".
bool PreviewWindow::saveAsPdf(const QString& path) {
    if (path.isEmpty() || !doc_) return false;
    QString target = path;
    if (!target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) target += QLatin1String(".pdf");
    return writePdf(*doc_, target);
}

// Suggests relatorio.pdf when there is no title, then leaves cancelling and the suffix to the
// overload that takes a path.
bool PreviewWindow::saveAsPdf() {
    const QString suggested = (doc_ && !doc_->title.isEmpty() ? doc_->title : QStringLiteral("relatorio")) +
                              QStringLiteral(".pdf");
    return saveAsPdf(PreviewHooks::choosePdfFile(this, suggested));
}

bool PreviewWindow::print() { return viewer_->print(); }

}  // namespace platform::report
