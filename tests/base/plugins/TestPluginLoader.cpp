/*
 * Runs PluginLoader against real Qt plug-in modules built for the tests, copied into a fresh
 * plug-in folder for each case. Each case drops files into the folder, calls load_sorter_plugins,
 * and compares the instance texts with the expected list. It then learns which classes were made
 * by having every instance write its class name into a record file. ERROR and printed lines from
 * DiagnosticLog are caught through observers and matched as anchored regular expressions. Crash
 * handling is tested by running this same binary again as a child process, with the
 * --start-as-program argument, three times in a row. Folder and file permissions are varied to
 * show which places the loader refuses.
 */
#include "Startup.h"
#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "core/SingleInstance.h"
#include "plugins/PluginLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// What lies in the plug-in folder: a path in it -> the test module copied there, or nothing for a
// text file.
using Files = QMap<QString, QString>;

// Builds the path of a test module built with the tests; TEST_PLUGIN_MODULES is a string literal
// joined at compile time.
QString module_file(const QString &module)
{
    return QStringLiteral(TEST_PLUGIN_MODULES "/%1.so").arg(module);
}

// Collects the display text of each loaded plug-in in list order, for example "Zeta from
// zeta_alpha.so".
QStringList texts(const SorterPlugins &plugins)
{
    QStringList found;
    for (const SorterPlugins::Plugin &plugin : plugins.plugins())
        found << plugin.text;
    return found;
}

// The process initialisation of a program start, run in a child process of this test: a
// plug-in that crashes ends the child, not the test. The box text it would show is printed as
// "box: {text}"; then the plug-ins are told of one file.
int start_as_program(int argc, char **argv)
{
    // Only runs in the child process started by crashingPluginIsOffForOneStart.
    const QCoreApplication application(argc, argv);
    SingleInstance instance(Locations::directory_path());
    SorterPlugins plugins;
    QString warning;
    // Fills plugins and may set warning, the text the program would show in its box.
    const Result<Startup::Initialised> initialised = Startup::initialize_process(instance, &plugins, &warning);
    // Exit code 2 covers a failed or not-ready start, and the parent counts any nonzero code as a
    // crash.
    if (!initialised.ok() || initialised.value() != Startup::Initialised::Ready)
        return 2;
    // The parent compares standard output exactly against "box: " plus the text and a newline, so
    // nothing else may be printed when a warning is set.
    if (!warning.isEmpty())
        DiagnosticLog::print(QStringLiteral("box: ") + warning);
    // Telling the plug-ins of a file is what sets off the crash in the "hook" row.
    plugins.file_detected(Locations::join(Locations::directory_path(), QStringLiteral("told")));
    return 0;
}

// Names one way a test case makes the plug-in folder or a module unfit to load.
enum class Distrust {
    FolderWorldWritable,
    FolderGroupWritable,
    FolderOwnGroupWritable,
    FolderLinkToShared,
    FileWorldWritable,
    FileOfAnother
};

}  // namespace

// Lets Files and Distrust be used as QTest data columns.
Q_DECLARE_METATYPE(Files)
Q_DECLARE_METATYPE(Distrust)

// The loader on real Qt plug-ins built with the tests (tests/plugins/modules), in a real plug-in
// folder. The test modules' plug-ins write their class's name into the file they are told of, so
// the test sees which instances were made, of which class, in which order.
class TestPluginLoader : public QObject
{
    Q_OBJECT

    // Each case has a suite root of its own, kept to the end: a loaded module stays in the
    // process, and a new file at its path, or one given its freed inode, would be taken for it.
    std::vector<std::unique_ptr<QTemporaryDir>> roots;
    // Points into roots at the entry made by the last init, so it stays valid for the whole case.
    QTemporaryDir *root = nullptr;
    QStringList errors;
    QStringList printed;

    QString in_plugin_folder(const QString &path) const { return Locations::join(Locations::plugin_directory(), path); }

    // Keys are paths relative to the plug-in folder and may include a subfolder, which is made
    // first.
    void drop(const Files &files)
    {
        for (auto file = files.begin(); file != files.end(); ++file) {
            const QString path = in_plugin_folder(file.key());
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // An empty value means a text file that merely carries the given name, to check that a
            // non-module is reported and passed over.
            if (file.value().isEmpty()) {
                QFile text(path);
                QVERIFY(text.open(QIODevice::WriteOnly));
                text.write("Not a module, whatever its name says.\n");
            } else {
                QVERIFY2(QFile::copy(module_file(file.value()), path), qPrintable(path));
            }
        }
    }

    // The classes of the instances, in list order, as each writes its own when told of a file.
    QStringList told(const SorterPlugins &plugins) const
    {
        // The record file lies in this case's own root, so it starts out absent and earlier cases'
        // lines cannot leak in.
        const QString record = root->filePath(QStringLiteral("record"));
        plugins.file_detected(record);
        QFile file(record);
        // If no instance was made, nothing writes the file, so an empty list is returned.
        if (!file.open(QIODevice::ReadOnly))
            return {};  // no instance was told
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        // Only ERROR lines are kept, in the order they are logged; each case compares them as a
        // whole list.
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            if (level == DiagnosticLog::Level::Error)
                errors << message;
        });
        // Captures printed lines separately, so a case can tell a printed notice apart from an
        // error.
        DiagnosticLog::set_print_observer([this](const QString &line) { printed << line; });
    }

    void cleanupTestCase()
    {
        DiagnosticLog::set_observer({});
        DiagnosticLog::set_print_observer({});
    }

    void init()
    {
        // Each case gets a new root, and the old ones stay alive until the test object is
        // destroyed, as the comment on roots requires.
        roots.push_back(std::make_unique<QTemporaryDir>());
        root = roots.back().get();
        QVERIFY(root->isValid());
        // OVRIN_ROOT is set before plugin_directory is asked for, so the folder made next belongs
        // to this case's root.
        qputenv("OVRIN_ROOT", root->path().toLocal8Bit());
        QVERIFY(QDir().mkpath(Locations::plugin_directory()));
        errors.clear();
        printed.clear();
    }

    void loading_data()
    {
        // For each row, files is what is dropped into the folder before loading.
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("loaded");    // the texts of the instances, in list order
        QTest::addColumn<QStringList>("classes");   // their classes, in the same order
        QTest::addColumn<QStringList>("failures");  // the ERROR lines, as whole regular expressions
        const QStringList none;
        QTest::newRow("empty folder") << Files{} << none << none << none;
        // One module can yield several instances, listed here Zeta first and alpha second.
        QTest::newRow("Zeta and alpha") << Files{{QStringLiteral("zeta_alpha.so"), QStringLiteral("zeta_alpha")}}
                                        << QStringList{QStringLiteral("Zeta from zeta_alpha.so"),
                                                       QStringLiteral("alpha from zeta_alpha.so")}
                                        << QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha")} << none;
        // A module with only the base class yields no plug-in and no error.
        QTest::newRow("only the base") << Files{{QStringLiteral("only_base.so"), QStringLiteral("only_base")}} << none
                                       << none << none;
        QTest::newRow("one class under two names")
            << Files{{QStringLiteral("two_names.so"), QStringLiteral("two_names")}}
            << QStringList{QStringLiteral("First from two_names.so"), QStringLiteral("Second from two_names.so")}
            << QStringList{QStringLiteral("Twin"), QStringLiteral("Twin")} << none;
        // A name listed twice gives one plug-in, made from the class the later listing names.
        QTest::newRow("one name listed twice")
            << Files{{QStringLiteral("listed_twice.so"), QStringLiteral("listed_twice")}}
            << QStringList{QStringLiteral("Plugin from listed_twice.so")} << QStringList{QStringLiteral("Later")}
            << none;
        QTest::newRow("derived plug-in class")
            << Files{{QStringLiteral("derived.so"), QStringLiteral("derived")}}
            << QStringList{QStringLiteral("Base from derived.so"), QStringLiteral("Derived from derived.so")}
            << QStringList{QStringLiteral("Base"), QStringLiteral("Derived")} << none;
        // A file whose name starts with __ is skipped without an error.
        QTest::newRow("name beginning with __")
            << Files{{QStringLiteral("__zeta_alpha.so"), QStringLiteral("zeta_alpha")}} << none << none << none;
        // A module is not loaded under another suffix, and no error is logged for it.
        QTest::newRow("module under another kind's name")
            << Files{{QStringLiteral("zeta_alpha.txt"), QStringLiteral("zeta_alpha")}} << none << none << none;
        // Subfolders are not searched.
        QTest::newRow("module in a subfolder")
            << Files{{QStringLiteral("sub/zeta_alpha.so"), QStringLiteral("zeta_alpha")}} << none << none << none;
        // A failed module does not stop the others: two_names.so still loads, and one error names
        // notes.so.
        QTest::newRow("text file named like a module")
            << Files{{QStringLiteral("notes.so"), QStringLiteral("")},
                     {QStringLiteral("two_names.so"), QStringLiteral("two_names")}}
            << QStringList{QStringLiteral("First from two_names.so"), QStringLiteral("Second from two_names.so")}
            << QStringList{QStringLiteral("Twin"), QStringLiteral("Twin")}
            << QStringList{QStringLiteral(R"(Cannot load plug-in notes\.so: .*notes\.so.*)")};
        QTest::newRow("missing symbol")
            << Files{{QStringLiteral("missing_symbol.so"), QStringLiteral("missing_symbol")}} << none << none
            << QStringList{QStringLiteral(
                   R"(Cannot load plug-in missing_symbol\.so: .*undefined symbol: pindle_function_no_library_has.*)")};
        // A module built for interface version 0 is refused, and the message names both versions.
        QTest::newRow("earlier interface version")
            << Files{{QStringLiteral("old_interface.so"), QStringLiteral("old_interface")}} << none << none
            << QStringList{QStringLiteral(
                   R"(Cannot load plug-in old_interface\.so: its interface is com\.ovrin\.Pindle\.PluginModule/0; )"
                   R"(this program loads com\.ovrin\.Pindle\.PluginModule/1)")};
        // A constructor that throws drops only that class, while Sound from the same module is
        // still loaded.
        QTest::newRow("throwing constructor")
            << Files{{QStringLiteral("throwing_constructor.so"), QStringLiteral("throwing_constructor")}}
            << QStringList{QStringLiteral("Sound from throwing_constructor.so")} << QStringList{QStringLiteral("Sound")}
            << QStringList{QStringLiteral(
                   R"(Cannot load plug-in throwing_constructor\.so: constructing Faulty failed: no licence file)")};
    }

    void loading()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, loaded);
        QFETCH(QStringList, classes);
        QFETCH(QStringList, failures);
        drop(files);

        // The loaded set is const, and told only needs file_detected on it.
        const SorterPlugins plugins = PluginLoader::load_sorter_plugins();
        QCOMPARE(texts(plugins), loaded);
        QCOMPARE(told(plugins), classes);
        std::set<const PindlePlugin *> instances;
        for (const SorterPlugins::Plugin &plugin : plugins.plugins())
            instances.insert(plugin.instance.get());
        // Counting distinct instance pointers catches a single object listed under two texts.
        QCOMPARE(int(instances.size()), loaded.size());
        // Errors must match the expected list in count and order, and each must match its whole
        // pattern because the pattern is anchored.
        QCOMPARE(errors.size(), failures.size());
        for (int i = 0; i < failures.size(); ++i)
            QVERIFY2(
                QRegularExpression(QRegularExpression::anchoredPattern(failures.at(i))).match(errors.at(i)).hasMatch(),
                qPrintable(errors.at(i)));
        // None of these rows has a missing folder, so nothing may be printed.
        QVERIFY(printed.isEmpty());
    }

    // Modules are loaded in the order the folder lists them, which is not sorted by name.
    void modulesInTheFoldersOrder()
    {
        // The copies are made out of name order, so a sorted listing would differ from the
        // folder's own.
        for (const char *name : {"m3.so", "m1.so", "m5.so", "m2.so", "m4.so"})
            QVERIFY(QFile::copy(module_file(QStringLiteral("zeta_alpha")), in_plugin_folder(QLatin1String(name))));
        QStringList expected;
        // The expected order comes from a raw directory listing of the same folder, and each
        // module adds Zeta then alpha.
        for (const auto &entry :
             std::filesystem::directory_iterator(QFile::encodeName(Locations::plugin_directory()).toStdString())) {
            const QString name = QString::fromStdString(entry.path().filename().string());
            expected << QStringLiteral("Zeta from ") + name << QStringLiteral("alpha from ") + name;
        }
        QCOMPARE(texts(PluginLoader::load_sorter_plugins()), expected);
        QVERIFY(errors.isEmpty());
    }

    // A plug-in that ends the program, while it is made or in a hook, does so once: the next
    // start loads no plug-in, says which one ended it (box and ERROR line), and the start after
    // that loads them again.
    void crashingPluginIsOffForOneStart_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("while it is made") << "construct";
        QTest::newRow("in a hook") << "hook";
    }

    void crashingPluginIsOffForOneStart()
    {
        QFETCH(QString, when);
        drop(Files{{QStringLiteral("crashing.so"), QStringLiteral("crashing")},
                   {QStringLiteral("zeta_alpha.so"), QStringLiteral("zeta_alpha")}});
        // Runs this binary as a child with HOME set to the case's root, and with PINDLE_CRASH set
        // to the row's value, or empty, for the crashing module to read.
        const auto start = [&](const QString &crash, QString *out, QString *err) {
            QProcess program;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), root->path());
            environment.insert(QStringLiteral("PINDLE_CRASH"), crash);
            program.setProcessEnvironment(environment);
            // main sends this argument straight to start_as_program instead of the test runner.
            program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-as-program")});
            // A child still running after 60 seconds is counted as a crash, and out and err then
            // keep their earlier contents.
            if (!program.waitForFinished(60000))
                return QProcess::CrashExit;
            *out = QString::fromUtf8(program.readAllStandardOutput());
            *err = QString::fromUtf8(program.readAllStandardError());
            // A normal exit with code 0 is the only outcome reported as NormalExit.
            return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 ? QProcess::NormalExit
                                                                                           : QProcess::CrashExit;
        };
        QString out;
        QString err;
        // The first start is ended by the crashing plug-in.
        QCOMPARE(start(when, &out, &err), QProcess::CrashExit);

        // The second start loads no plug-in and reports the crash once: the box text on standard
        // output and exactly one ERROR line on standard error.
        QCOMPARE(start(when, &out, &err), QProcess::NormalExit);
        const QString text =
            QStringLiteral("Plug-in crashing.so ended the program; plug-ins are off until the next start.");
        QCOMPARE(out, QStringLiteral("box: ") + text + QLatin1Char('\n'));
        QCOMPARE(err.count(QStringLiteral("[ERROR] ")), 1);
        QVERIFY2(err.contains(QStringLiteral("[ERROR] ") + text + QLatin1Char('\n')), qPrintable(err));

        // The third start loads plug-ins again and shows no box.
        QCOMPARE(start(QString(), &out, &err), QProcess::NormalExit);
        QVERIFY2(out.contains(QStringLiteral("Loaded plugin: Crashing from crashing.so\n")), qPrintable(out));
        QVERIFY2(!out.contains(QStringLiteral("box: ")), qPrintable(out));
        // No plugin_running file may be left behind after a start that ended normally.
        QVERIFY(!QFileInfo::exists(Locations::join(Locations::directory_path(), QStringLiteral("plugin_running"))));
    }

    // Code is taken only from a folder and files of this user (or root) that no one else may
    // write to; otherwise one ERROR line names the place and why, and it is passed over.
    void untrustedPlacesArePassedOver_data()
    {
        // loaded is compared without regard to order, and an empty failure means no error may be
        // logged.
        QTest::addColumn<Distrust>("distrust");
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<QString>("failure");  // a whole regular expression; {folder} is the plug-in folder
        QTest::newRow("folder writable by all")
            << Distrust::FolderWorldWritable << QStringList()
            << R"(Plug-in folder {folder} is passed over: others may write to it \(mode 0777\))";
        QTest::newRow("folder writable by another group")
            << Distrust::FolderGroupWritable << QStringList()
            << R"(Plug-in folder {folder} is passed over: others may write to it \(mode 0775\))";
        // A folder writable only by the user's own group is accepted, so both modules load all
        // four instances.
        QTest::newRow("folder writable by the user's own group")
            << Distrust::FolderOwnGroupWritable
            << QStringList{QStringLiteral("Zeta from zeta_alpha.so"), QStringLiteral("alpha from zeta_alpha.so"),
                           QStringLiteral("First from two_names.so"), QStringLiteral("Second from two_names.so")}
            << QString();
        // The error reports mode 1777, which is the mode of the shared target and not of the link,
        // under the folder's own path.
        QTest::newRow("folder a link to a shared folder")
            << Distrust::FolderLinkToShared << QStringList()
            << R"(Plug-in folder {folder} is passed over: others may write to it \(mode 1777\))";
        // Only zeta_alpha.so is refused, and two_names.so in the same folder still loads.
        QTest::newRow("module writable by all")
            << Distrust::FileWorldWritable
            << QStringList{QStringLiteral("First from two_names.so"), QStringLiteral("Second from two_names.so")}
            << R"(Cannot load plug-in zeta_alpha\.so: others may write to it \(mode 0757\))";
        QTest::newRow("module of another user")
            << Distrust::FileOfAnother
            << QStringList{QStringLiteral("First from two_names.so"), QStringLiteral("Second from two_names.so")}
            << R"(Cannot load plug-in zeta_alpha\.so: it belongs to another user \(uid 65534\))";
    }

    void untrustedPlacesArePassedOver()
    {
        QFETCH(Distrust, distrust);
        QFETCH(QStringList, loaded);
        QFETCH(QString, failure);
        const QString folder = Locations::plugin_directory();
        // The plug-in folder is replaced by a link to a world-writable folder with the sticky bit
        // set, before the modules are dropped through it.
        if (distrust == Distrust::FolderLinkToShared) {
            const QString shared = root->filePath(QStringLiteral("shared"));
            QVERIFY(QDir().mkpath(shared));
            QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile::link(shared, folder));
        }
        drop(Files{{QStringLiteral("zeta_alpha.so"), QStringLiteral("zeta_alpha")},
                   {QStringLiteral("two_names.so"), QStringLiteral("two_names")}});
        const QByteArray module = QFile::encodeName(Locations::join(folder, QStringLiteral("zeta_alpha.so")));
        switch (distrust) {
        case Distrust::FolderWorldWritable: QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0); break;
        case Distrust::FolderGroupWritable:
            // Giving a folder to another group needs root, so the row is skipped otherwise.
            if (::geteuid() != 0)
                QSKIP("giving a folder to another group needs root");
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), ::geteuid(), 65534), 0);
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
            break;
        case Distrust::FolderOwnGroupWritable:
            // The group is set to the effective one so that the 0775 group-write bit refers to the
            // user's own group.
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), ::geteuid(), ::getegid()), 0);
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
            break;
        case Distrust::FolderLinkToShared: break;
        // Mode 0757 leaves the owner and group bits alone and lets others write the module.
        case Distrust::FileWorldWritable: QCOMPARE(::chmod(module.constData(), 0757), 0); break;
        case Distrust::FileOfAnother:
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            // Giving the module to uid 65534 needs root, so the row is skipped without it; the
            // same uid appears in the expected error text.
            QCOMPARE(::chown(module.constData(), 65534, 65534), 0);
            break;
        }

        const SorterPlugins plugins = PluginLoader::load_sorter_plugins();
        // A multiset compares texts and their counts but not their order.
        std::multiset<QString> found;
        for (const QString &text : texts(plugins))
            found.insert(text);
        QCOMPARE(found, std::multiset<QString>(loaded.begin(), loaded.end()));
        if (failure.isEmpty()) {
            QCOMPARE(errors, QStringList());
            return;
        }
        QCOMPARE(errors.size(), 1);
        // The folder path is escaped because it may hold characters that have meaning in a regular
        // expression.
        const QString expected = failure.replace(QStringLiteral("{folder}"), QRegularExpression::escape(folder));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected)).match(errors.first()).hasMatch(),
                 qPrintable(errors.first()));
    }

    void pluginFolderMissingOrUnreadable_data()
    {
        QTest::addColumn<bool>("file_in_its_place");
        QTest::addColumn<QString>("printed_line");  // {folder} stands for the plug-in folder
        QTest::addColumn<QString>("error_line");
        // A missing folder is only printed as a notice and is not an error.
        QTest::newRow("missing") << false << "Plugin directory {folder} does not exist." << QString();
        // A file at the folder's path is an ERROR with the system's reason, and nothing is
        // printed.
        QTest::newRow("a file in its place")
            << true << QString() << "Cannot read the plug-in folder {folder}: Not a directory";
    }

    void pluginFolderMissingOrUnreadable()
    {
        QFETCH(bool, file_in_its_place);
        QFETCH(QString, printed_line);
        QFETCH(QString, error_line);
        const QString folder = Locations::plugin_directory();
        // The folder made in init is removed, so that it is missing or replaced by a file.
        QVERIFY(QDir(folder).removeRecursively());
        if (file_in_its_place) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        // Neither case loads any plug-in.
        QVERIFY(PluginLoader::load_sorter_plugins().plugins().empty());
        // A null line in the data means no line is expected; the folder is put in literally
        // because these lines are compared as plain text.
        const auto expected = [&folder](QString line) {
            return line.isNull() ? QStringList() : QStringList{line.replace(QStringLiteral("{folder}"), folder)};
        };
        QCOMPARE(printed, expected(printed_line));
        QCOMPARE(errors, expected(error_line));
    }
};

int main(int argc, char **argv)
{
    // The check needs exactly one argument, so the child runs start_as_program without going
    // through QTest.
    if (argc == 2 && qstrcmp(argv[1], "--start-as-program") == 0)
        return start_as_program(argc, argv);
    // The application object is made here because main is written by hand instead of with
    // QTEST_MAIN.
    QCoreApplication application(argc, argv);
    TestPluginLoader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestPluginLoader.moc"
