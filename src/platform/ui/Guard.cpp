#include "platform/ui/Guard.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"

#include <stdexcept>

namespace platform::ui {

bool run(const std::function<void()>& action) noexcept
{
    try {
        action();
        return true;
    } catch (const data::Abort&) {
    } catch (const std::exception& e) {
        Application::instance().HandleException(e);
    } catch (...) {
        Application::instance().HandleException(std::runtime_error("Unknown error"));
    }
    return false;
}

}  // namespace platform::ui
