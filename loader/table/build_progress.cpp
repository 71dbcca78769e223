#include "loader/table/build_progress.h"

#include "loader/table/loader_document.h"

namespace loader {

bool BuildProgress::processPendingAndCheckCancel() { return loader_.cancelToken().cancelled(); }

void BuildProgress::voiceStarted(int row) {
    loader_.setBuildRow(row);
    loader_.selectRow(row);
}

void BuildProgress::buildEnded() {
    LoaderDocument::Batch batch(loader_);
    loader_.setBuildRow(0);
    loader_.selectRow(1);
    loader_.RefreshTable();
}

}  // namespace loader
