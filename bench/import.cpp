// Imports of large exchange files, measured in one process on the real main window.
//
//   import generate rules|logs COUNT FILE   writes an exchange file of COUNT records
//   import run rules|logs FILE              imports it through the File menu's command
//   import held rules|logs FILE             for comparison: reads it on a thread that stores each
//                                           record at once inside one transaction, so that the
//                                           write lock is held for the whole read
//
// "run" prints the time from the command to its closing box and to the end of the storing (-1
// where the command has no progress dialog) with the peak memory then, the longest stall of the GUI event
// loop meanwhile (a 10 ms timer notes the gaps between its ticks), the box shown and the records
// stored; peak memory is read from /usr/bin/time -v around it. Meanwhile another thread writes a
// file type every 20 ms through its own connection, as the sorting worker writes its log, and the
// longest of those writes and the number that failed (after SQLite's 5 s wait) are printed too.
// The suite root comes from OVRIN_ROOT.
#include "core/Error.h"
#include "core/Locations.h"
#include "logs/ExchangeReader.h"
#include "mainwindow/MainForm.h"
#include "store/Database.h"
#include "store/FileTypes.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "store/Transaction.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

int generate(const QString &kind, int count, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("[");
    for (int i = 0; i < count; ++i) {
        QByteArray record;
        if (kind == QLatin1String("rules"))
            record = "{\"id\": " + QByteArray::number(i + 1) + ", \"keyword\": \"invoice_" + QByteArray::number(i)
                + "|receipt\\\\d+\", \"file_type\": \"pdf\", \"destination\": \"C:\\\\Users\\\\me\\\\Documents\\\\"
                  "Sorted\\\\Invoices\\\\"
                + QByteArray::number(i % 97) + "\", \"enabled\": true, \"priority\": " + QByteArray::number(i % 10)
                + "}";
        else
            record = "{\"id\": " + QByteArray::number(i + 1) + ", \"timestamp\": \"2024-03-04 10:"
                + QByteArray::number(10 + i / 60 % 50) + ":" + QByteArray::number(10 + i % 50)
                + ".123456\", \"title\": \"File Sorted\", \"message\": \"Attempting to sort file: "
                  "/home/me/Desktop/a_"
                + QByteArray::number(i) + ".pdf\", \"file_size\": 2048}";
        file.write(i ? ", " + record : record);
    }
    file.write("]");
    return file.error() == QFileDevice::NoError ? 0 : 1;
}

// Writes a file type every 20 ms until stopped, noting the longest write and the failed ones.
class Writer : public QThread
{
public:
    std::atomic<bool> stop{false};
    qint64 longest_ms = 0;
    int failed = 0;

protected:
    void run() override
    {
        for (int i = 0; !stop; ++i) {
            QElapsedTimer write;
            write.start();
            try {
                FileTypes::create(QStringLiteral("bench%1").arg(i));
            } catch (const Error &) {
                ++failed;
            }
            longest_ms = std::max(longest_ms, write.elapsed());
            QThread::msleep(20);
        }
    }
};

// The peak resident memory so far.
qint64 peak_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void open_database()
{
    QDir().mkpath(Locations::directory_path());
    Database::set_path(Locations::program_database_file());
    Database::open_and_create_tables();
}

int held(const QString &kind, const QString &path)
{
    open_database();
    Writer writer;
    writer.start();
    QElapsedTimer total;
    total.start();
    QString failure;
    std::unique_ptr<QThread> import(QThread::create([&] {
        QFile file(path);
        try {
            if (!file.open(QIODevice::ReadOnly))
                throw Error(file.errorString());
            Transaction transaction(Database::connection());
            if (kind == QLatin1String("rules"))
                ExchangeReader::rules(file, [](const SortingRule &r) {
                    SortingRule::create(r.keyword, r.file_type, r.destination, r.priority, r.enabled);
                });
            else
                ExchangeReader::logs(file, [](const Log &e) { Log::create(e.title, e.message, 0, *e.timestamp()); });
            transaction.commit();
        } catch (const Error &error) {
            failure = error.text();
        }
    }));
    import->start();
    import->wait();
    const qint64 total_ms = total.elapsed();
    writer.stop = true;
    writer.wait();
    const int stored = kind == QLatin1String("rules") ? SortingRule::all().size() : Log::count();
    std::printf("import_ms %lld\nbox %s\nstored %d\nlongest_other_write_ms %lld\nother_writes_failed %d\n", total_ms,
                qPrintable(failure), stored, writer.longest_ms, writer.failed);
    return 0;
}

int run(int argc, char **argv, const QString &kind, const QString &path)
{
    QApplication application(argc, argv);
    open_database();
    MessageBox::setTesting(true);
    FileDialog::setTesting(true);
    MainForm window;
    window.show();

    QElapsedTimer since_tick;
    qint64 longest_stall = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { longest_stall = std::max(longest_stall, since_tick.restart()); });
    QElapsedTimer total;
    qint64 stored_ms = -1;
    qint64 stored_peak_kb = -1;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (!MessageBox::shown().isEmpty())
            application.quit();
    });
    QTimer::singleShot(0, [&] {
        FileDialog::setNextResult(path);
        total.start();
        since_tick.start();
        tick.start(10);
        done.start(10);
        // The command of the File menu, by the name of its handler.
        window
            .findChild<QAction *>(kind == QLatin1String("rules") ? QStringLiteral("import_rules")
                                                                 : QStringLiteral("import_logs"))
            ->trigger();
        // Gone when the records are stored, before the tab is reloaded and the box shown.
        if (auto *progress = window.findChild<QProgressDialog *>(QStringLiteral("import_progress")))
            QObject::connect(progress, &QObject::destroyed, [&] {
                stored_ms = total.elapsed();
                stored_peak_kb = peak_kb();
            });
    });
    Writer writer;
    writer.start();
    application.exec();
    const qint64 total_ms = total.elapsed();
    writer.stop = true;
    writer.wait();
    const int stored = kind == QLatin1String("rules") ? SortingRule::all().size() : Log::count();
    std::printf("import_ms %lld\nstored_ms %lld\nstored_peak_kb %lld\nlongest_gui_stall_ms %lld\nbox %s\nstored %d\n"
                "longest_other_write_ms %lld\nother_writes_failed %d\n",
                total_ms, stored_ms, stored_peak_kb, longest_stall, qPrintable(MessageBox::last().text), stored,
                writer.longest_ms, writer.failed);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const QStringList arguments = [&] {
        QStringList list;
        for (int i = 0; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (arguments.size() == 5 && arguments[1] == QLatin1String("generate"))
        return generate(arguments[2], arguments[3].toInt(), arguments[4]);
    if (arguments.size() == 4 && arguments[1] == QLatin1String("run"))
        return run(argc, argv, arguments[2], arguments[3]);
    if (arguments.size() == 4 && arguments[1] == QLatin1String("held"))
        return held(arguments[2], arguments[3]);
    std::fprintf(stderr, "usage: import generate rules|logs COUNT FILE | import run|held rules|logs FILE\n");
    return 2;
}
