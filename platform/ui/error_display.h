#pragma once
// The application's standard error display: an exception that ends an event
// handler is shown in an error box, and the program goes on.
#include <exception>
#include <string>
#include <utility>

#include "platform/ui/message_box.h"

namespace platform {

class ErrorDisplay {
public:
    ErrorDisplay(MessageBox& box, std::string caption) : box_(box), caption_(std::move(caption)) {}

    // The caption of the boxes shown from now on.
    void setCaption(std::string caption) { caption_ = std::move(caption); }

    // Shows the message of a std::exception; anything else thrown shows an
    // empty message.
    void show(std::exception_ptr error);

    // Runs a handler; false when it ended with an exception, already shown.
    template <class Handler>
    bool run(Handler&& handler) noexcept {
        try {
            std::forward<Handler>(handler)();
            return true;
        } catch (...) {
            show(std::current_exception());
            return false;
        }
    }

private:
    MessageBox& box_;
    std::string caption_;
};

// The text the display shows for an exception.
std::string ExceptionMessage(std::exception_ptr error);

}  // namespace platform
