#pragma once
// Test helper: the window as a screen reader reads it, through Qt's
// accessibility interfaces (the ones its AT-SPI bridge hands on): every
// control with its role and name, menus and the table's column headers too.
#include <QAccessible>
#include <QMenu>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace platform::testing {

struct AccessibleControl {
    QAccessible::Role role;
    QString name;
    QString path;  // the roles from the window down, for a message
};

inline QString RoleName(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton: return "push button";
    case QAccessible::CheckBox: return "check box";
    case QAccessible::RadioButton: return "radio button";
    case QAccessible::ComboBox: return "combo box";
    case QAccessible::MenuItem: return "menu item";
    case QAccessible::ColumnHeader: return "column header";
    case QAccessible::ProgressBar: return "progress bar";
    case QAccessible::SpinBox: return "spin box";
    case QAccessible::EditableText: return "text";
    case QAccessible::ButtonMenu: return "menu button";
    case QAccessible::ButtonDropDown: return "drop-down button";
    case QAccessible::Table: return "table";
    case QAccessible::Grouping: return "group";
    case QAccessible::ToolBar: return "tool bar";
    case QAccessible::MenuBar: return "menu bar";
    case QAccessible::PopupMenu: return "menu";
    default: return QString::number(int(role), 16);
    }
}

// The roles a user acts on, each of which must carry a name.
inline bool MustBeNamed(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::MenuItem:
    case QAccessible::ColumnHeader:
    case QAccessible::ProgressBar:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Table:
    case QAccessible::Grouping:
        return true;
    default:
        return false;
    }
}

inline void WalkAccessible(QAccessibleInterface* node, const QString& path, std::vector<AccessibleControl>& out,
                           QSet<QAccessibleInterface*>& seen) {
    if (!node || !node->isValid() || seen.contains(node)) return;
    seen.insert(node);
    const QString here = path + "/" + RoleName(node->role());
    if (MustBeNamed(node->role())) out.push_back({node->role(), node->text(QAccessible::Name), here});
    for (int i = 0; i < node->childCount(); ++i) WalkAccessible(node->child(i), here, out, seen);
}

// Every control of the window (its menus and their items included).
inline std::vector<AccessibleControl> AccessibleControls(QWidget& window) {
    std::vector<AccessibleControl> out;
    QSet<QAccessibleInterface*> seen;
    WalkAccessible(QAccessible::queryAccessibleInterface(&window), {}, out, seen);
    // Menus that pop up over a control (a list's or the table's own) are
    // read when they open: read here all the same.
    for (QMenu* menu : window.findChildren<QMenu*>())
        WalkAccessible(QAccessible::queryAccessibleInterface(menu), "(" + menu->objectName() + ")", out, seen);
    return out;
}

// "role at path" of each control a screen reader would read without a name.
inline QStringList UnnamedControls(QWidget& window) {
    QStringList unnamed;
    for (const auto& control : AccessibleControls(window))
        if (control.name.trimmed().isEmpty()) unnamed << control.path;
    return unnamed;
}

}  // namespace platform::testing
