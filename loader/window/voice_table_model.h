#pragma once
// Shows the loader's voice table in a Qt view: model row i is table row i + 1,
// and the table's header row becomes the view's horizontal header.
#include <QAbstractTableModel>

#include "loader/voice_table.h"

namespace loader {

class VoiceTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VoiceTableModel(const VoiceTable& table, QObject* parent = nullptr)
        : QAbstractTableModel(parent), table_(table) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The table changed in rows or cells.
    void reload();

private:
    const VoiceTable& table_;
};

}  // namespace loader
