#pragma once

#include "logs/LogPages.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPair>
#include <optional>

// The Log tab's rows: every activity-log entry newest first, as "Timestamp", "Title" and
// "Message". The entries are counted, not read; a row is read with its page when the view asks
// for it. Text typed into a cell is shown in its place until the next reload or refresh.
class LogTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit LogTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Takes the log as it stands now: counts the entries again and forgets every row read and
    // every text typed. Throws DatabaseError, and then changes nothing.
    void reload();
    // Puts the entries written since the last reload or refresh on top and forgets the texts
    // typed, at a cost in proportion to those entries. When the log changed otherwise (older
    // entries imported, entries shown removed), it reloads. Throws DatabaseError, and then
    // changes nothing.
    void refresh();

signals:
    // Reading a row found the log changed in a way that no refresh has taken in, or unreadable:
    // a reload is due. Raised once until the next reload or refresh, after the read returned.
    void reload_needed();

private:
    bool kept_rows_intact() const;
    void forget_typed();
    void request_reload() const;

    mutable LogPages pages;
    int rows = 0;
    std::optional<Log> newest;
    qint64 largest_id = 0;
    // Text typed into a cell, by entry id and column.
    QHash<QPair<qint64, int>, QString> typed;
    mutable bool reload_requested = false;
};
