/*
 * Gives each Russian-letter mnemonic of a window a second key, the Latin character on the same
 * key, and lists keys that clash. mnemonicOf reads a caption's letter, and addTwin turns it into a
 * QShortcut on the Latin twin owned by the control. For buttons and labels it also adds an
 * AmbiguousMnemonic filter, so the Russian key still acts when both keys match. One MenuLetters
 * filter, owned by the window, watches the menu bar and every menu. MnemonicClashes reads the same
 * captions and shortcuts, twins included, and changes nothing.
 */
#include "platform/ui/latin_mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <functional>

#include "platform/ui/keyboard_layout.h"

namespace platform {
namespace {

// The letter after a single "&" of a caption, in lower case; none for "&&".
QChar mnemonicOf(const QString& text) {
    // A trailing '&' has no letter after it and is ignored. '&&' is a literal ampersand, so its
    // second '&' is skipped: for "A&&B &Да" the pair is passed over and 'д' is returned.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        // Lowered so it compares directly with RussianTwin's lower-case answers and with the
        // lowered letter MenuLetters reads.
        return text[i + 1].toLower();
    }
    return {};
}

QKeySequence altKey(QChar letter) {
    // Qt's key codes for letters are their upper-case characters, so 'д' gives Alt+Д.
    return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(letter.toUpper().unicode())));
}

// Used in twin shortcut names and clash reports. It gives the object name, else the caption with
// every '&' dropped, else the class name.
QString nameOf(const QObject* object) {
    if (!object->objectName().isEmpty()) return object->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(object)) return button->text().remove(u'&');
    if (const auto* label = qobject_cast<const QLabel*>(object)) return label->text().remove(u'&');
    return QString::fromLatin1(object->metaObject()->className());
}

// The control's own mnemonic, reported as ambiguous because its Latin twin
// matched the same press, acts as an unambiguous one would.
class AmbiguousMnemonic : public QObject {
public:
    AmbiguousMnemonic(QWidget* control, QKeySequence key, std::function<void()> act)
        : QObject(control), key_(std::move(key)), act_(std::move(act)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        // Only an ambiguous Shortcut event on the mnemonic's own key is taken and consumed; any
        // other event goes on to the control unchanged.
        if (!shortcut->isAmbiguous() || shortcut->key() != key_) return false;
        act_();
        return true;
    }

private:
    QKeySequence key_;
    std::function<void()> act_;
};

// Inside an open menu (or the menu bar taken with the keyboard) the letter
// typed picks an item: a Latin letter stands for the Russian one on its key,
// unless an item has that Latin letter itself.
class MenuLetters : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Presses with Ctrl or Meta, and presses that type no single character, are left to the
        // menu.
        if ((key->modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier)) || key->text().size() != 1) return false;
        const QChar typed = key->text().at(0).toLower();
        const QChar russian(RussianTwin(typed.unicode()));
        if (russian.isNull()) return false;
        bool latinItem = false, russianItem = false;
        for (const QAction* action : static_cast<QWidget*>(watched)->actions()) {
            const QChar letter = mnemonicOf(action->text());
            latinItem = latinItem || letter == typed;
            russianItem = russianItem || letter == russian;
        }
        // An item that uses the Latin letter itself keeps it, and with no item on the Russian
        // letter there is nothing to translate to. For example, 'l' in a menu holding "&Добавить"
        // and no item on 'l' becomes 'д'.
        if (latinItem || !russianItem) return false;
        // Sent synchronously to the same widget, it passes this filter again. 'д' has no Russian
        // twin, so it goes through to the menu instead of looping.
        QKeyEvent translated(QEvent::KeyPress, Qt::Key(russian.toUpper().unicode()), key->modifiers(),
                             QString(russian));
        QCoreApplication::sendEvent(watched, &translated);
        return true;
    }
};

// A second key for a mnemonic: the Latin character on the same key.
void addTwin(QWidget* owner, QChar mnemonic, const std::function<void()>& act, bool nativeHonoursAmbiguity) {
    // Digits and Latin letters have no twin and get no second key.
    const QChar latin(LatinTwin(mnemonic.unicode()));
    if (latin.isNull()) return;
    auto* twin = new QShortcut(altKey(latin), owner);
    twin->setObjectName(QStringLiteral("latin:") + nameOf(owner));
    QObject::connect(twin, &QShortcut::activated, owner, act);
    // Acts even when matched together with the Russian mnemonic of the same key.
    QObject::connect(twin, &QShortcut::activatedAmbiguously, owner, act);
    if (nativeHonoursAmbiguity) new AmbiguousMnemonic(owner, altKey(mnemonic), act);
}

void press(QAbstractButton* button) {
    // Disabled or hidden buttons ignore the twin. Focus moves first, as with a native mnemonic,
    // unless the button takes no focus; animateClick then shows the press.
    if (!button->isEnabled() || !button->isVisible()) return;
    if (button->focusPolicy() != Qt::NoFocus) button->setFocus(Qt::ShortcutFocusReason);
    button->animateClick();
}

}  // namespace

void AddLatinMnemonics(QWidget& window) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        const QChar letter = mnemonicOf(button->text());
        if (!letter.isNull()) addTwin(button, letter, [button] { press(button); }, true);
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const QChar letter = mnemonicOf(label->text());
        QWidget* buddy = label->buddy();
        if (letter.isNull() || !buddy) continue;
        addTwin(
            label, letter,
            [buddy] {
                // A buddy that is a button is pressed. Any other buddy only takes focus, and only
                // when it is enabled and focusable.
                if (auto* button = qobject_cast<QAbstractButton*>(buddy)) return press(button);
                if (buddy->isEnabled() && buddy->focusPolicy() != Qt::NoFocus) buddy->setFocus(Qt::ShortcutFocusReason);
            },
            true);
    }
    // One filter for every menu, owned by the window.
    auto* letters = new MenuLetters(&window);
    for (QMenuBar* bar : window.findChildren<QMenuBar*>()) {
        bar->installEventFilter(letters);
        for (QAction* title : bar->actions()) {
            const QChar letter = mnemonicOf(title->text());
            if (letter.isNull()) continue;
            addTwin(
                bar, letter,
                [bar, title] {
                    // A disabled or hidden title is left alone.
                    if (title->isEnabled() && title->isVisible()) bar->setActiveAction(title);
                },
                false);
        }
    }
    for (QMenu* menu : window.findChildren<QMenu*>()) menu->installEventFilter(letters);
}

QStringList MnemonicClashes(const QWidget& window) {
    QStringList clashes;
    // Alt keys of the window, with what each one acts on.
    QMap<QKeySequence, QStringList> keys;
    const auto take = [&](const QKeySequence& key, const QString& owner) {
        // Empty sequences are skipped, so unset shortcuts never count as sharing a key.
        if (!key.isEmpty()) keys[key] << owner;
    };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (const QChar letter = mnemonicOf(button->text()); !letter.isNull()) take(altKey(letter), nameOf(button));
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (const QChar letter = mnemonicOf(label->text()); !letter.isNull() && label->buddy())
            take(altKey(letter), nameOf(label->buddy()));
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (const QAction* title : bar->actions())
            if (const QChar letter = mnemonicOf(title->text()); !letter.isNull())
                take(altKey(letter), title->text().remove(u'&'));
    // These include the twins AddLatinMnemonics made, named "latin:…", so once it has run, Latin
    // keys are checked as well.
    for (const QShortcut* shortcut : window.findChildren<QShortcut*>())
        for (const QKeySequence& key : shortcut->keys()) take(key, nameOf(shortcut));
    for (const QAction* action : window.actions())
        for (const QKeySequence& key : action->shortcuts()) take(key, action->text().remove(u'&'));
    // Two or more owners make a clash, reported as the key's text, then a colon and the owners
    // joined by commas.
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (it->size() > 1) clashes << it.key().toString() + ": " + it->join(", ");

    // Letters of one menu, a Latin letter counted as the Russian one on its key.
    QList<const QWidget*> menus;
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>()) menus << bar;
    for (const QMenu* menu : window.findChildren<QMenu*>()) menus << menu;
    for (const QWidget* menu : menus) {
        QMap<QChar, QStringList> letters;
        for (const QAction* action : menu->actions()) {
            QChar letter = mnemonicOf(action->text());
            if (letter.isNull()) continue;
            // Items on 'l' and on 'д' thus count as the same key 'д'.
            if (const QChar russian(RussianTwin(letter.unicode())); !russian.isNull()) letter = russian;
            letters[letter] << action->text().remove(u'&');
        }
        for (auto it = letters.cbegin(); it != letters.cend(); ++it)
            if (it->size() > 1) clashes << nameOf(menu) + " " + QString(it.key()) + ": " + it->join(", ");
    }
    return clashes;
}

}  // namespace platform
