#pragma once
// Shows the loader's voice table in a Qt view: model row i is table row i + 1,
// and the table's header row becomes the view's horizontal header. Rows are
// dragged to a new place within the same table; the move itself is the
// loader's (one undoable step).
#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "loader/table/voice_table.h"

namespace loader {

// The rows of a drag inside one table; another window's rows are refused.
inline constexpr const char* kVoiceRowsMimeType = "application/x-soundimitator-rows";

class VoiceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VoiceTableModel(const VoiceTable& table, QObject* parent = nullptr)
        : QAbstractTableModel(parent), table_(table) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    // Told of dropped rows (table rows, 1-based) and the table row they go
    // before; runs once the drag is over.
    std::function<void(std::vector<int> rows, int before)> MoveRows;

    // The table changed in rows or cells.
    void reload();

private:
    // The dragged rows, when the drag started in this model.
    std::vector<int> draggedRows(const QMimeData* data) const;

    const VoiceTable& table_;
};

}  // namespace loader
