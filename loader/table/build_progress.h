#pragma once
// What the loader does while a card image is built from its table: the rows
// already written show in bold, the selected row follows the voice being
// written (so the screen preview follows it too), Esc cancels through the
// document's token, and at the end the first row is selected and the table
// refreshed. The build runs on a job runner's thread: what it shows goes to
// the thread that started it, and the voice being written (and each debug
// picture) waits until the window shows it. The window adds the busy strip and the debug pictures.
#include <functional>

#include "loader/image/card_builder.h"

namespace platform {
class JobRunner;
}

namespace loader {

class LoaderDocument;

class BuildProgress : public image::BuildObserver {
public:
    explicit BuildProgress(LoaderDocument& loader) : loader_(loader) {}

    // Set for the length of a build: the runner it runs on, and the canvas
    // the builder draws its pictures on (copied to the preview's debug view
    // as each is made).
    platform::JobRunner* runner = nullptr;
    image::DebugView* canvas = nullptr;

    // Called on the build's thread.
    void showBusyPanel(bool visible) override;
    bool processPendingAndCheckCancel() override;
    void voiceStarted(int row) override;
    void buildEnded() override;
    void pictureMade() override;

protected:
    // On the thread that started the build.
    virtual void showBusy(bool /*visible*/) {}
    virtual void showPicture() {}
    // Runs task on the thread that started the build, in order, without
    // waiting (wait: until it has run).
    void onOwnerThread(std::function<void()> task, bool wait = false);

    LoaderDocument& loader_;
};

}  // namespace loader
