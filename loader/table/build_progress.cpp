#include "loader/table/build_progress.h"

#include "loader/table/loader_document.h"

namespace loader {

void BuildProgress::setBuildInProgress(bool inProgress) {
    loader_.BuildInProgress = inProgress;
    // An Esc pressed before this build, even during an earlier one, must not
    // stop it.
    if (inProgress) loader_.CancelRequested = false;
    loader_.UpdateControls();
}

bool BuildProgress::processPendingAndCheckCancel() { return loader_.CancelRequested; }

void BuildProgress::voiceStarted(int row) { loader_.selectRow(row); }

void BuildProgress::buildEnded() {
    loader_.selectRow(1);
    loader_.RefreshTable();
}

}  // namespace loader
