#include "loader/table/build_progress.h"

#include "loader/table/loader_document.h"
#include "platform/jobs/job_runner.h"

namespace loader {

void BuildProgress::onOwnerThread(std::function<void()> task, bool wait) {
    if (!runner) {
        task();
    } else if (wait) {
        // Capturing task by reference works only because ask returns once the task has run.
        runner->ask([&] {
            task();
            return 0;
        });
    } else {
        runner->post(std::move(task));
    }
}

void BuildProgress::showBusyPanel(bool visible) {
    onOwnerThread([this, visible] { showBusy(visible); });
}

// Cancellation is only polled from the document's token; nothing pending is processed here.
bool BuildProgress::processPendingAndCheckCancel() { return loader_.cancelToken().cancelled(); }

void BuildProgress::voiceStarted(int row) {
    onOwnerThread(
        [this, row] {
            // The batch holds the announcements until both the build row and the selection are
            // set, so followers see them together.
            LoaderDocument::Batch batch(loader_);
            loader_.setBuildRow(row);
            loader_.selectRow(row);
        },
        true);
}

void BuildProgress::buildEnded() {
    onOwnerThread([this] {
        LoaderDocument::Batch batch(loader_);
        loader_.setBuildRow(0);
        // Row 1 is the first voice row, row 0 being the headers.
        loader_.selectRow(1);
        loader_.RefreshTable();
    });
}

void BuildProgress::pictureMade() {
    if (!canvas) return;
    // Each picture is shown before the builder draws the next one.
    onOwnerThread(
        [this] {
            loader_.preview.Image1().picture = canvas->picture.copy();
            showPicture();
        },
        true);
}

}  // namespace loader
