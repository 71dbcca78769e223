/*
 * Presents the voice table to Qt views: document row 0 gives the column titles and voice rows
 * 1..voiceRows() become model rows 0 onward. Drag and drop works in three steps. mimeData writes a
 * tag for this model together with the sorted row numbers. draggedRows reads them back and checks
 * them. dropMimeData works out the target position and queues the MoveRows callback. reload resets
 * the whole model, so views reread every cell.
 */
#include "loader/window/voice_table_model.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMimeData>
#include <algorithm>

namespace loader {

namespace {

// Says which model the rows came from: this process and this model.
QByteArray sourceTag(const VoiceTableModel* model) {
    // The tag joins the process id and this model's address, so draggedRows rejects rows dragged
    // from another process or another model.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(model));
}

// What a screen reader calls each column, the hidden ones too (it may list
// them): the visible titles as they stand, "№" in words.
const char* const kColumnNames[kColumnCount] = {
    "Номер", "Код", "Имя файла", "Секунды", "Размер", "Путь", "Тип", "Пусто 8", "Пусто 9", "Кодировка",
    "Пусто 11", "Пусто 12", "Пусто 13", "Пусто 14", "Используется"};

}  // namespace

int VoiceTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : table_.voiceRows();
}

int VoiceTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant VoiceTableModel::data(const QModelIndex& index, int role) const {
    // Only DisplayRole is answered; the fonts, colours and alignment of cells come from the
    // delegate.
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(table_.cell(index.row() + 1, index.column()));
}

QVariant VoiceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Headers over right-aligned figures align with them.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (section == ColSeconds || section == ColSize ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    // The bounds check keeps an out-of-range section from indexing past kColumnNames.
    if (role == Qt::AccessibleTextRole && section >= 0 && section < kColumnCount)
        return QString::fromUtf8(kColumnNames[section]);
    if (role != Qt::DisplayRole) return {};
    // Header titles come from table row 0.
    return QString::fromStdString(table_.cell(0, section));
}

// Only the root accepts drops, so a drop always lands between rows.
Qt::ItemFlags VoiceTableModel::flags(const QModelIndex& index) const {
    // Rows are dropped between rows, never onto one.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList VoiceTableModel::mimeTypes() const { return {QString::fromLatin1(kVoiceRowsMimeType)}; }

// A selection yields one index per cell, so each row repeats: two rows across 15 columns give 30
// indexes, reduced by sort and unique to, say, "tag 2 5".
QMimeData* VoiceTableModel::mimeData(const QModelIndexList& indexes) const {
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid()) rows.push_back(index.row() + 1);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray bytes = sourceTag(this);
    for (int row : rows) bytes += ' ' + QByteArray::number(row);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kVoiceRowsMimeType), bytes);
    return data;
}

// An empty result means there is nothing to drop: a missing format or a foreign tag gives nothing.
// Unparsable or out-of-range numbers are skipped one by one.
std::vector<int> VoiceTableModel::draggedRows(const QMimeData* data) const {
    if (!data || !data->hasFormat(QString::fromLatin1(kVoiceRowsMimeType))) return {};
    const QList<QByteArray> parts = data->data(QString::fromLatin1(kVoiceRowsMimeType)).split(' ');
    if (parts.isEmpty() || parts.front() != sourceTag(this)) return {};
    std::vector<int> rows;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        bool ok = false;
        const int row = parts[i].toInt(&ok);
        if (ok && row >= 1 && row <= table_.voiceRows()) rows.push_back(row);
    }
    return rows;
}

bool VoiceTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                      const QModelIndex&) const {
    // Only moves are accepted; a copy request is refused.
    return action == Qt::MoveAction && !draggedRows(data).empty();
}

bool VoiceTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent) {
    // MoveRows may be unset, and then no drop is taken.
    if (!canDropMimeData(data, action, row, column, parent) || !MoveRows) return false;
    // Below the last row, or onto a row: after it.
    const int before = row >= 0 ? row + 1 : parent.isValid() ? parent.row() + 2 : table_.voiceRows() + 1;
    // The view still holds the drag; the table changes once it is over.
    QMetaObject::invokeMethod(
        this, [this, rows = draggedRows(data), before] { MoveRows(rows, before); }, Qt::QueuedConnection);
    return true;
}

void VoiceTableModel::reload() {
    // An empty reset tells views to drop all cached rows and reread the table after any change.
    beginResetModel();
    endResetModel();
}

}  // namespace loader
