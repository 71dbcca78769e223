#include "loader/window/voice_cell_delegate.h"

#include <QApplication>
#include <QPainter>

#include "loader/loader.h"

namespace loader {

namespace {

constexpr int kCellInset = 2;

}  // namespace

bool VoiceCellDelegate::isBold(const Loader& loader, int row) {
    if (loader.BuildInProgress) return row >= 1 && row < loader.Row();
    return row == loader.Row();
}

void VoiceCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const int row = index.row() + 1;
    painter->save();
    painter->fillRect(option.rect, QApplication::palette().color(QPalette::Base));
    QFont font("Arial", 9);
    font.setBold(isBold(loader_, row));
    painter->setFont(font);
    painter->setPen(Qt::black);
    const QRect text = option.rect.adjusted(kCellInset, kCellInset, -kCellInset, 0);
    const bool right = index.column() == ColSeconds || index.column() == ColSize;
    painter->drawText(text, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine,
                      index.data().toString());
    painter->restore();
}

}  // namespace loader
