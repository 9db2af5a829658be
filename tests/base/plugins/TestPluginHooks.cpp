#include "TestEnvironment.h"

#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "plugins/PluginLoader.h"
#include "sorting/SortingThread.h"
#include "store/SortingRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

namespace {

class Thrower : public PindlePlugin
{
public:
    void on_file_detected(const QString &) override { throw std::runtime_error("the hook failed"); }
    void on_sort_rule_applied(const QString &, const SortRule &) override { throw 42; }
};

// Records every hook it is told of, with the thread it is told on.
class Recorder : public PindlePlugin
{
public:
    void on_file_detected(const QString &file_path) override
    {
        record({QStringLiteral("on_file_detected"), file_path});
    }
    void on_sort_rule_applied(const QString &file_path, const SortRule &rule) override
    {
        record({QStringLiteral("on_sort_rule_applied"), file_path, rule.destination});
    }

    QStringList calls;
    QSet<QThread *> threads;

private:
    void record(const QStringList &call)
    {
        calls << call.join(QLatin1Char(' '));
        threads << QThread::currentThread();
    }
};

}  // namespace

// The hooks as a real one-shot run raises them on its worker thread, with a real program database
// and real files: seen by the example plug-in, loaded from the plug-in folder, and by plug-ins of
// the test's own.
class TestPluginHooks : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    QTemporaryDir base_dir;
    QString watch;
    QString pdf_folder;
    QString invoice_folder;
    QMutex errors_lock;  // written on the worker thread
    QStringList errors;

    // The rule that takes a file lying in the watch folder: its destination, or nothing.
    QString destination_of(const QString &name) const
    {
        if (name.endsWith(QLatin1String(".PDF")))
            return pdf_folder;
        return name.startsWith(QLatin1String("Invoice")) ? invoice_folder : QString();
    }

    // The names of the watch folder's files, in the order a pass takes them.
    QStringList listing() const { return QDir(watch).entryList(QDir::Files, QDir::Unsorted); }

    static QStringList lines_of(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void verify_sorted(const QStringList &names)
    {
        for (const QString &name : names) {
            const QString destination = destination_of(name);
            const QString now =
                destination.isEmpty() ? Locations::join(watch, name) : Locations::join(destination, name);
            QVERIFY2(QFileInfo::exists(now), qPrintable(now));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(base_dir.isValid());
        watch = base_dir.filePath(QStringLiteral("watch"));
        pdf_folder = base_dir.filePath(QStringLiteral("Sorted/PDF"));
        invoice_folder = base_dir.filePath(QStringLiteral("Sorted/Invoices"));
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            QMutexLocker locker(&errors_lock);
            if (level == DiagnosticLog::Level::Error)
                errors << message;
        });
    }

    void cleanupTestCase() { DiagnosticLog::set_observer({}); }

    void init()
    {
        TestEnvironment::clear_database();
        TestEnvironment::remove_tree(base_dir.filePath(QStringLiteral("Sorted")));
        TestEnvironment::remove_tree(watch);
        SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), pdf_folder);
        SortingRule::create(QStringLiteral("^invoice"), QStringLiteral("all"), invoice_folder);
        for (const char *name : {"Report.PDF", "Invoice_March.txt", "notes.md", "Scan.PDF"})
            TestEnvironment::write_file(Locations::join(watch, QLatin1String(name)));
        errors.clear();
    }

    // The example plug-in dropped into the plug-in folder is told of every file the pass starts
    // on and of every rule applied, with the file's new path and the rule's destination.
    void examplePluginToldOfEverySortedFile()
    {
        const QString counted = base_dir.filePath(QStringLiteral("counted.txt"));
        qputenv("PINDLE_COUNTING_PLUGIN_FILE", QFile::encodeName(counted));
        QVERIFY(QDir().mkpath(Locations::plugin_directory()));
        QVERIFY(QFile::copy(QStringLiteral(EXAMPLE_PLUGIN),
                            Locations::join(Locations::plugin_directory(), QStringLiteral("counting_plugin.so"))));
        const SorterPlugins plugins = PluginLoader::load_sorter_plugins();
        QCOMPARE(plugins.plugins().size(), size_t(1));
        QCOMPARE(plugins.plugins().front().text, QStringLiteral("CountingPlugin from counting_plugin.so"));

        const QStringList names = listing();
        SortingThread worker(QStringList{watch}, true, &plugins);
        worker.start();
        QVERIFY(worker.wait(60000));

        // The pass plans its files a batch at a time (all of these in one): each file is detected
        // before any of them is moved.
        QStringList expected;
        QStringList applied_lines;
        int detected = 0;
        int applied = 0;
        for (const QString &name : names) {
            expected << QStringList{QStringLiteral("on_file_detected"), QString::number(++detected),
                                    Locations::join(watch, name)}
                            .join(QLatin1Char('\t'));
            const QString destination = destination_of(name);
            if (!destination.isEmpty())
                applied_lines << QStringList{QStringLiteral("on_sort_rule_applied"), QString::number(++applied),
                                             Locations::join(destination, name), destination}
                                     .join(QLatin1Char('\t'));
        }
        QCOMPARE(lines_of(counted), expected + applied_lines);
        verify_sorted(names);
        QCOMPARE(errors, QStringList());
    }

    // A hook that throws is reported, the plug-ins after it are told all the same, and every file
    // is sorted; the hooks run on the worker's thread.
    void throwingHookDoesNotStopSorting()
    {
        SorterPlugins plugins;
        plugins.append(QStringLiteral("Thrower from test"), QStringLiteral("test"), std::make_unique<Thrower>());
        auto recorder = std::make_unique<Recorder>();
        const Recorder &seen = *recorder;
        plugins.append(QStringLiteral("Recorder from test"), QStringLiteral("test"), std::move(recorder));

        const QStringList names = listing();
        SortingThread worker(QStringList{watch}, true, &plugins);
        worker.start();
        QVERIFY(worker.wait(60000));

        // One batch: every file detected, then every move told.
        QStringList calls;
        QStringList failures;
        QStringList applied_calls;
        QStringList applied_failures;
        for (const QString &name : names) {
            const QString path = Locations::join(watch, name);
            calls << QStringLiteral("on_file_detected ") + path;
            failures << QStringLiteral("Plug-in Thrower from test failed in on_file_detected for %1: the hook failed")
                            .arg(path);
            const QString destination = destination_of(name);
            if (destination.isEmpty())
                continue;
            const QString moved = Locations::join(destination, name);
            applied_calls << QStringLiteral("on_sort_rule_applied %1 %2").arg(moved, destination);
            applied_failures << QStringLiteral("Plug-in Thrower from test failed in on_sort_rule_applied for %1: an "
                                               "exception of an unknown type")
                                    .arg(moved);
        }
        calls << applied_calls;
        failures << applied_failures;
        QCOMPARE(seen.calls, calls);
        QCOMPARE(seen.threads.size(), 1);  // the worker's
        QVERIFY(!seen.threads.contains(QThread::currentThread()));
        QCOMPARE(errors, failures);
        verify_sorted(names);
    }
};

QTEST_GUILESS_MAIN(TestPluginHooks)
#include "TestPluginHooks.moc"
