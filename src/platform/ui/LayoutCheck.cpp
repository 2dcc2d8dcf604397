#include "platform/ui/LayoutCheck.h"

#include "platform/ui/Control.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionToolButton>
#include <QHeaderView>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>

namespace platform::ui {

namespace {

QString path(const QWidget* w, const QWidget& root)
{
    QStringList names;
    for (const QWidget* p = w; p && p != &root; p = p->parentWidget())
        if (!p->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return names.join(QLatin1Char('/'));
}

// The widest line of text in w's font.
int advance(const QWidget* w, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

// Controls inside another control (a combo's or a spin box's own edit): their text counts,
// their place is the outer control's business.
bool isPart(const QWidget* w, const QWidget& root)
{
    const QWidget* p = w->parentWidget();
    return p && p != &root && (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p));
}

// Controls that are drawn by something else: a grid's cell editor, a tab bar's scroll buttons.
bool isInternal(const QWidget* w, const QWidget& root)
{
    if (w->objectName().startsWith(QLatin1String("qt_"))) return true;
    for (const QWidget* p = w->parentWidget(); p && p != &root; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QTabBar*>(p)) return true;
    return false;
}

bool isChecked(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// The text w shows and the width it needs for it; needed < 0 when there is nothing to measure.
struct Need {
    QString text;
    int needed = -1;
    int available = 0;
};

Need labelNeed(const QLabel* l)
{
    Need n;
    if (!l->pixmap().isNull() || l->text().isEmpty()) return n;
    const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    if (rich || l->wordWrap()) return n;
    n.text = l->buddy() ? stripAccel(l->text()) : l->text();
    int indent = l->indent();
    if (indent < 0) indent = l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    n.needed = advance(l, n.text) + 2 * l->margin() + 2 * l->frameWidth() + indent;
    n.available = l->width();
    return n;
}

Need buttonNeed(const QAbstractButton* b)
{
    Need n;
    n.text = stripAccel(b->text());
    if (n.text.isEmpty()) return n;
    const int text = advance(b, n.text);
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    QStyle* s = b->style();
    if (auto* t = qobject_cast<const QToolButton*>(b)) {
        QStyleOptionToolButton o;
        o.initFrom(t);
        o.toolButtonStyle = t->toolButtonStyle();
        o.features = QStyleOptionToolButton::None;
        const int content = t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon ? text + icon : std::max(text, icon);
        n.needed = s->sizeFromContents(QStyle::CT_ToolButton, &o, QSize(content, 0), t).width();
    } else if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
        n.needed = b->sizeHint().width();
    } else {
        // A push button's own size hint has a minimum width; only the text and its margins count.
        QStyleOptionButton o;
        o.initFrom(b);
        n.needed = text + icon + s->pixelMetric(QStyle::PM_ButtonMargin, &o, b) +
                   2 * s->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, b);
    }
    n.available = b->width();
    return n;
}

Need editNeed(const QLineEdit* e)
{
    Need n;
    n.text = e->displayText();
    if (n.text.isEmpty()) return n;
    QStyleOptionFrame o;
    o.initFrom(e);
    o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e);
    const QMargins m = e->textMargins();
    const int horizontalMargin = 2;   // QLineEdit's own, on either side
    n.needed = advance(e, n.text) + 1;   // and the cursor
    n.available = contents.width() - m.left() - m.right() - 2 * horizontalMargin;
    return n;
}

Need comboNeed(const QComboBox* c)
{
    Need n;
    if (c->isEditable()) return n;   // its edit is measured on its own
    n.text = c->currentText();
    if (n.text.isEmpty()) return n;
    QStyleOptionComboBox o;
    o.initFrom(c);
    o.editable = false;
    o.frame = c->hasFrame();
    n.needed = advance(c, n.text);
    n.available = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).width();
    return n;
}

Need need(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) return labelNeed(l);
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return buttonNeed(b);
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return editNeed(e);
    if (auto* c = qobject_cast<const QComboBox*>(w)) return comboNeed(c);
    return {};
}

// The first container, up to root, that cuts some of w off; null when w is shown whole.
const QWidget* cutBy(const QWidget* w, const QWidget& root)
{
    QRect r = w->rect();
    const QWidget* at = w;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        r.translate(at->pos());
        if (!p->rect().contains(r)) return p;
        if (p == &root || p->isWindow()) break;
        at = p;
    }
    return nullptr;
}

// A grid's titles and the cells of the rows it shows: the item view elides what does not fit.
void gridFaults(const QTableView* v, const QWidget& root, std::vector<LayoutFault>& faults)
{
    const QAbstractItemModel* m = v->model();
    if (!m) return;
    const QHeaderView* h = v->horizontalHeader();
    const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    const int first = std::max(0, v->rowAt(0));
    int last = v->rowAt(v->viewport()->height() - 1);
    if (last < 0) last = m->rowCount() - 1;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c)) continue;
        const int width = v->columnWidth(c);
        if (width <= 0) continue;
        const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (h->isVisible() && h->sectionSizeHint(c) > width)
            faults.push_back({path(v, root) + QStringLiteral(" title %1").arg(c), title,
                              QStringLiteral("needs %1 px, has %2").arg(h->sectionSizeHint(c)).arg(width)});
        for (int r = first; r <= last; ++r) {
            const QModelIndex i = m->index(r, c);
            const QString text = i.data(Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const QVariant font = i.data(Qt::FontRole);
            const QFontMetrics fm(font.isValid() ? font.value<QFont>() : v->font());
            const int needed = fm.horizontalAdvance(text) + margin;
            if (needed > width) {
                faults.push_back({path(v, root) + QStringLiteral(" row %1 column %2").arg(r).arg(c), text,
                                  QStringLiteral("needs %1 px, has %2").arg(needed).arg(width)});
                break;   // one row tells the column is too narrow
            }
        }
    }
}

}  // namespace

std::vector<LayoutFault> layoutFaults(const QWidget& root)
{
    std::vector<LayoutFault> faults;
    QList<QWidget*> controls;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        if (!isChecked(w) || w->window() != root.window() || !w->isVisibleTo(&root) || (root.isVisible() && !w->isVisible())) continue;
        if (!isPart(w, root) && isInternal(w, root)) continue;
        controls << w;
    }
    for (QWidget* w : controls) {
        const Need n = need(w);
        if (n.needed > n.available)
            faults.push_back({path(w, root), n.text,
                              QStringLiteral("needs %1 px, has %2").arg(n.needed).arg(n.available)});
        if (isPart(w, root)) continue;
        if (const QWidget* p = cutBy(w, root))
            faults.push_back({path(w, root), n.text, QStringLiteral("cut off by %1").arg(p == &root ? QStringLiteral("the form") : path(p, root))});
    }
    for (QTableView* v : root.findChildren<QTableView*>())
        if (v->window() == root.window() && v->isVisibleTo(&root) && !isInternal(v, root)) gridFaults(v, root, faults);
    // Controls of one container lying over each other (a caption running into the next one).
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i], *b = controls[j];
            if (a->parentWidget() != b->parentWidget() || isPart(a, root) || isPart(b, root)) continue;
            if (a->geometry().intersects(b->geometry()))
                faults.push_back({path(a, root), need(a).text, QStringLiteral("lies over %1").arg(path(b, root))});
        }
    return faults;
}

QString describe(const std::vector<LayoutFault>& faults)
{
    QStringList lines;
    for (const LayoutFault& f : faults)
        lines << QStringLiteral("%1 \"%2\": %3").arg(f.control, f.text, f.fault);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace platform::ui
