#pragma once
// What the loader does while a card image is built from its table: the rows
// already written show in bold, the selected row follows the voice being
// written (so the screen preview follows it too), Esc cancels through the
// document's token, and at the end the first row is selected and the table
// refreshed. The window adds
// the busy strip, repaints and the messages it lets through.
#include "loader/image/card_builder.h"

namespace loader {

class LoaderDocument;

class BuildProgress : public image::BuildObserver {
public:
    explicit BuildProgress(LoaderDocument& loader) : loader_(loader) {}

    bool processPendingAndCheckCancel() override;
    void voiceStarted(int row) override;
    void buildEnded() override;

protected:
    LoaderDocument& loader_;
};

}  // namespace loader
