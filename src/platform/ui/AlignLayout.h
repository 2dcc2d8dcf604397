#pragma once
// Alignment of controls in their container as the designer gives it: top and bottom bars
// take their height across the whole width, left and right ones their width in what is
// left, a client control fills the rest; controls without alignment keep their geometry.
//   setAlign(Panel_ToolBar, Align::Top, 42); setAlign(DBGrid1, Align::Client);

#include <QLayout>
#include <QList>

namespace platform::ui {

enum class Align { None, Top, Bottom, Left, Right, Client };

// Aligns w in its parent, installing an AlignLayout on the parent when it has no layout.
// size: the height (top, bottom) or width (left, right); -1 keeps the size hint.
void setAlign(QWidget* w, Align a, int size = -1);
Align align(const QWidget* w);
// The container's height follows its aligned controls (a form sized to its visible
// panels): showing or hiding one of them grows or shrinks it; the width stays.
void setAutoHeight(QWidget* container);
// The height the container's visible aligned controls take.
int alignedHeight(const QWidget* container);

class AlignLayout : public QLayout {
    Q_OBJECT
public:
    explicit AlignLayout(QWidget* parent);
    ~AlignLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& r) override;

private:
    QList<QLayoutItem*> items_;
};

}  // namespace platform::ui
