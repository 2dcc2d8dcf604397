#pragma once
// Small helpers of the form tests.

#include "platform/ui/Form.h"

#include <QTest>

namespace uitest {

// Shows the form and waits until the offscreen window system made it the active window,
// so that focus moves the way it does for a user.
inline bool showActive(platform::ui::Form& form)
{
    form.Show();
    return QTest::qWaitForWindowActive(&form, 5000);
}

}  // namespace uitest
