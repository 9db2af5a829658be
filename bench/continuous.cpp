// Continuous sorting, measured in one process: latency from a file's creation in the watch folder
// to its arrival in the destination, a burst of files sorted while the GUI thread keeps a large
// Log tab up to date, and how often an idle sorter wakes.
//
//   continuous latency pindle   FILES        Pindle sorts (a real MainForm, continuous run)
//   continuous latency external FILES        something else sorts (the script's inotifywait loop)
//   continuous burst FILES LOG_ENTRIES       Pindle sorts a burst; reports arrivals and GUI stalls
//   continuous split FILES FOLDERS           two writers create a burst of FILES at once, both in the
//                                            watch folder (FOLDERS 1) or one in each of two watch
//                                            folders (FOLDERS 2); reports arrivals and the time
//   continuous idle SECONDS                  sorting on, nothing happens: context switches of all
//                                            the program's threads over that time
//
// Environment: BENCH_WATCH and BENCH_DEST name the two folders; BENCH_WATCH2 the further watch
// folder of "split 2".
#include "FileSystemWatcher.h"
#include "core/Locations.h"
#include "logs/LogTab.h"
#include "mainwindow/MainForm.h"
#include "sorting/SortingCommands.h"
#include "store/Database.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "store/Transaction.h"
#include "store/WatchFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Records when each file name arrives in the destination folder.
class ArrivalWatch
{
public:
    explicit ArrivalWatch(const QString &folder)
        : watcher(FileSystemWatcher::create())
    {
        std::string error;
        const auto note = [this](const FileSystemEvent &event) {
            using Type = FileSystemEvent::Type;
            const std::string &path = event.event_type == Type::Moved ? event.dest_path : event.src_path;
            if (path.empty() || (event.event_type != Type::Moved && event.event_type != Type::Created))
                return;
            const std::string name = path.substr(path.find_last_of('/') + 1);
            std::lock_guard<std::mutex> lock(mutex);
            arrivals.emplace(name, SteadyClock::now());
        };
        if (!watcher->start(
                note, [] { std::fprintf(stderr, "arrival watch overflowed\n"); }, &error)
            || !watcher->add_folder(folder.toStdString(), &error))
            std::fprintf(stderr, "%s\n", error.c_str());
    }

    bool arrived(const std::string &name, SteadyClock::time_point *when)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = arrivals.find(name);
        if (found == arrivals.end())
            return false;
        *when = found->second;
        return true;
    }

    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return arrivals.size();
    }

private:
    std::unique_ptr<FileSystemWatcher> watcher;
    std::mutex mutex;
    std::unordered_map<std::string, SteadyClock::time_point> arrivals;
};

void write_file(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("content");
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

void spin_events(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Voluntary and involuntary context switches of every thread of this process so far.
long long context_switches()
{
    long long sum = 0;
    const QString tasks = QStringLiteral("/proc/self/task/");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return sum;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || (argc < 4 && QLatin1String(argv[1]) != QLatin1String("idle"))) {
        std::fprintf(stderr,
                     "usage: continuous latency pindle|external FILES | continuous burst FILES LOG_ENTRIES"
                     " | continuous split FILES FOLDERS | continuous idle SECONDS\n");
        return 2;
    }
    const QString mode = QString::fromLatin1(argv[1]);
    const QString watch = QString::fromLocal8Bit(qgetenv("BENCH_WATCH"));
    const QString dest = QString::fromLocal8Bit(qgetenv("BENCH_DEST"));
    const QString further = mode == QLatin1String("split") && QString::fromLatin1(argv[3]).toInt() == 2
        ? QString::fromLocal8Bit(qgetenv("BENCH_WATCH2"))
        : QString();
    const bool pindle_sorts = mode != QLatin1String("latency") || QLatin1String(argv[2]) == QLatin1String("pindle");
    const int files =
        (mode == QLatin1String("latency") ? QString::fromLatin1(argv[3]) : QString::fromLatin1(argv[2])).toInt();

    QApplication application(argc, argv);
    QDir().mkpath(Locations::directory_path());
    Database::set_path(Locations::program_database_file());
    Database::open_and_create_tables();

    MainForm *form = nullptr;
    if (pindle_sorts) {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), dest, 1);
        if (mode == QLatin1String("burst")) {
            Transaction transaction(Database::connection());
            const int entries = QString::fromLatin1(argv[3]).toInt();
            for (int i = 0; i < entries; ++i)
                Log::create(
                    QStringLiteral("File Sorting Activity"),
                    QStringLiteral("Successfully moved %1/old%2.txt to %3/old%2.txt").arg(watch).arg(i).arg(dest));
            transaction.commit();
        }
        if (!further.isEmpty())
            WatchFolder::create(further);
        form = new MainForm;
        form->findChild<SortingCommands *>()->set_watch_folder(watch);
        form->show();
        // The Log tab, as a user who watches the entries come.
        form->findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
        form->findChild<SortingCommands *>()->toggle_sorting();
        spin_events(1500);  // the watcher is registered
    }

    if (mode == QLatin1String("idle")) {
        // The event loop runs undisturbed: only the sorter's own wake-ups count.
        const int seconds = QString::fromLatin1(argv[2]).toInt();
        const long long before = context_switches();
        QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
        application.exec();
        std::printf("context_switches %lld\n", context_switches() - before);
        delete form;
        return 0;
    }

    ArrivalWatch arrivals(dest);
    if (mode == QLatin1String("latency")) {
        std::vector<double> latencies;
        std::vector<std::pair<std::string, SteadyClock::time_point>> created;
        for (int i = 0; i < files; ++i) {
            const std::string name = "latency" + std::to_string(i) + ".txt";
            created.emplace_back(name, SteadyClock::now());
            write_file(watch + QLatin1Char('/') + QString::fromStdString(name));
            spin_events(23);  // files arrive spread over the drain cycle
        }
        QElapsedTimer waited;
        waited.start();
        while (arrivals.count() < size_t(files) && waited.elapsed() < 30000)
            spin_events(20);
        for (const auto &[name, start] : created) {
            SteadyClock::time_point end;
            if (arrivals.arrived(name, &end))
                latencies.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        std::printf("arrived %zu of %d\n", latencies.size(), files);
        if (!latencies.empty())
            std::printf("median_ms %.1f\np99_ms %.1f\n", percentile(latencies, 0.5), percentile(latencies, 0.99));
    } else if (mode == QLatin1String("split")) {
        // Two writers at once, each with half of the files: the only difference between the two
        // forms is whether the halves land in one folder or in two.
        QElapsedTimer burst;
        burst.start();
        const auto writer = [&](const QString &folder, int first) {
            return QThread::create([folder, first, files] {
                for (int i = first; i < first + files / 2; ++i)
                    write_file(folder + QStringLiteral("/split%1.dat").arg(i));
            });
        };
        QThread *writers[] = {writer(watch, 0), writer(further.isEmpty() ? watch : further, files / 2)};
        for (QThread *thread : writers)
            thread->start();
        for (QThread *thread : writers)
            thread->wait();
        const qint64 created_ms = burst.elapsed();
        const size_t expected = size_t(files / 2 * 2);
        while (arrivals.count() < expected && burst.elapsed() < 600000)
            spin_events(20);
        std::printf("created_ms %lld\narrived %zu of %zu\ntotal_ms %lld\n", created_ms, arrivals.count(), expected,
                    burst.elapsed());
        for (QThread *thread : writers)
            delete thread;
    } else {
        qint64 longest_stall = 0;
        QElapsedTimer since_tick;
        since_tick.start();
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest_stall = std::max(longest_stall, since_tick.restart()); });
        ticker.start(5);
        QElapsedTimer burst;
        burst.start();
        std::atomic<qint64> created_ms{0};
        // Created from another thread, so the GUI thread's stalls during the whole burst count.
        QThread *creator = QThread::create([&] {
            for (int i = 0; i < files; ++i)
                write_file(watch + QStringLiteral("/burst%1.dat").arg(i));
            created_ms = burst.elapsed();
        });
        creator->start();
        while (arrivals.count() < size_t(files) && burst.elapsed() < 600000)
            spin_events(20);
        const qint64 total_ms = burst.elapsed();
        creator->wait();
        delete creator;
        spin_events(2000);  // the Log tab catches up with the last entries
        std::printf("created_ms %lld\narrived %zu of %d\ntotal_ms %lld\nlongest_gui_stall_ms %lld\nlog_rows %d\n",
                    created_ms.load(), arrivals.count(), files, total_ms, longest_stall,
                    form->findChild<LogTab *>()->model()->rowCount());
    }
    delete form;  // stops the sorting and waits for it
    return 0;
}
