#pragma once
// The main window's side of a card image build: the busy strip, the grid and
// the preview repainted as each voice starts, the commands held off, and the
// window messages let through between voices so that Esc can cancel.
#include "loader/table/build_progress.h"

namespace loader {

class TFmain;

class WindowBuildObserver : public BuildProgress {
public:
    explicit WindowBuildObserver(TFmain& window);

    void showBusyPanel(bool visible) override;
    bool processPendingAndCheckCancel() override;
    void voiceStarted(int row) override;
    void buildEnded() override;
    void pictureMade() override;

private:
    TFmain& window_;
};

}  // namespace loader
