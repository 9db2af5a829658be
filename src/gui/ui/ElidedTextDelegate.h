#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// Draws each cell on one line, cut in the middle where it is too long (a path keeps its start
// and its file name), and shows the whole text as a tooltip over a cell that is cut.
class ElidedTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Sets the view's elide mode to the middle and makes this delegate the view's.
    static void install(QAbstractItemView *view);

    // Whether the cell's text does not fit the cell as the view lays it out.
    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
