// Driver of bench/scale: the real program's start-up, Log tab, movement report and "Run Rules Now"
// with activity logs of many sizes. The start and run modes go through the program's own start-up
// (Startup::run) with a watcher on the application's events; nothing of the program is replaced.
//
//   scale make ENTRIES   a program database below OVRIN_ROOT with ENTRIES activity-log entries
//   scale start TEXT     starts, waits for the main window, shows the Log tab (resident memory taken
//                        then), opens the movement report and types TEXT into its search field one
//                        letter every 150 ms; prints shown_ms, log_tab_ms, rss_kb, report_ms,
//                        typing_stall_ms, filter_ms, rows
//   scale run WATCH      starts, shows the Log tab and runs "Run Rules Now" on WATCH; prints
//                        pass_stall_ms when the pass has ended
//
// Environment: BENCH_START_NS, the wall-clock time (date +%s%N) at which the process was started.
#include "Startup.h"
#include "core/Locations.h"
#include "logs/ReportCommands.h"
#include "logs/ReportWindow.h"
#include "mainwindow/MainForm.h"
#include "sorting/SortingCommands.h"
#include "sorting/SortingThread.h"
#include "store/Database.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

QString mode;
QString argument;

qint64 wall_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

qint64 resident_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Entries as years of sorting leave them: for each file a "File Sorted" entry with its size and a
// "File Sorting Activity" entry for its move a second later, a minute between files; every tenth
// file's two entries carry the same timestamp.
int make_database(qint64 entries)
{
    QDir().mkpath(Locations::directory_path());
    Database::set_path(Locations::program_database_file());
    Database::open_and_create_tables();
    Database::connection().run(
        QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k + 1 < ?), "
            "f(k, name, folder) AS (SELECT k, "
            "  CASE (k / 2) % 6 WHEN 0 THEN 'report' WHEN 1 THEN 'Invoice' WHEN 2 THEN 'IMG_' WHEN 3 THEN 'notes' "
            "  WHEN 4 THEN 'holiday' ELSE 'draft' END || printf('%07d', k / 2) || "
            "  CASE (k / 2) % 5 WHEN 0 THEN '.pdf' WHEN 1 THEN '.jpg' WHEN 2 THEN '.docx' WHEN 3 THEN '.zip' "
            "  ELSE '.txt' END, "
            "  CASE (k / 2) % 5 WHEN 0 THEN 'Documents' WHEN 1 THEN 'Images' WHEN 2 THEN 'Word' WHEN 3 THEN "
            "  'Archives' ELSE 'Text' END FROM n) "
            "INSERT INTO \"log\" (\"timestamp\", \"title\", \"message\", \"file_size\") "
            "SELECT strftime('%Y-%m-%d %H:%M:%S', '2021-01-01', '+' || (k / 2 * 60 + (k % 2) * ((k / 2) % 10 > 0)) || "
            "  ' seconds') || printf('.%06d', (k / 2 * 7919) % 1000000), "
            "  CASE k % 2 WHEN 0 THEN 'File Sorted' ELSE 'File Sorting Activity' END, "
            "  CASE k % 2 WHEN 0 THEN 'File /home/user/Desktop/' || name || ' sorted.' "
            "  ELSE 'Successfully moved /home/user/Desktop/' || name || ' to /home/user/Sorted/' || folder || '/' || "
            "  name END, "
            "  CASE k % 2 WHEN 0 THEN 1000 + (k * 104729) % 50000000 ELSE 0 END FROM f"),
        {entries});
    return 0;
}

MainForm *main_form()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = qobject_cast<MainForm *>(widget))
            return form;
    }
    return nullptr;
}

// Calls `then` once a window with this title has been exposed and the events then waiting have
// been handled, that is once it has been painted.
class ExposeWatch : public QObject
{
public:
    ExposeWatch(const QString &title, std::function<void()> then)
        : title(title)
        , then(std::move(then))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && object->isWindowType()) {
            auto *window = static_cast<QWindow *>(object);
            if (window->title() == title && window->isExposed()) {
                qApp->removeEventFilter(this);
                QTimer::singleShot(0, qApp, then);
                deleteLater();
            }
        }
        return false;
    }

private:
    const QString title;
    const std::function<void()> then;
};

// The longest time between two turns of the GUI event loop since the last restart.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        since_tick.start();
        ticker.setTimerType(Qt::PreciseTimer);
        connect(&ticker, &QTimer::timeout, this, [this] {
            longest = std::max(longest, since_tick.restart());
            // A copy: the action may replace itself.
            if (const std::function<void()> action = on_tick)
                action();
        });
        ticker.start(5);
    }
    void restart()
    {
        longest = 0;
        since_tick.restart();
    }

    qint64 longest = 0;
    std::function<void()> on_tick;

private:
    QTimer ticker;
    QElapsedTimer since_tick;
};

void finish()
{
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

void after(int milliseconds, std::function<void()> action)
{
    QTimer::singleShot(milliseconds, qApp, std::move(action));
}

// Types one letter after the other, 150 ms apart; calls `then` right after the last.
void type_letters(QLineEdit *field, const QString &text, int index, std::function<void()> then)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (text.at(index).toUpper().unicode() - 'A'), Qt::NoModifier,
                    text.mid(index, 1));
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, text.mid(index, 1));
    QCoreApplication::sendEvent(field, &release);
    if (index + 1 == text.size())
        then();
    else
        after(150, [=] { type_letters(field, text, index + 1, then); });
}

// The report's rows that the search text must leave, counted by SQLite (the texts are ASCII).
int expected_rows(const QString &text)
{
    return Database::connection()
        .value(QStringLiteral("SELECT COUNT(*) FROM \"log\" WHERE \"title\" LIKE ? OR \"message\" LIKE ?"),
               {QString(QStringLiteral("%") + text + QStringLiteral("%")),
                QString(QStringLiteral("%") + text + QStringLiteral("%"))})
        .toInt();
}

void measure_report(MainForm *form, StallMeter *stalls)
{
    QElapsedTimer opening;
    opening.start();
    new ExposeWatch(QStringLiteral("Ultimate File Movement Report"), [=] {
        std::printf("report_ms %lld\n", opening.elapsed());
        ReportWindow *report = form->findChildren<ReportWindow *>().last();
        QAbstractItemView *table = report->findChild<QAbstractItemView *>();
        const int expected = expected_rows(argument);
        stalls->restart();
        type_letters(report->searchField, argument, 0, [=] {
            auto *typed = new QElapsedTimer;
            typed->start();
            stalls->on_tick = [=] {
                if (table->model()->rowCount() != expected && typed->elapsed() < 600000)
                    return;
                stalls->on_tick = nullptr;
                std::printf("filter_ms %lld\nrows %d of %d\n", typed->elapsed(), table->model()->rowCount(), expected);
                after(500, [=] {
                    std::printf("typing_stall_ms %lld\n", stalls->longest);
                    delete typed;
                    finish();
                });
            };
        });
    });
    ReportCommands::showReportWindow(form);
}

void measure_start()
{
    const qint64 started = qEnvironmentVariable("BENCH_START_NS").toLongLong();
    new ExposeWatch(QStringLiteral("OVRIN:Pindle"), [started] {
        std::printf("shown_ms %.1f\n", double(wall_ns() - started) / 1e6);
        auto *stalls = new StallMeter;
        after(1000, [stalls] {
            MainForm *form = main_form();
            QElapsedTimer showing;
            showing.start();
            // The Log tab: the log is read when first shown.
            form->findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
            QCoreApplication::processEvents();
            form->repaint();
            std::printf("log_tab_ms %lld\nrss_kb %lld\n", showing.elapsed(), resident_kb());
            measure_report(form, stalls);
        });
    });
}

void measure_run()
{
    new ExposeWatch(QStringLiteral("OVRIN:Pindle"), [] {
        MainForm *form = main_form();
        // The Log tab, as a user who watches the pass.
        form->findChild<QTabWidget *>(QStringLiteral("tab_widget"))->setCurrentIndex(1);
        form->findChild<SortingCommands *>()->set_watch_folder(argument);
        auto *stalls = new StallMeter;
        after(500, [=] {
            stalls->restart();
            form->findChild<SortingCommands *>()->run_rules_now();
            stalls->on_tick = [=] {
                if (form->findChild<SortingCommands *>()->worker()->isRunning())
                    return;
                stalls->on_tick = nullptr;
                after(500, [=] {
                    std::printf("pass_stall_ms %lld\n", stalls->longest);
                    finish();
                });
            };
        });
    });
}

void install_measurements()
{
    if (mode == QLatin1String("start"))
        measure_start();
    else if (mode == QLatin1String("run"))
        measure_run();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_measurements)

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: scale make ENTRIES | scale start TEXT | scale run WATCH\n");
        return 2;
    }
    mode = QString::fromLocal8Bit(argv[1]);
    argument = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("make")) {
        QCoreApplication application(argc, argv);
        return make_database(argument.toLongLong());
    }
    if (mode != QLatin1String("start") && mode != QLatin1String("run"))
        return 2;
    return Startup::run(argc, argv);
}
