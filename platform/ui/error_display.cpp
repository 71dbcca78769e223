#include "platform/ui/error_display.h"

namespace platform {

std::string ExceptionMessage(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return {};
}

void ErrorDisplay::show(std::exception_ptr error) {
    // A box that fails itself must not take the program down with it.
    try {
        box_.show(ExceptionMessage(error), caption_, Buttons::Ok, Icon::Error);
    } catch (...) {
    }
}

}  // namespace platform
