#include "loader/window/voice_table_model.h"

namespace loader {

int VoiceTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.voiceRows();
}

int VoiceTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant VoiceTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return QString::fromStdString(table_.cell(index.row() + 1, index.column()));
}

QVariant VoiceTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Headers over right-aligned figures align with them.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (section == ColSeconds || section == ColSize ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (role != Qt::DisplayRole) return {};
    return QString::fromStdString(table_.cell(0, section));
}

void VoiceTableModel::reload() {
    beginResetModel();
    endResetModel();
}

}  // namespace loader
