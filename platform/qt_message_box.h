/*
 * Declares the Qt message box that answers show and confirmOverwrite. With no owner given at
 * construction, each box takes the window that is active at the moment it appears.
 */
#pragma once
// Message boxes over QMessageBox, modal to the active window.
#include "platform/message_box.h"

class QWidget;

namespace platform {

class QtMessageBox : public MessageBox {
public:
    explicit QtMessageBox(QWidget* owner = nullptr) : owner_(owner) {}
    int show(const std::string& text, const std::string& caption, Buttons buttons,
             Icon icon) override;
    int confirmOverwrite(const std::string& text, const std::string& caption, Buttons buttons,
                         Icon icon) override;

private:
    int ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon,
            bool safeDefault);

    QWidget* owner_;
};

}  // namespace platform
