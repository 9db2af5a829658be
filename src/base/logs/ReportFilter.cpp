/*
 * The caller's thread stores the search text and raises the latest number under the lock. The
 * worker sleeps until latest differs from taken, takes the text, and scans the log in chunks,
 * checking between chunks whether latest has moved on. Results and database failures go back as
 * queued signals carrying the search number.
 */
#include "logs/ReportFilter.h"

#include "store/DatabaseError.h"
#include "store/Log.h"

#include <QMutexLocker>

namespace {
// Rows read at a time; between two chunks the search looks whether it has been overtaken.
const int chunk_rows = 2048;
}  // namespace

ReportFilter::ReportFilter(qint64 last_id, QObject *parent)
    : QThread(parent)
    , last_id(last_id)
{ }

ReportFilter::~ReportFilter()
{
    {
        QMutexLocker locker(&lock);
        stopping = true;
        // Raising latest makes a scan under way see itself overtaken and return; the loop then
        // finds stopping and ends.
        ++latest;
        wake.wakeAll();
    }
    wait();
}

quint64 ReportFilter::search(const QString &text)
{
    QMutexLocker locker(&lock);
    wanted_text = text;
    const quint64 search = ++latest;
    wake.wakeAll();
    if (!isRunning())
        start();
    return search;
}

void ReportFilter::cancel()
{
    QMutexLocker locker(&lock);
    // Without a wake: the running scan gives up, and since taken then equals latest, the worker
    // goes back to sleep.
    taken = ++latest;
}

void ReportFilter::run()
{
    for (;;) {
        QString text;
        quint64 search = 0;
        {
            QMutexLocker locker(&lock);
            while (!stopping && taken == latest)
                wake.wait(&lock);
            if (stopping)
                return;
            text = wanted_text;
            // Marking the search as taken lets the wait above sleep until search() is called
            // again.
            search = taken = latest;
        }
        try {
            if (const std::optional<QVector<qint64>> ids = scan(text, search))
                QMetaObject::invokeMethod(
                    this, [this, search, ids] { emit found(search, *ids); }, Qt::QueuedConnection);
        } catch (const DatabaseError &error) {
            QMetaObject::invokeMethod(
                this, [this, search, reason = error.text()] { emit failed(search, reason); }, Qt::QueuedConnection);
        }
    }
}

std::optional<QVector<qint64>> ReportFilter::scan(const QString &text, quint64 search) const
{
    const QString wanted = text.toLower();
    QVector<qint64> ids;
    // Dated entries first, then undated ones, each range paged toward older entries from the last
    // entry of the chunk before.
    for (const Log::Range::Days days : {Log::Range::Days::Dated, Log::Range::Days::Undated}) {
        const Log::Range range{last_id, days};
        std::optional<Log> last;
        for (;;) {
            if (overtaken(search))
                return std::nullopt;
            const QVector<Log::DayEntry> chunk =
                Log::page(range, last ? &*last : nullptr, Log::Side::Older, 0, chunk_rows);
            for (const Log::DayEntry &row : chunk) {
                if (row.entry.title.toLower().contains(wanted) || row.entry.message.toLower().contains(wanted))
                    ids.append(row.entry.id);
            }
            // A chunk shorter than chunk_rows ends its range; one of exactly chunk_rows costs a
            // further read.
            if (chunk.size() < chunk_rows)
                break;
            last = chunk.last().entry;
        }
    }
    return ids;
}
