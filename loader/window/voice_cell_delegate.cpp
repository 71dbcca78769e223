/*
 * Paints each voice-table cell from the LoaderDocument's own state, not from the view's selection
 * model. The view's 0-based row becomes the document's 1-based row, and that row picks the fill,
 * text colour and boldness. The seconds and size columns are right-aligned. The current row gets a
 * dotted frame when the table has the focus. isBold and isSelected are static so that other code
 * can apply the same rules without painting.
 */
#include "loader/window/voice_cell_delegate.h"

#include <QApplication>
#include <QPainter>

#include "loader/table/loader_document.h"

namespace loader {

namespace {

// The inset is applied to the left, top and right edges only; the bottom edge keeps the full
// height.
constexpr int kCellInset = 2;
// Only the ColNumber cell draws the frame's left edge and only the ColType cell its right edge, so
// the frame reads as one box across the row.
constexpr int kFirstShownColumn = ColNumber;
constexpr int kLastShownColumn = ColType;

}  // namespace

// During a build, rows 1 to buildRow()−1 are bold: with buildRow() at 4, rows 1–3. Otherwise bold
// follows the current row or the selection.
bool VoiceCellDelegate::isBold(const LoaderDocument& loader, int row) {
    if (loader.job() == Job::Build) return row >= 1 && row < loader.buildRow();
    return row == loader.Row() || loader.IsSelected(row);
}

bool VoiceCellDelegate::isSelected(const LoaderDocument& loader, int row) {
    // The row >= 1 check keeps row 0, which holds the column titles, from ever taking the
    // highlight.
    return row >= 1 && (row == loader.Row() || loader.IsSelected(row));
}

void VoiceCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const int row = index.row() + 1;
    // The painter is shared by every cell, so font and pen changes are undone by restore() before
    // the next cell is painted.
    painter->save();
    // The selected rows carry the desktop's highlight, as in any list; the
    // inactive window's where the desktop dims it.
    const bool selected = isSelected(loader_, row);
    const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    // Falls back to the application palette when the option carries no widget.
    const QPalette& palette = option.widget ? option.widget->palette() : QApplication::palette();
    painter->fillRect(option.rect, palette.color(group, selected ? QPalette::Highlight : QPalette::Base));
    QFont font("Arial", 9);
    font.setBold(isBold(loader_, row));
    painter->setFont(font);
    painter->setPen(selected ? palette.color(group, QPalette::HighlightedText) : QColor(Qt::black));
    const QRect text = option.rect.adjusted(kCellInset, kCellInset, -kCellInset, 0);
    const bool right = index.column() == ColSeconds || index.column() == ColSize;
    painter->drawText(text, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine,
                      index.data().toString());
    // Bold alone does not tell a keyboard user that the table has the
    // focus: the current row gets a dotted frame then, drawn across its cells.
    if (row == loader_.Row() && (option.state & QStyle::State_HasFocus ||
                                 (option.widget && option.widget->hasFocus()))) {
        QPen pen(palette.color(group, QPalette::HighlightedText), 1, Qt::DotLine);
        painter->setPen(pen);
        // Shrinking by one pixel keeps the bottom and right lines inside the cell; on the rect's
        // own edge they would fall outside it.
        const QRect r = option.rect.adjusted(0, 0, -1, -1);
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (index.column() == kFirstShownColumn) painter->drawLine(r.topLeft(), r.bottomLeft());
        if (index.column() == kLastShownColumn) painter->drawLine(r.topRight(), r.bottomRight());
    }
    painter->restore();
}

}  // namespace loader
