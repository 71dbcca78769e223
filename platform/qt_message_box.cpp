/*
 * Shows a QMessageBox for the platform's Buttons and Icon and maps the clicked button to the
 * matching ID value. buttonsFor gives each choice's Qt button, its label and its ID.
 */
#include "platform/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace platform {
namespace {

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
        case Icon::Error: return QMessageBox::Critical;
        case Icon::Warning: return QMessageBox::Warning;
        case Icon::Information: return QMessageBox::Information;
        case Icon::None: break;
    }
    // Icon::None, and any value outside the enum, show no icon.
    return QMessageBox::NoIcon;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    const char* text;
    int id;
};

// The users read Russian; the box speaks it whatever the system locale.
std::vector<ButtonSpec> buttonsFor(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok: return {{QMessageBox::Ok, "ОК", IDOK}};
        case Buttons::OkCancel:
            return {{QMessageBox::Ok, "ОК", IDOK}, {QMessageBox::Cancel, "Отмена", IDCANCEL}};
        case Buttons::YesNo:
            return {{QMessageBox::Yes, "Да", IDYES}, {QMessageBox::No, "Нет", IDNO}};
        case Buttons::AbortRetryIgnore:
            return {{QMessageBox::Abort, "Прервать", IDABORT},
                    {QMessageBox::Retry, "Повтор", IDRETRY},
                    {QMessageBox::Ignore, "Пропустить", IDIGNORE}};
    }
    // Reached only by a value outside the enum: a single OK.
    return {{QMessageBox::Ok, "ОК", IDOK}};
}

}  // namespace

int QtMessageBox::show(const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon) {
    // Without an owner, the box is parented to whatever window is active when it is shown,
    // possibly none.
    QWidget* owner = owner_ ? owner_ : QApplication::activeWindow();
    QMessageBox box(qtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, owner);
    const auto choices = buttonsFor(buttons);
    for (const auto& choice : choices)
        box.addButton(choice.button)->setText(QString::fromUtf8(choice.text));
    // The first choice is the default: OK, Yes or Abort.
    box.setDefaultButton(choices.front().button);
    box.exec();
    const auto* clicked = box.clickedButton();
    // clickedButton is null when the box closes without a click, so the loop falls through to the
    // fallback answers.
    for (const auto& choice : choices)
        if (clicked && clicked == box.button(choice.button)) return choice.id;
    // Closed without a button: the answer that changes least.
    return buttons == Buttons::AbortRetryIgnore ? IDABORT
           : buttons == Buttons::YesNo          ? IDNO
           : buttons == Buttons::OkCancel       ? IDCANCEL
                                                : IDOK;
}

}  // namespace platform
