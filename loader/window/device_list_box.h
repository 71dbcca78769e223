#pragma once
// The card list DevSelect: a drop-down list that tells when it is about to
// open (the cards are looked for afresh) and when it has closed (the chosen
// card's size is read).
#include <QComboBox>
#include <QTimer>
#include <functional>

namespace loader {

class DeviceListBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> DropDown;
    std::function<void()> CloseUp;

    void showPopup() override {
        if (DropDown) DropDown();
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        // The choice is applied after the list closes; read the card then.
        QTimer::singleShot(0, this, [this] {
            if (CloseUp) CloseUp();
        });
    }
};

}  // namespace loader
