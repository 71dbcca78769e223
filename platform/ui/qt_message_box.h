#pragma once
// Message boxes over QMessageBox: modal children of their window.
#include <QPointer>
#include <string>

#include "platform/ui/message_box.h"

class QWidget;

namespace platform {

class QtMessageBox : public MessageBox {
public:
    explicit QtMessageBox(QWidget* owner = nullptr) : owner_(owner) {}
    int show(const std::string& text, const std::string& caption, Buttons buttons,
             Icon icon) override;
    int confirmOverwrite(const std::string& text, const std::string& caption, Buttons buttons,
                         Icon icon) override;

    // The window the boxes belong to; without one, the active window, else
    // the program's main window (OwnerWindow).
    void setOwner(QWidget* owner) { owner_ = owner; }
    // The title of a box whose caption is empty (no title bar shows an empty
    // title); when not set, its window's title, else "Сообщение" (never the
    // program's file name).
    void setEmptyCaptionTitle(std::string title) { emptyCaptionTitle_ = std::move(title); }

private:
    int ask(const std::string& text, const std::string& caption, Buttons buttons, Icon icon,
            bool safeDefault);

    QPointer<QWidget> owner_;
    std::string emptyCaptionTitle_;
};

}  // namespace platform
