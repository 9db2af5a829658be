#include "logs/LogTableModel.h"

#include "core/DiagnosticLog.h"
#include "store/Database.h"
#include "store/DatabaseError.h"
#include "store/Transaction.h"

namespace {

std::optional<Log> newest_entry()
{
    const QVector<Log::DayEntry> top = Log::page(Log::Range(), nullptr, Log::Side::Older, 0, 1);
    return top.isEmpty() ? std::nullopt : std::optional<Log>(top.first().entry);
}

}  // namespace

// Rows are read among the entries counted, those up to the largest id taken in: entries written
// since would shift every row read from the top until a refresh takes them in.
LogTableModel::LogTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , pages([this](int start, int count, const Log *after, const Log *before) {
        const Log::Range counted{largest_id};
        if (after)
            return Log::page(counted, after, Log::Side::Older, 0, count);
        if (before)
            return Log::page(counted, before, Log::Side::Newer, 0, count);
        return Log::page(counted, nullptr, Log::Side::Older, start, count);
    })
{ }

int LogTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows;
}

int LogTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant LogTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const Log::DayEntry *row = nullptr;
    try {
        row = pages.at(index.row(), rows);
    } catch (const DatabaseError &error) {
        if (!reload_requested)
            DiagnosticLog::error(QStringLiteral("Cannot read the activity log: ") + error.text());
    }
    if (!row) {
        request_reload();
        return QVariant();
    }
    const auto typed_text = typed.constFind({row->entry.id, index.column()});
    if (typed_text != typed.constEnd())
        return *typed_text;
    switch (index.column()) {
    case 0: return row->entry.display_time();
    case 1: return row->entry.title;
    default: return row->entry.message;
    }
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        static const QString headers[] = {QStringLiteral("Timestamp"), QStringLiteral("Title"),
                                          QStringLiteral("Message")};
        return section >= 0 && section < 3 ? headers[section] : QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// As a table widget's cells: selectable and editable, though nothing typed is stored.
Qt::ItemFlags LogTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

bool LogTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const Log::DayEntry *row = nullptr;
    try {
        row = pages.at(index.row(), rows);
    } catch (const DatabaseError &) {
        // Unreadable: there is no entry to show the text in.
    }
    if (!row)
        return false;
    typed.insert({row->entry.id, index.column()}, value.toString());
    emit dataChanged(index, index);
    return true;
}

void LogTableModel::reload()
{
    int count = 0;
    std::optional<Log> top;
    qint64 largest = 0;
    {
        // One read transaction, so that the count, the newest entry and the largest id agree.
        Transaction snapshot(Database::connection());
        count = Log::count();
        top = newest_entry();
        largest = Log::largest_id();
    }
    beginResetModel();
    rows = count;
    newest = top;
    largest_id = largest;
    pages.clear();
    typed.clear();
    reload_requested = false;
    endResetModel();
}

void LogTableModel::refresh()
{
    if (!newest) {
        reload();  // nothing counted yet, so nothing to keep
        return;
    }
    Log::Written written;
    int newer = 0;
    bool intact = false;
    std::optional<Log> top;
    {
        Transaction snapshot(Database::connection());
        written = Log::written_after(largest_id);
        newer = Log::count_newer_than(*newest);
        intact = kept_rows_intact();
        top = newest_entry();
    }
    // Entries written since go on top only when they are exactly the entries newer than the
    // top row: an import of older entries, or a top row removed, needs a reload.
    if (!intact || newer != written.count || !top) {
        reload();
        return;
    }
    forget_typed();
    reload_requested = false;
    if (written.count == 0)
        return;
    beginInsertRows(QModelIndex(), 0, written.count - 1);
    pages.shift(written.count);
    rows += written.count;
    newest = top;
    largest_id = written.largest_id;
    endInsertRows();
}

// The newest row and every kept page still hold the same entries in the same order. Entries
// removed elsewhere in the log show when their rows are read, as a read that comes up short.
bool LogTableModel::kept_rows_intact() const
{
    if (Log::ids_from(*newest, 1) != QVector<qint64>{newest->id})
        return false;
    for (const LogPages::Page &page : pages.kept()) {
        QVector<qint64> ids;
        ids.reserve(page.rows.size());
        for (const Log::DayEntry &row : page.rows)
            ids.append(row.entry.id);
        if (Log::ids_from(page.rows.first().entry, page.rows.size()) != ids)
            return false;
    }
    return true;
}

void LogTableModel::forget_typed()
{
    if (typed.isEmpty())
        return;
    typed.clear();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 2));
}

void LogTableModel::request_reload() const
{
    if (reload_requested)
        return;
    reload_requested = true;
    auto *self = const_cast<LogTableModel *>(this);
    QMetaObject::invokeMethod(
        self, [self] { emit self->reload_needed(); }, Qt::QueuedConnection);
}
