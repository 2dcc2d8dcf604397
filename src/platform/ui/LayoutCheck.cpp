#include "platform/ui/LayoutCheck.h"

#include "platform/ui/Control.h"

#include "platform/ui/CellPainting.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QStyleOptionGroupBox>
#include <QTextEdit>
#include <QTreeView>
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
#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>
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

bool isRich(const QLabel* l)
{
    return l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

// The room inside a label's frame, margin and indent.
QRect labelRoom(const QLabel* l)
{
    int indent = l->indent();
    if (indent < 0) indent = l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    if (l->alignment() & Qt::AlignRight) r.setRight(r.right() - indent);
    else if (!(l->alignment() & Qt::AlignHCenter)) r.setLeft(r.left() + indent);
    return r;
}

// A rich text laid out as the label lays it out: at its width when it wraps.
QSizeF richSize(const QLabel* l, int width)
{
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(l->font());
    doc.setHtml(l->text());
    if (l->wordWrap()) doc.setTextWidth(width);
    return {doc.idealWidth(), doc.size().height()};
}

Need labelNeed(const QLabel* l)
{
    Need n;
    if (!l->pixmap().isNull() || l->text().isEmpty()) return n;
    const QRect room = labelRoom(l);
    if (isRich(l)) {
        QTextDocument plain;
        plain.setHtml(l->text());
        n.text = plain.toPlainText();
        n.needed = int(std::ceil(richSize(l, room.width()).width()));
        n.available = room.width();
        return n;
    }
    n.text = l->buddy() ? stripAccel(l->text()) : l->text();
    if (l->wordWrap()) {
        // Wrapped text needs the width of its longest word only.
        int widest = 0;
        for (const QString& word : n.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(word));
        n.needed = widest;
        n.available = room.width();
        return n;
    }
    n.needed = advance(l, n.text);
    n.available = room.width();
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

// The widest of the texts a combo box can show: the current one and every one of its list.
Need comboNeed(const QComboBox* c)
{
    Need n;
    QStyleOptionComboBox o;
    o.initFrom(c);
    o.editable = c->isEditable();
    o.frame = c->hasFrame();
    n.needed = -1;
    // A lookup's list is the data's, and only its current row is shown in the field.
    QStringList texts{c->currentText()};
    if (!c->inherits("platform::ui::DBLookupComboBox"))
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    for (const QString& t : texts) {
        if (t.isEmpty()) continue;
        const int a = advance(c, t);
        if (a > n.needed) {
            n.needed = a;
            n.text = t;
        }
    }
    if (n.needed < 0) return n;
    n.available = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).width();
    if (c->isEditable()) n.available -= 4 + 1;   // the edit's own margins and the cursor
    return n;
}

// A group box's title: it must lie inside the box.
Need groupNeed(const QGroupBox* g)
{
    Need n;
    n.text = stripAccel(g->title());
    if (n.text.isEmpty()) return n;
    QStyleOptionGroupBox o;
    o.initFrom(g);
    o.text = n.text;
    o.textAlignment = g->alignment();
    o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable()) o.subControls |= QStyle::SC_GroupBoxCheckBox;
    o.lineWidth = 1;
    // Where the style puts the title, which it does not clip to the box.
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
    n.needed = label.right() + 1 + std::max(0, -label.left());
    n.available = g->width();
    return n;
}

Need need(const QWidget* w)
{
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return groupNeed(g);
    if (auto* l = qobject_cast<const QLabel*>(w)) return labelNeed(l);
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return buttonNeed(b);
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return editNeed(e);
    if (auto* c = qobject_cast<const QComboBox*>(w)) return comboNeed(c);
    return {};
}

// The height a control's text needs against the height it has; needed < 0 when nothing shows.
Need heightNeed(const QWidget* w)
{
    Need n;
    const int line = w->fontMetrics().height();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (!l->pixmap().isNull() || l->text().isEmpty()) return n;
        const QRect room = labelRoom(l);
        n.text = l->text();
        if (isRich(l)) n.needed = int(std::ceil(richSize(l, room.width()).height()));
        else if (l->wordWrap())
            n.needed = l->fontMetrics()
                           .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | int(l->alignment()), stripAccel(l->text()))
                           .height();
        else if (!l->text().contains(QLatin1Char('\n')))
            n.needed = l->fontMetrics().tightBoundingRect(stripAccel(l->text())).height();   // the ink of its one line
        else n.needed = line * int(l->text().count(QLatin1Char('\n')) + 1);
        n.available = room.height();
        // A label drawn a pixel or two shorter than its lines still shows every glyph.
        if (!isRich(l)) n.available += 2;
        return n;
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        if (e->displayText().isEmpty()) return n;
        QStyleOptionFrame o;
        o.initFrom(e);
        o.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
        n.text = e->displayText();
        n.needed = line;
        n.available = e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).height() - e->textMargins().top()
                      - e->textMargins().bottom() + 2;
        return n;
    }
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        if (c->isEditable() || c->currentText().isEmpty()) return n;
        QStyleOptionComboBox o;
        o.initFrom(c);
        o.frame = c->hasFrame();
        n.text = c->currentText();
        n.needed = line;
        n.available = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c).height() + 2;
        return n;
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        n.text = stripAccel(b->text());
        if (n.text.isEmpty()) return n;
        n.needed = line * int(n.text.count(QLatin1Char('\n')) + 1);
        n.available = b->height();
        if (!qobject_cast<const QCheckBox*>(b) && !qobject_cast<const QRadioButton*>(b)) n.available -= 2;   // the frame
        else n.available += 2;
        return n;
    }
    return n;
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
// A data grid's cells are measured as its drawing hook leaves them (text and weight); a
// check-box column needs room for its box.
void gridFaults(const QTableView* v, const QWidget& root, std::vector<LayoutFault>& faults)
{
    const QAbstractItemModel* m = v->model();
    if (!m) return;
    const auto* grid = qobject_cast<const DataGridView*>(v);
    const QHeaderView* h = v->horizontalHeader();
    const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    const int first = std::max(0, v->rowAt(0));
    int last = v->rowAt(v->viewport()->height() - 1);
    if (last < 0) last = m->rowCount() - 1;
    const QString at = path(v, root);
    for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c)) continue;
        const int width = v->columnWidth(c);
        if (width <= 0) continue;
        const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (h->isVisible() && h->sectionSizeHint(c) > width)
            faults.push_back({at + QStringLiteral(" title %1").arg(c), title,
                              QStringLiteral("needs %1 px, has %2").arg(h->sectionSizeHint(c)).arg(width)});
        if (grid && c < grid->VisibleColumnCount() && !grid->VisibleColumn(c).CheckedValue.isEmpty()) {
            const int box = v->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, v) + 2;
            if (box > width)
                faults.push_back({at + QStringLiteral(" column %1").arg(c), title,
                                  QStringLiteral("its check box needs %1 px, has %2").arg(box).arg(width)});
            continue;
        }
        for (int r = first; r <= last; ++r) {
            const QModelIndex i = m->index(r, c);
            QString text = i.data(Qt::DisplayRole).toString();
            const QVariant font = i.data(Qt::FontRole);
            QFont f = font.isValid() ? font.value<QFont>() : v->font();
            if (grid) {
                const CellPaint cp = paintedCell(*grid, i);
                text = cp.Text;
                f.setBold(cp.Bold);
            }
            if (text.isEmpty()) continue;
            const int needed = QFontMetrics(f).horizontalAdvance(text) + margin;
            if (needed > width) {
                faults.push_back({at + QStringLiteral(" row %1 column %2").arg(r).arg(c), text,
                                  QStringLiteral("needs %1 px, has %2").arg(needed).arg(width)});
                break;   // one row tells the column is too narrow
            }
        }
    }
}

// A tree's (or list view's) column titles and the texts of the items it shows.
void treeFaults(const QTreeView* v, const QWidget& root, std::vector<LayoutFault>& faults)
{
    const QAbstractItemModel* m = v->model();
    if (!m) return;
    const QHeaderView* h = v->header();
    const QString at = path(v, root);
    const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c) || h->isSectionHidden(c)) continue;
        const int width = v->columnWidth(c);
        if (width <= 0) continue;
        // The last column stretches to the view's edge: what is past it is scrolled to.
        const bool stretched = h->stretchLastSection() && h->logicalIndex(h->count() - 1) == c;
        const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (!h->isHidden() && !title.isEmpty()) {
            const int needed = h->fontMetrics().horizontalAdvance(title) + 2 * margin + 4;
            if (needed > width)
                faults.push_back({at + QStringLiteral(" title %1").arg(c), title,
                                  QStringLiteral("needs %1 px, has %2").arg(needed).arg(width)});
        }
        if (stretched) continue;
        // The items the view shows, to the depth it has them open.
        std::vector<std::pair<QModelIndex, int>> open{{QModelIndex(), 0}};
        while (!open.empty()) {
            auto [parent, depth] = open.back();
            open.pop_back();
            for (int r = 0; r < m->rowCount(parent); ++r) {
                const QModelIndex i = m->index(r, c, parent);
                const QModelIndex first = m->index(r, 0, parent);
                if (v->isRowHidden(r, parent)) continue;
                if (m->hasChildren(first) && v->isExpanded(first)) open.push_back({first, depth + 1});
                const QString text = i.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                const QVariant font = i.data(Qt::FontRole);
                const QFontMetrics fm(font.isValid() ? font.value<QFont>() : v->font());
                int needed = fm.horizontalAdvance(text) + margin;
                if (!i.data(Qt::DecorationRole).isNull()) needed += v->iconSize().isValid() ? v->iconSize().width() + 4 : 20;
                if (i.data(Qt::CheckStateRole).isValid()) needed += v->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
                if (c == 0) needed += v->indentation() * (depth + (v->rootIsDecorated() ? 1 : 0));
                if (needed > width) {
                    faults.push_back({at + QStringLiteral(" item %1 column %2").arg(r).arg(c), text,
                                      QStringLiteral("needs %1 px, has %2").arg(needed).arg(width)});
                    open.clear();
                    break;
                }
            }
        }
    }
}

// The tabs a tab bar shows: each needs its place on the bar, wide enough for its caption (a
// tab squeezed or elided, or one shown that was given no place and leaves a blank gap).
void tabFaults(const QTabBar* bar, const QWidget& root, std::vector<LayoutFault>& faults)
{
    const QString at = path(bar, root);
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        const QString text = stripAccel(bar->tabText(i));
        if (text.isEmpty()) continue;
        const int needed = advance(bar, text);
        const int width = bar->tabRect(i).width();
        if (needed > width)
            faults.push_back({at + QStringLiteral(" tab %1").arg(i), text, QStringLiteral("needs %1 px, has %2").arg(needed).arg(width)});
    }
}

// Where a group box draws its title, in its parent's coordinates.
QRect titleRect(const QGroupBox* g)
{
    if (g->title().isEmpty()) return {};
    QStyleOptionGroupBox o;
    o.initFrom(g);
    o.text = stripAccel(g->title());
    o.textAlignment = g->alignment();
    o.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    o.lineWidth = 1;
    // The line the title's text takes, without the style's spacing under it.
    QRect r = g->style()->subControlRect(QStyle::CC_GroupBox, &o, QStyle::SC_GroupBoxLabel, g);
    r.setHeight(std::min(r.height(), g->fontMetrics().height()));
    return r.translated(g->pos());
}

// Controls that take part in the check of what lies over what, besides the ones with text:
// memos, grids, trees and group boxes.
bool isArea(const QWidget* w)
{
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QGroupBox*>(w);
}

}  // namespace

std::vector<LayoutFault> layoutFaults(const QWidget& root)
{
    std::vector<LayoutFault> faults;
    QList<QWidget*> controls, areas;
    for (QWidget* w : root.findChildren<QWidget*>()) {
        const bool checked = isChecked(w) || qobject_cast<const QGroupBox*>(w);
        if ((!checked && !isArea(w)) || w->window() != root.window() || !w->isVisibleTo(&root) || (root.isVisible() && !w->isVisible()))
            continue;
        if (!isPart(w, root) && isInternal(w, root)) continue;
        if (checked) controls << w;
        if (isArea(w) && !qobject_cast<const QGroupBox*>(w)) areas << w;
    }
    for (QWidget* w : controls) {
        const Need n = need(w);
        if (n.needed > n.available)
            faults.push_back({path(w, root), n.text,
                              QStringLiteral("needs %1 px, has %2").arg(n.needed).arg(n.available)});
        const Need high = heightNeed(w);
        if (high.needed > high.available)
            faults.push_back({path(w, root), high.text,
                              QStringLiteral("needs %1 px high, has %2").arg(high.needed).arg(high.available)});
        if (isPart(w, root)) continue;
        if (const QWidget* p = cutBy(w, root))
            faults.push_back({path(w, root), n.text, QStringLiteral("cut off by %1").arg(p == &root ? QStringLiteral("the form") : path(p, root))});
    }
    for (QWidget* a : areas)
        if (const QWidget* p = cutBy(a, root))
            faults.push_back({path(a, root), QString(), QStringLiteral("cut off by %1").arg(p == &root ? QStringLiteral("the form") : path(p, root))});
    for (QTableView* v : root.findChildren<QTableView*>())
        if (v->window() == root.window() && v->isVisibleTo(&root) && !isInternal(v, root)) gridFaults(v, root, faults);
    for (QTreeView* v : root.findChildren<QTreeView*>())
        if (v->window() == root.window() && v->isVisibleTo(&root) && !isInternal(v, root)) treeFaults(v, root, faults);
    for (QTabBar* b : root.findChildren<QTabBar*>())
        if (b->window() == root.window() && b->isVisibleTo(&root) && (!root.isVisible() || b->isVisible())) tabFaults(b, root, faults);
    // Controls of one container lying over each other (a caption running into the next one,
    // a label under a memo or a grid).
    QList<QWidget*> placed;
    for (QWidget* w : controls)
        if (!isPart(w, root)) placed << w;
    placed << areas;
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size(); ++j) {
            QWidget *a = placed[i], *b = placed[j];
            if (a->parentWidget() != b->parentWidget()) continue;
            const bool boxes = qobject_cast<QGroupBox*>(a) || qobject_cast<QGroupBox*>(b);
            // A group box beside another control only counts where its title is.
            if (boxes) {
                auto* g = qobject_cast<QGroupBox*>(a) ? qobject_cast<QGroupBox*>(a) : qobject_cast<QGroupBox*>(b);
                QWidget* other = g == a ? b : a;
                if (qobject_cast<QGroupBox*>(other) ? g->geometry().intersects(other->geometry()) : titleRect(g).intersects(other->geometry()))
                    faults.push_back({path(other, root), need(other).text, QStringLiteral("lies over %1").arg(path(g, root))});
                continue;
            }
            if (a->geometry().intersects(b->geometry()))
                faults.push_back({path(a, root), need(a).text, QStringLiteral("lies over %1").arg(path(b, root))});
        }
    // Controls inside a group box lying under its title.
    for (QGroupBox* g : root.findChildren<QGroupBox*>()) {
        if (!controls.contains(g)) continue;
        const QRect title = titleRect(g).translated(-g->pos());
        if (title.isEmpty()) continue;
        for (QWidget* w : placed)
            if (w->parentWidget() == g && w->geometry().intersects(title))
                faults.push_back({path(w, root), need(w).text, QStringLiteral("lies under the title of %1").arg(path(g, root))});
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
