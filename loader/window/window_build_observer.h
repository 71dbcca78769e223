#pragma once
// The main window's side of a card image build: the busy strip and the debug
// view following the pictures as they are made. The build runs on the
// window's job runner, so the window keeps painting and Esc or "Отмена"
// reach it; the table and its selection follow the document.
#include "loader/table/build_progress.h"

namespace loader {

class TFmain;

class WindowBuildObserver : public BuildProgress {
public:
    explicit WindowBuildObserver(TFmain& window);

    void buildEnded() override;

protected:
    void showBusy(bool visible) override;
    void showPicture() override;

private:
    TFmain& window_;
};

}  // namespace loader
