// Edits of the voice table that the user can undo: the selection of several
// rows, removing and moving them, and the undo stack's steps.
#include <QUndoCommand>
#include <algorithm>
#include <utility>

#include "loader/table/loader_document.h"

namespace loader {

// One step of the undo stack: the table before and after an edit. The edit
// has run already when the step is recorded (adding asks questions on its
// way), so the first "redo" the stack asks for is the edit itself.
class TableEdit : public QUndoCommand {
public:
    TableEdit(LoaderDocument& loader, const char* what, TableState before, TableState after)
        : QUndoCommand(QString::fromUtf8(what)),
          loader_(loader),
          before_(std::move(before)),
          after_(std::move(after)) {}

    void undo() override { loader_.restoreTableState(before_); }
    void redo() override {
        if (std::exchange(done_, false)) return;
        loader_.restoreTableState(after_);
    }

private:
    LoaderDocument& loader_;
    TableState before_;
    TableState after_;
    bool done_ = true;
};

std::vector<int> LoaderDocument::validRows(std::vector<int> rows) const {
    std::erase_if(rows, [this](int r) { return r < 1 || r >= table.RowCount(); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool LoaderDocument::IsSelected(int row) const { return std::binary_search(selected_.begin(), selected_.end(), row); }

void LoaderDocument::selectRows(std::vector<int> rows, int current) {
    if (current < 0) current = 0;
    if (current >= table.RowCount()) current = table.RowCount() - 1;
    if (current >= 1) rows.push_back(current);
    Batch batch(*this);
    rows = validRows(std::move(rows));
    if (rows != selected_) changed(Selection);
    selected_ = std::move(rows);
    if (current == row_) return;
    row_ = current;
    changed(Selection);
    followSelectedRow();
}

TableState LoaderDocument::tableState() const { return {table.voices(), selected_, row_}; }

void LoaderDocument::restoreTableState(const TableState& state) {
    // The voice under the selection may be another one now.
    stopListening();
    Batch batch(*this);
    changed(Rows | Selection);
    table.setVoices(state.voices);
    row_ = state.row;
    selected_ = state.selected;
    RefreshTable();
    RefreshScreenPreview();
}

void LoaderDocument::recordEdit(const char* what, TableState before) {
    TableState after = tableState();
    if (after.voices == before.voices) return;
    undoStack.push(new TableEdit(*this, what, std::move(before), std::move(after)));
}

void LoaderDocument::Undo() {
    // A build reads the rows as they are; they stay so until it ends.
    if (jobRunning() || !undoStack.canUndo()) return;
    // Announced once the stack has taken its step, so that what can be
    // undone and done again shows with the rows.
    Batch batch(*this);
    undoStack.undo();
}

void LoaderDocument::Redo() {
    if (jobRunning() || !undoStack.canRedo()) return;
    // Announced once the stack has taken its step, so that what can be
    // undone and done again shows with the rows.
    Batch batch(*this);
    undoStack.redo();
}

void LoaderDocument::RemoveVoices(std::vector<int> rows) {
    if (jobRunning()) return;
    stopListening();
    Batch batch(*this);
    rows = validRows(std::move(rows));
    if (!rows.empty()) {
        TableState before = tableState();
        for (auto r = rows.rbegin(); r != rows.rend(); ++r) table.removeRow(*r);
        selectRow(std::min(rows.front(), table.RowCount() - 1));
        RefreshTable();
        recordEdit("Удаление голосов", std::move(before));
    } else {
        RefreshTable();
    }
    RefreshScreenPreview();
}

bool LoaderDocument::MoveVoices(std::vector<int> rows, int before) {
    if (jobRunning()) return false;
    rows = validRows(std::move(rows));
    if (rows.empty()) return false;
    Batch batch(*this);
    before = std::clamp(before, 1, table.RowCount());
    TableState start = tableState();

    std::vector<VoiceRow> moving, staying;
    std::size_t insertAt = 0;
    int currentAt = -1;
    for (int r = 1; r < table.RowCount(); ++r) {
        if (std::binary_search(rows.begin(), rows.end(), r)) {
            if (r == row_) currentAt = int(moving.size());
            moving.push_back(table.voice(r));
        } else {
            if (r < before) ++insertAt;
            staying.push_back(table.voice(r));
        }
    }
    std::vector<VoiceRow> moved(staying.begin(), staying.begin() + std::ptrdiff_t(insertAt));
    moved.insert(moved.end(), moving.begin(), moving.end());
    moved.insert(moved.end(), staying.begin() + std::ptrdiff_t(insertAt), staying.end());
    if (moved == start.voices) return false;

    table.setVoices(std::move(moved));
    RefreshTable();
    std::vector<int> selection;
    for (std::size_t i = 0; i < moving.size(); ++i) selection.push_back(int(insertAt + i) + 1);
    selectRows(selection, selection[std::size_t(std::max(currentAt, 0))]);
    RefreshScreenPreview();
    recordEdit("Перемещение голосов", std::move(start));
    return true;
}

}  // namespace loader
