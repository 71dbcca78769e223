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
    return {{QMessageBox::Ok, "ОК", IDOK}};
}

}  // namespace

int QtMessageBox::show(const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon) {
    QWidget* owner = owner_ ? owner_ : QApplication::activeWindow();
    QMessageBox box(qtIcon(icon), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, owner);
    const auto specs = buttonsFor(buttons);
    for (const auto& spec : specs)
        box.addButton(spec.button)->setText(QString::fromUtf8(spec.text));
    box.setDefaultButton(specs.front().button);
    box.exec();
    const auto* clicked = box.clickedButton();
    for (const auto& spec : specs)
        if (clicked && clicked == box.button(spec.button)) return spec.id;
    // Closed without a button: the answer that changes least.
    return buttons == Buttons::AbortRetryIgnore ? IDABORT
           : buttons == Buttons::YesNo          ? IDNO
           : buttons == Buttons::OkCancel       ? IDCANCEL
                                                : IDOK;
}

}  // namespace platform
