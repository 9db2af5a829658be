#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class QSystemTrayIcon;
struct OutcomeRecord;

// Sums up in tray notifications what continuous sorting moved while the window is hidden: at
// most one summary every 10 s ("Sorted 3 files: report.pdf, photo.jpg and 1 more."), and a file
// that could not be moved in a notification of its own. Reads the activity log's outcome records
// on the GUI thread; an entry without one (imported) is read by its text.
class MoveNotifier : public QObject
{
    Q_OBJECT

public:
    // `wanted` tells whether a summary is to be shown now; what is written while it says no is
    // passed over.
    MoveNotifier(QSystemTrayIcon *tray, std::function<bool()> wanted, QObject *parent = nullptr);

    // From now on, what the log gains is told; called when continuous sorting starts over
    // these folders.
    void begin(const QStringList &watch_folders);
    // The activity log changed.
    void activity();

    static constexpr int interval_ms = 10000;

    // "Sorted 1 file: a.pdf.", "Sorted 2 files: a.pdf and b.jpg.",
    // "Sorted 3 files: a.pdf, b.jpg and 1 more."
    static QString summary(const QStringList &names, int count);
    // The name of the file that a "Successfully moved ..." message moved out of the watch folder,
    // or an empty text when the message is no such move: for an entry with its text alone.
    static QString moved_name(const QString &message, const QString &watch_folder);

private:
    void report();
    // The name of the file that an outcome moved out of a watch folder, or an empty text.
    QString moved_name(const OutcomeRecord &record) const;
    QString moved_name(const QString &message) const;

    QSystemTrayIcon *const tray;
    const std::function<bool()> wanted;
    QStringList watch_folders;
    qint64 last_id = -1;  // -1 until begin()
    // Moves not yet told: the first two names and the count.
    QStringList pending_names;
    int pending_moved = 0;
    QTimer timer;
    QElapsedTimer since_shown;
};
