/*
 * Keeps every cell of a view on one line, elided in the middle, and shows the full text as a
 * tooltip only when it does not fit. install gives the view a delegate parented to it.
 * initStyleOption clears wrapping for each cell, and helpEvent asks isCut before showing a
 * tooltip.
 */
#include "ui/ElidedTextDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

void ElidedTextDelegate::install(QAbstractItemView *view)
{
    view->setTextElideMode(Qt::ElideMiddle);
    view->setItemDelegate(new ElidedTextDelegate(view));
}

void ElidedTextDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A wrapped text is cut at its last visible line, which can hide a path's end.
    option->features &= ~QStyleOptionViewItem::WrapText;
}

bool ElidedTextDelegate::isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    // Measuring goes through initStyleOption, so the text, font and cleared wrap flag match what
    // painting uses.
    initStyleOption(&cell, index);
    if (cell.text.isEmpty())
        return false;
    const QWidget *widget = cell.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The text's room as the style draws it: its rectangle less the margin on either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // For example, a text rectangle 120 pixels wide with a margin of 3 leaves 114, so a text 115
    // pixels wide counts as cut.
    const int room = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).width() - 2 * margin;
    return cell.fontMetrics.horizontalAdvance(cell.text) > room;
}

bool ElidedTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    // A cell with its own tooltip, or a cell whose text fits, falls through to the base handler.
    if (event->type() == QEvent::ToolTip && index.isValid() && index.data(Qt::ToolTipRole).isNull()
        && isCut(option, index)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(), option.rect);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
