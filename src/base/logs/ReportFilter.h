#pragma once

#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>
#include <QWaitCondition>
#include <atomic>
#include <optional>

// Narrows the movement report on a thread of its own, so that typing never waits for it: finds
// the entries, up to the report's last id and in the report's order, whose lower-cased title or
// lower-cased message contains the lower-cased search text. A new search overtakes the one
// running, which gives up at its next chunk of rows; only the latest search reports a result.
class ReportFilter : public QThread
{
    Q_OBJECT

public:
    explicit ReportFilter(qint64 last_id, QObject *parent = nullptr);
    // Gives up the search running and waits for the thread to end.
    ~ReportFilter() override;

    // Starts a search for the text and returns its number, which its result carries.
    quint64 search(const QString &text);
    // Gives up the search running or waiting, if any.
    void cancel();

    const qint64 last_id;

signals:
    // Raised on the thread that owns this object, for a search that was not overtaken.
    void found(quint64 search, const QVector<qint64> &ids);
    void failed(quint64 search, const QString &reason);

protected:
    void run() override;

private:
    // The ids found, or nothing once the search has been overtaken. Throws DatabaseError.
    std::optional<QVector<qint64>> scan(const QString &text, quint64 search) const;
    bool overtaken(quint64 search) const { return latest != search; }

    QMutex lock;
    QWaitCondition wake;
    QString wanted_text;  // guarded by lock, with the two below
    quint64 taken = 0;    // the last search the thread took up
    bool stopping = false;
    std::atomic<quint64> latest{0};
};
