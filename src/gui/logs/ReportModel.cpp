/*
 * Serves the movement report's rows from the activity log, bounded by the largest id taken at load
 * time. Without a search, rows come from two paged readers: dated entries first, then undated
 * ones, split at the dated count. After a search, a third reader fetches the kept ids one by one,
 * in the order given. Every page is joined with its entries' outcome records before ReportCells
 * formats the cells. Each method that changes what is shown does so inside a model reset, so the
 * view asks again for every row.
 */
#include "logs/ReportModel.h"

#include "core/DiagnosticLog.h"
#include "logs/ReportCells.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/OutcomeRecord.h"
#include "store/Transaction.h"

namespace {

enum Column { DateColumn, NameColumn, SizeColumn, DestinationColumn, ActionColumn, ColumnCount };

// The rows with the outcome records of their entries.
QVector<Log::DayEntry> with_outcomes(QVector<Log::DayEntry> rows)
{
    // One lookup covers the whole page instead of one per entry. A row with no record keeps the
    // outcome it was read with.
    QVector<qint64> ids;
    ids.reserve(rows.size());
    for (const Log::DayEntry &row : qAsConst(rows))
        ids.append(row.entry.id);
    const QHash<qint64, OutcomeRecord> records = OutcomeRecord::of_entries(ids);
    for (Log::DayEntry &row : rows) {
        const auto record = records.constFind(row.entry.id);
        if (record != records.constEnd())
            row.outcome = record.value();
    }
    return rows;
}

// Reads the rows of one part of the report, going on from a kept neighbour where there is one.
LogPages::Reader part_reader(const qint64 &last, Log::Range::Days days)
{
    // `last` is captured by reference, so the readers made in the constructor read up to whatever
    // id load stores later.
    return [&last, days](int start, int count, const Log *after, const Log *before) {
        const Log::Range range{last, days};
        // A kept neighbour lets the page continue from that entry, older after it or newer before
        // it. Without one, the page is found by its offset from the top of the part.
        if (after)
            return with_outcomes(Log::page(range, after, Log::Side::Older, 0, count));
        if (before)
            return with_outcomes(Log::page(range, before, Log::Side::Newer, 0, count));
        return with_outcomes(Log::page(range, nullptr, Log::Side::Older, start, count));
    };
}

}  // namespace

ReportModel::ReportModel(QObject *parent)
    : QAbstractTableModel(parent)
    , dated(part_reader(last, Log::Range::Days::Dated))
    , undated(part_reader(last, Log::Range::Days::Undated))
    , kept_rows([this](int start, int count, const Log *, const Log *) { return read_kept(start, count); })
{ }

void ReportModel::load()
{
    qint64 largest = 0;
    Log::DayCounts found;
    {
        // One read transaction, so that the counts are those of the entries up to that id.
        Transaction snapshot(Database::connection());
        largest = Log::largest_id();
        // Counting only up to that id keeps entries written afterwards out of the counts, just as
        // the readers bounded by `last` skip them.
        found = Log::count_by_day(largest);
    }
    // Nothing is changed until both reads have succeeded, so a DatabaseError thrown above leaves
    // the model as it was.
    beginResetModel();
    last = largest;
    counts = found;
    kept.reset();
    dated.clear();
    undated.clear();
    kept_rows.clear();
    loss_reported = false;
    endResetModel();
}

void ReportModel::show_all()
{
    // The counts are unchanged, so the dated and undated pages read earlier are still valid and
    // are kept.
    beginResetModel();
    kept.reset();
    kept_rows.clear();
    loss_reported = false;
    endResetModel();
}

void ReportModel::show_only(const QVector<qint64> &ids)
{
    beginResetModel();
    kept = ids;
    kept_rows.clear();
    loss_reported = false;
    endResetModel();
}

// The ids a search kept are chosen again by a new search; until then their rows stay as they are.
void ReportModel::recount()
{
    // This is read before the reset, so a throw changes nothing. `last` stays the same, so entries
    // written since still stay out.
    const Log::DayCounts found = Log::count_by_day(last);
    beginResetModel();
    counts = found;
    dated.clear();
    undated.clear();
    // The kept rows are not counted again here, so their loss stays reported until a new search
    // chooses them.
    if (!kept)
        loss_reported = false;
    endResetModel();
}

int ReportModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return kept ? kept->size() : counts.dated + counts.undated;
}

int ReportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const Log::DayEntry *row = nullptr;
    try {
        row = row_at(index.row());
    } catch (const DatabaseError &error) {
        // This flag is never cleared in this file, so only the first failure is logged.
        if (!failure_reported)
            DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + error.text());
        failure_reported = true;
    }
    // An entry removed since the report opened leaves its rows empty until they are counted again.
    if (!row) {
        // A null row after a read that did not fail means fewer entries were found than counted.
        // The signal is queued because its handler resets the model, which must not happen inside
        // data() while the view is painting.
        if (!failure_reported && !loss_reported) {
            loss_reported = true;
            QMetaObject::invokeMethod(
                const_cast<ReportModel *>(this), [this] { emit const_cast<ReportModel *>(this)->rows_lost(); },
                Qt::QueuedConnection);
        }
        return QVariant();
    }
    switch (index.column()) {
    case DateColumn: return row->day;
    case NameColumn: return row->entry.title;
    case SizeColumn: return ReportCells::size_text(row->file_size);
    case DestinationColumn: return ReportCells::destination(*row);
    default: return ReportCells::action(*row);
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        static const QString headers[] = {QStringLiteral("Date"), QStringLiteral("File Name"),
                                          QStringLiteral("File Size"), QStringLiteral("Destination Path"),
                                          QStringLiteral("Action Type")};
        return section >= 0 && section < ColumnCount ? headers[section] : QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ReportModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

const Log::DayEntry *ReportModel::row_at(int row) const
{
    if (kept)
        return kept_rows.at(row, kept->size());
    // For example, with 40 dated and 5 undated entries, rows 40 to 44 are read as rows 0 to 4 of
    // the undated part.
    if (row < counts.dated)
        return dated.at(row, counts.dated);
    return undated.at(row - counts.dated, counts.undated);
}

QVector<Log::DayEntry> ReportModel::read_kept(int start, int count) const
{
    QVector<Log::DayEntry> rows;
    rows.reserve(count);
    // An id whose entry is gone is skipped, so the page comes back shorter than asked. The report
    // treats that as rows lost.
    for (const qint64 id : kept->mid(start, count)) {
        if (const std::optional<Log::DayEntry> row = Log::day_entry(id))
            rows.append(*row);
    }
    return with_outcomes(rows);
}
