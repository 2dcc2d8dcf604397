#pragma once
// Whether what a form shows fits: every visible label, button, check box, edit and combo box
// whose text is wider than the room its geometry leaves for it (measured with its own font),
// that sticks out of the container that clips it, or that lies over a sibling of its kind.
// The screens are laid out by hand in pixels, so only a look with real font metrics tells
// whether a caption or a value is cut.

#include <QString>

#include <vector>

class QWidget;

namespace platform::ui {

struct LayoutFault {
    QString control;   // the path of object names from the form down
    QString text;      // what it shows (the caption or value that does not fit)
    QString fault;     // what is wrong, with the figures
};

// Looks at the visible controls of w and everything inside it, as they are shown now.
std::vector<LayoutFault> layoutFaults(const QWidget& w);

// One line per fault, for a test's message.
QString describe(const std::vector<LayoutFault>& faults);

}  // namespace platform::ui
