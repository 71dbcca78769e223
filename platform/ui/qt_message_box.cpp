#include "platform/ui/qt_message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>

#include <algorithm>
#include <vector>

#include "platform/ui/window_screen.h"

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
    const char* text;
    int id;
};

// The users read Russian; the box speaks it whatever the system locale.
std::vector<ButtonSpec> buttonsFor(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok: return {{"ОК", IDOK}};
        case Buttons::OkCancel: return {{"ОК", IDOK}, {"Отмена", IDCANCEL}};
        case Buttons::YesNo: return {{"Да", IDYES}, {"Нет", IDNO}};
        case Buttons::YesNoCancel: return {{"Да", IDYES}, {"Нет", IDNO}, {"Отмена", IDCANCEL}};
        case Buttons::AbortRetryIgnore:
            return {{"Прервать", IDABORT}, {"Повтор", IDRETRY}, {"Пропустить", IDIGNORE}};
    }
    return {{"ОК", IDOK}};
}

// The least a box must be wide: its caption in the title bar's font, with
// room for the window manager's icon and buttons beside it.
// Never wider than the screen, though.
int widthForCaption(const QString& caption, const QWidget& box) {
    constexpr int kTitleBarExtras = 120;
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int wanted = title.horizontalAdvance(caption) + kTitleBarExtras;
    const QScreen* screen = box.screen();
    return screen ? std::min(wanted, screen->availableGeometry().width()) : wanted;
}

}  // namespace

int QtMessageBox::show(const std::string& text, const std::string& caption, Buttons buttons,
                       Icon icon) {
    return ask(text, caption, buttons, icon, false);
}

int QtMessageBox::confirmOverwrite(const std::string& text, const std::string& caption,
                                   Buttons buttons, Icon icon) {
    return ask(text, caption, buttons, icon, true);
}

int QtMessageBox::ask(const std::string& text, const std::string& caption, Buttons buttons,
                      Icon icon, bool safeDefault) {
    QWidget* owner = OwnerWindow(owner_);
    // The title bar shows a title whatever the caption; the box is sized by
    // the one it shows.
    const QString title = !caption.empty()                  ? QString::fromStdString(caption)
                          : !emptyCaptionTitle_.empty()     ? QString::fromStdString(emptyCaptionTitle_)
                          : owner && !owner->window()->windowTitle().isEmpty() ? owner->window()->windowTitle()
                                                            : QString::fromUtf8("Сообщение");
    QMessageBox box(qtIcon(icon), title, QString::fromStdString(text), QMessageBox::NoButton,
                    owner);
    // File names and the user's words are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    // The prompt's message stands in the title bar: the box is never narrower.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(widthForCaption(title, box), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // One role for all, so the buttons stand in the classic order whatever
    // the desktop's button layout.
    const auto choices = buttonsFor(buttons);
    std::vector<QPushButton*> pushButtons;
    for (const auto& choice : choices)
        pushButtons.push_back(
            box.addButton(QString::fromUtf8(choice.text), QMessageBox::ActionRole));
    const int closeAnswer = SafeAnswer(buttons);
    box.setDefaultButton(pushButtons.front());
    // Esc and closing the box give the answer that changes least; before an
    // overwrite, Enter gives it too.
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].id != closeAnswer) continue;
        box.setEscapeButton(pushButtons[i]);
        if (safeDefault) box.setDefaultButton(pushButtons[i]);
    }
    box.exec();
    const auto* clicked = box.clickedButton();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (clicked && clicked == pushButtons[i]) return choices[i].id;
    return closeAnswer;
}

}  // namespace platform
