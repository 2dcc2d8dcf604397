#pragma once
// A single-line edit for numbers. Focused, it holds the plain number (digits, a minus sign,
// the session's decimal separator) and filters the keys typed; unfocused, it paints the
// value with a fixed number of decimals and, optionally, the session's thousands
// separators. The minus key toggles the sign. When MinValue or MaxValue is set, a value
// outside them keeps the focus on exit and raises OnOutOfRange.

#include "platform/ui/Controls.h"

namespace platform::ui {

class TNumEdit : public Edit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget* parent = nullptr, const QString& name = {});

    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    int Decimals() const { return decimals_; }
    void SetDecimals(int d);
    bool ShowSeparator() const { return showSeparator_; }
    void SetShowSeparator(bool s);
    double MinValue = 0;
    double MaxValue = 0;
    // The number the text holds; 0 for a text that is the component's name.
    double Value() const;
    void SetValue(double v);
    Notify OnOutOfRange;

    // The text as painted while the control has no focus.
    QString DisplayText() const;
    // The value with Decimals decimals, without thousands separators.
    QString FixedText(double v) const;
    // The number a text holds: its digits and first decimal separator, negative when the
    // text starts with "-".
    static double ParseText(const QString& text);

    // The range check of leaving the control: refuses (the focus stays) when it fails.
    void commitEdit() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The typed character as the filter lets it through; a null character drops it.
    void filtra(QChar c);
    void recusa();
    bool tudoSelecionado() const;

    Qt::Alignment alignment_ = Qt::AlignRight;
    int decimals_ = 2;
    bool showSeparator_ = true;
    bool clickUnfocused_ = false;
};

}  // namespace platform::ui
