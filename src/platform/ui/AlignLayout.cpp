/*
 * Docks child widgets against the edges of their container and gives the remaining space to the
 * client widget. setAlign stores the alignment and size as properties of the widget and creates
 * the AlignLayout on its parent when there is none. The layout reads those properties back
 * whenever it measures or places its items. setAutoHeight adds an event filter that keeps a
 * container as high as its aligned children ask for.
 */
#include "platform/ui/AlignLayout.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace platform::ui {

namespace {

// A stored size of zero or more wins, and zero really means no extent; a negative or absent one
// falls back to the widget's size hint.
int alignedSize(const QWidget* w, bool vertical)
{
    const QVariant v = w->property("ui_alignSize");
    if (v.isValid() && v.toInt() >= 0)
        return v.toInt();
    return vertical ? w->sizeHint().height() : w->sizeHint().width();
}

}  // namespace

void setAlign(QWidget* w, Align a, int size)
{
    // The alignment takes effect through the parent's layout, so the widget needs its parent
    // before this call.
    if (!w || !w->parentWidget())
        return;
    w->setProperty("ui_align", int(a));
    w->setProperty("ui_alignSize", size);
    QWidget* parent = w->parentWidget();
    auto* layout = qobject_cast<AlignLayout*>(parent->layout());
    if (!layout) {
        if (parent->layout())
            return;   // the container arranges its children itself
        layout = new AlignLayout(parent);
    }
    // Out of the layout, the widget keeps its present geometry and is no longer moved.
    if (a == Align::None) {
        layout->removeWidget(w);
        return;
    }
    // A widget aligned a second time is not added twice; invalidate then makes the layout apply
    // its new side or size.
    if (layout->indexOf(w) < 0)
        layout->addWidget(w);
    layout->invalidate();
}

Align align(const QWidget* w)
{
    return w ? Align(w->property("ui_align").toInt()) : Align::None;
}

namespace {

// Changes the height only. The comparison with the current height avoids needless resizing, and a
// height of 0, as when no child is shown, leaves the container as it is.
void fitHeight(QWidget* c)
{
    if (!qobject_cast<AlignLayout*>(c->layout()))
        return;
    const int h = alignedHeight(c);
    if (h > 0 && h != c->height())
        c->resize(c->width(), h);
}

// A child shown or hidden asks its container for a new layout; the container then fits.
class AutoHeight : public QObject {
public:
    explicit AutoHeight(QWidget* c) : QObject(c), c_(c) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == c_ && (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show))
            fitHeight(c_);
        // The event is only observed: returning false lets the container handle it as usual.
        return false;
    }

private:
    QWidget* c_;
};

}  // namespace

int alignedHeight(const QWidget* container)
{
    const auto* layout = container ? qobject_cast<const AlignLayout*>(container->layout()) : nullptr;
    return layout ? layout->sizeHint().height() : 0;
}

void setAutoHeight(QWidget* container)
{
    // The property marks a container that already has its filter, so repeated calls do not install
    // another.
    if (!container || container->property("ui_autoHeight").toBool())
        return;
    container->setProperty("ui_autoHeight", true);
    container->installEventFilter(new AutoHeight(container));
    fitHeight(container);
}

AlignLayout::AlignLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

AlignLayout::~AlignLayout()
{
    // A layout owns its items but not the widgets in them, which stay with their parent.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void AlignLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* AlignLayout::itemAt(int index) const
{
    // QLayout walks the items until it gets null, so an index past the end must return null.
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AlignLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize AlignLayout::sizeHint() const
{
    int w = 0, h = 0;
    for (QLayoutItem* item : items_) {
        QWidget* c = item->widget();
        // isHidden is true only for a widget hidden explicitly, so children still count before
        // their container is first shown.
        if (!c || c->isHidden())
            continue;
        switch (platform::ui::align(c)) {
        case Align::Top:
        case Align::Bottom:
            // Heights of top and bottom widgets add up, as do those under default: a top of 30, a
            // bottom of 20 and a client hint of 100 ask for 150.
            h += alignedSize(c, true);
            w = std::max(w, c->sizeHint().width());
            break;
        case Align::Left:
        case Align::Right:
            w += alignedSize(c, false);
            h = std::max(h, c->sizeHint().height());
            break;
        default:
            w = std::max(w, c->sizeHint().width());
            h += c->sizeHint().height();
        }
    }
    return {w, h};
}

// Sets no lower limit on the container; setGeometry shrinks the children to what is left.
QSize AlignLayout::minimumSize() const { return {0, 0}; }

void AlignLayout::setGeometry(const QRect& r)
{
    QLayout::setGeometry(r);
    QRect rest = r;
    // The order of the form library: top, bottom, left, right, then client.
    for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
        // Widgets on the same side are placed in the order they were added, the first nearest the
        // edge. In an area 200 wide and 100 high, a top of 30, a bottom of 20 and a left of 50
        // leave the client 150 by 50 at (50, 30).
        for (QLayoutItem* item : items_) {
            QWidget* c = item->widget();
            if (!c || c->isHidden() || platform::ui::align(c) != pass)
                continue;
            switch (pass) {
            case Align::Top: {
                // Limited to the space left, so a widget that asks for too much does not push rest
                // below zero height.
                const int h = std::min(alignedSize(c, true), rest.height());
                c->setGeometry(rest.left(), rest.top(), rest.width(), h);
                rest.setTop(rest.top() + h);
                break;
            }
            case Align::Bottom: {
                const int h = std::min(alignedSize(c, true), rest.height());
                // QRect's bottom is the last row inside it, hence the + 1: with rest ending at row
                // 99 and h = 20 the widget starts at 80. The right side is computed the same way.
                c->setGeometry(rest.left(), rest.bottom() - h + 1, rest.width(), h);
                rest.setBottom(rest.bottom() - h);
                break;
            }
            case Align::Left: {
                const int w = std::min(alignedSize(c, false), rest.width());
                c->setGeometry(rest.left(), rest.top(), w, rest.height());
                rest.setLeft(rest.left() + w);
                break;
            }
            case Align::Right: {
                const int w = std::min(alignedSize(c, false), rest.width());
                c->setGeometry(rest.right() - w + 1, rest.top(), w, rest.height());
                rest.setRight(rest.right() - w);
                break;
            }
            // The client does not reduce rest, so several client widgets share the same rectangle
            // and lie on top of each other.
            case Align::Client: c->setGeometry(rest); break;
            case Align::None: break;
            }
        }
    }
}

}  // namespace platform::ui
