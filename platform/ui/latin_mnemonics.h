#pragma once
// Mnemonics that work under either keyboard layout. The windows' mnemonics
// are Russian letters ("&Добавить", Alt+Д); with the Latin layout active the
// same key reports its Latin character (Alt+L) and Qt finds no mnemonic. Each
// mnemonic therefore gets a second key, the Latin character on its key
// (platform/ui/keyboard_layout.h), that does what the mnemonic does: presses
// the button, moves to the field a label names, opens the menu; inside an
// open menu a Latin letter picks the item whose Russian letter shares its key.
//
// With both layouts configured, Qt on X11 reports a key pressed under the
// Russian layout as both characters (Alt+Д and, as a fallback for Latin
// shortcuts, Alt+L): both keys then match at once, and Qt calls that
// ambiguous. Here a mnemonic and its own twin act either way, so the press
// still acts; that holds because no two controls share a key, which
// MnemonicClashes checks.
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

// Gives every mnemonic of the window (its buttons, the labels with a buddy,
// the menu bar's titles, the items of every menu it holds) its Latin twin.
// Called once, after the controls and menus are made.
void AddLatinMnemonics(QWidget& window);

// Keys that act on two things at once in the window: an Alt key of two
// controls (mnemonics and their Latin twins, shortcuts of the window's
// commands), two items of one menu with the same letter on one key. Each
// entry names the key and what shares it; empty when there is no clash.
QStringList MnemonicClashes(const QWidget& window);

}  // namespace platform
