#pragma once
// A page control with its tab sheets. Focusing a control on a hidden sheet shows the sheet
// first (see focusControl in Form.h).

#include "platform/ui/Control.h"

#include <QTabWidget>

namespace platform::ui {

class TabSheet;

class PageControl : public QTabWidget, public ControlEvents {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr, const QString& name = {});
    int PageCount() const { return count(); }
    TabSheet* Pages(int i) const;
    TabSheet* ActivePage() const;
    void SetActivePage(TabSheet* page);
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int i) { setCurrentIndex(i); }

    // The user is about to change the page; clearing allow keeps the current one.
    std::function<void(QObject* sender, bool& allow)> OnChanging;
    // The page changed, by the user or by code.
    Notify OnChange;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

class TabSheet : public QWidget {
    Q_OBJECT
public:
    TabSheet(PageControl* pageControl, const QString& name = {}, const QString& caption = {});
    PageControl* GetPageControl() const { return pageControl_; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    bool TabVisible() const;
    void SetTabVisible(bool v);
    int PageIndex() const;

private:
    PageControl* pageControl_;
    QString caption_;
};

}  // namespace platform::ui
