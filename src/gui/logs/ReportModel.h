#pragma once

#include "logs/LogPages.h"

#include <QAbstractTableModel>
#include <QVector>
#include <optional>

// The movement report's rows: the activity log as it stood when the report opened (the entries
// up to the largest id then), latest day first and within a day latest first, the entries
// without a day last; or only the entries a search kept, in that same order. Rows are read a
// page at a time as the view asks for them; the cells are the report's five texts.
class ReportModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ReportModel(QObject *parent = nullptr);

    // Takes the log as it stands now and shows every entry. Throws DatabaseError, and then
    // changes nothing.
    void load();
    qint64 last_id() const { return last; }
    void show_all();
    // Shows only the entries with these ids, in the order given.
    void show_only(const QVector<qint64> &ids);
    // Counts again the entries up to the last id that are still there. Throws DatabaseError, and
    // then changes nothing.
    void recount();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A read found fewer entries than counted: some were removed since the report opened. Raised
    // once, after the read returned, until the rows shown are counted or chosen again.
    void rows_lost();

private:
    const Log::DayEntry *row_at(int row) const;  // throws DatabaseError
    QVector<Log::DayEntry> read_kept(int start, int count) const;

    qint64 last = 0;
    Log::DayCounts counts;
    std::optional<QVector<qint64>> kept;
    mutable LogPages dated;
    mutable LogPages undated;
    mutable LogPages kept_rows;
    mutable bool failure_reported = false;
    mutable bool loss_reported = false;
};
