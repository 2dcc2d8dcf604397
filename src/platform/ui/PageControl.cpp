/*
 * A sheet adds itself to its page control when constructed and afterwards finds its tab by asking
 * for its own index, so no stored position can go stale when tabs move. A mouse press on another
 * tab is intercepted at the tab bar to ask OnChanging first, while OnChange follows Qt's
 * currentChanged signal.
 */
#include "platform/ui/PageControl.h"

#include <QMouseEvent>
#include <QTabBar>

namespace platform::ui {

PageControl::PageControl(QWidget* parent, const QString& name) : QTabWidget(parent)
{
    setObjectName(name);
    tabBar()->installEventFilter(this);
    connect(this, &QTabWidget::currentChanged, this, guarded([this](int) { fire(OnChange, this); }));
}

TabSheet* PageControl::Pages(int i) const { return qobject_cast<TabSheet*>(widget(i)); }
TabSheet* PageControl::ActivePage() const { return qobject_cast<TabSheet*>(currentWidget()); }

void PageControl::SetActivePage(TabSheet* page)
{
    // A null page or a sheet that is not in this control leaves the current page as it is.
    if (page && indexOf(page) >= 0)
        setCurrentWidget(page);
}

bool PageControl::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == tabBar() && e->type() == QEvent::MouseButtonPress && OnChanging) {
        const int i = tabBar()->tabAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (i >= 0 && i != currentIndex()) {
            // Returning true swallows the press, so the tab bar never switches. A false from run
            // counts as a refusal, just like a cleared allow.
            bool allow = true;
            if (!run([&] { OnChanging(this, allow); }) || !allow)
                return true;
        }
    }
    return QTabWidget::eventFilter(watched, e);
}

TabSheet::TabSheet(PageControl* pageControl, const QString& name, const QString& caption)
    : QWidget(pageControl), pageControl_(pageControl), caption_(caption)
{
    setObjectName(name);
    if (pageControl_)
        pageControl_->addTab(this, caption);
}

void TabSheet::SetCaption(const QString& c)
{
    caption_ = c;
    if (pageControl_ && PageIndex() >= 0)
        pageControl_->setTabText(PageIndex(), c);
}

// Gives -1 without a page control or once the sheet has been taken out of it; the callers test for
// that before touching a tab.
int TabSheet::PageIndex() const { return pageControl_ ? pageControl_->indexOf(this) : -1; }

bool TabSheet::TabVisible() const
{
    return pageControl_ && PageIndex() >= 0 && pageControl_->isTabVisible(PageIndex());
}

void TabSheet::SetTabVisible(bool v)
{
    // Qt's tab bar takes a call that changes nothing as "the layout is clean": a tab shown just
    // before would keep no place on the bar (a blank gap) until something else lays it out.
    if (pageControl_ && PageIndex() >= 0 && pageControl_->isTabVisible(PageIndex()) != v)
        pageControl_->setTabVisible(PageIndex(), v);
}

}  // namespace platform::ui
