#pragma once
// Draws the voice table's cells: Arial 9 pt on the window colour, the
// selected rows on the desktop's highlight colour and in bold (during a
// build, bold marks the voices already written), seconds and size
// right-aligned, 2-pixel insets.
#include <QStyledItemDelegate>

namespace loader {

class LoaderDocument;

class VoiceCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    VoiceCellDelegate(const LoaderDocument& loader, QObject* parent) : QStyledItemDelegate(parent), loader_(loader) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Bold for table row `row` (1 = first voice)?
    static bool isBold(const LoaderDocument& loader, int row);
    // On the highlight colour: the current row and the other selected ones.
    static bool isSelected(const LoaderDocument& loader, int row);

private:
    const LoaderDocument& loader_;
};

}  // namespace loader
