#include "Boxes.h"
#include "DevHub.h"
#include "TestEnvironment.h"
#include "UpdateArchives.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/Locations.h"
#include "suite/SuiteDatabase.h"
#include "update/HandOff.h"
#include "update/ProgramVersion.h"
#include "update/UpdateOffer.h"
#include "update/UpdateOutcome.h"
#include "update/UpdateStep.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using UpdateArchives::Entry;
Q_DECLARE_METATYPE(QList<Entry>)

// The update offer and the update step against the development hub, with signed archives and the
// real updater (built beside this test).
class TestUpdateStep : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    DevHub hub;
    QString keys;  // the trusted key pair, without its suffixes
    QString installed;
    QString marker;
    QStringList info_lines;

    QString served(const QString &name) const { return QDir(hub.downloads_folder()).filePath(name); }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    void set_public_key(const QString &key)
    {
        QSettings settings(Locations::settings_file(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("update/public_key"), key);
    }

    // The new version: a script that leaves the marker when it is started.
    QByteArray new_version() const { return "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n"; }

    // A signed archive on the hub holding the new version and a note beside it.
    void serve(const QString &name, const QList<Entry> &entries, bool signed_archive = true)
    {
        UpdateArchives::write_zip(served(name), entries);
        QFile::remove(served(name) + QStringLiteral(".minisig"));
        if (signed_archive)
            QVERIFY(UpdateArchives::sign(served(name), keys));
    }

    QList<Entry> good_entries() const
    {
        return {{QStringLiteral("pindle"), new_version()}, {QStringLiteral("notes.txt"), "what is new"}};
    }

    static ProgramInfo record(const QVariant &download_location, const QVariant &exe_location,
                              const QVariant &version_number = UpdateArchives::kVersion)
    {
        ProgramInfo info;
        info.members = {{QStringLiteral("program_id"), qint64(7)},
                        {QStringLiteral("version_number"), version_number},
                        {QStringLiteral("exe_location"), exe_location},
                        {QStringLiteral("download_location"), download_location}};
        return info;
    }

    static QStringList boxes()
    {
        QStringList shown;
        for (const MessageBox::Shown &box : MessageBox::shown())
            shown << QStringLiteral("%1 %2: %3").arg(QLatin1String(kind_name(box.kind)), box.title, box.text);
        return shown;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(hub.started());
        hub.write_settings(QString::fromLatin1(DevHub::kApiKey), QString(), 3000);
        SuiteDatabase::check_and_initialize_db();  // the offer keeps the stored record beside the new one
        MessageBox::setTesting(true);
        ProgramVersion::set_running(QStringLiteral("1.0.0"));
        DiagnosticLog::set_observer([this](DiagnosticLog::Level level, const QString &message) {
            if (level == DiagnosticLog::Level::Info)
                info_lines << message;
        });
        keys = QDir(environment.root()).filePath(QStringLiteral("trusted"));
        QVERIFY(UpdateArchives::make_keys(keys));
        set_public_key(UpdateArchives::public_key(keys));
        installed = QDir(environment.home()).filePath(QStringLiteral("Program/pindle"));
        marker = QDir(environment.home()).filePath(QStringLiteral("started.txt"));
        serve(QStringLiteral("update.zip"), good_entries());
    }

    void init()
    {
        hub.reset();
        MessageBox::clearShown();
        info_lines.clear();
        set_public_key(UpdateArchives::public_key(keys));
        TestEnvironment::remove_tree(Locations::updates_dir());
        TestEnvironment::write_file(installed, "old version");
    }

    // The offer's branches up to the download, which fails here at the hub's 404.
    void offer_data()
    {
        QTest::addColumn<QVariant>("version_number");
        QTest::addColumn<QVariant>("download_location");
        QTest::addColumn<QVariant>("exe_location");
        QTest::addColumn<int>("answer");  // to the question; NoButton: the box's default
        QTest::addColumn<QStringList>("shown");
        const QString url = QStringLiteral("https://127.0.0.1/x.zip");
        const QString unavailable =
            QStringLiteral("Warning Update Unavailable: The download URL or executable location is missing.");
        const QString question = QStringLiteral("Question Update Available: A new version is available. Do you want "
                                                "to download and use the new version?");
        const QString cancelled = QStringLiteral("Information Update Cancelled: The update has been cancelled.");
        const QVariant later(UpdateArchives::kVersion);
        QTest::newRow("no download location")
            << later << QVariant() << QVariant(installed) << int(QMessageBox::Yes) << QStringList{unavailable};
        QTest::newRow("empty executable location")
            << later << QVariant(url) << QVariant(QString()) << int(QMessageBox::Yes) << QStringList{unavailable};
        QTest::newRow("No") << later << QVariant(url) << QVariant(installed) << int(QMessageBox::No)
                            << QStringList{question, cancelled};
        QTest::newRow("closed without an answer: No, the default")
            << later << QVariant(url) << QVariant(installed) << int(QMessageBox::NoButton)
            << QStringList{question, cancelled};
        QTest::newRow("Yes, then the archive is not on the hub")
            << later << QVariant(QStringLiteral("missing.zip")) << QVariant(installed) << int(QMessageBox::Yes)
            << QStringList{question,
                           QStringLiteral("Critical Download Error: An error occurred: Error transferring "
                                          "{url} - server replied: Not Found")};
    }

    void offer()
    {
        QFETCH(QVariant, version_number);
        QFETCH(QVariant, download_location);
        QFETCH(QVariant, exe_location);
        QFETCH(int, answer);
        QFETCH(QStringList, shown);
        if (download_location.toString() == QLatin1String("missing.zip")) {
            download_location = hub.download_url(QStringLiteral("missing.zip"));
            shown.last().replace(QStringLiteral("{url}"), download_location.toString());
        }
        if (answer != QMessageBox::NoButton)
            MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));

        QVERIFY(!UpdateOffer::offer_update(record(download_location, exe_location, version_number), installed));
        QCOMPARE(boxes(), shown);
        QCOMPARE(read(installed), QByteArray("old version"));
        // The 404 was seen before any file was made.
        QVERIFY(!QFileInfo::exists(HandOff::updater_copy()));
        QCOMPARE(QDir(Locations::updates_dir()).entryList(QDir::Files), QStringList());
    }

    // What cannot be installed is never offered: an older or the same version (a rollback to a
    // genuinely signed old archive), no key to check the signature, an install folder this user
    // cannot write. One INFO line says why, no box is shown, nothing is downloaded.
    void notOffered_data()
    {
        QTest::addColumn<QVariant>("version_number");
        QTest::addColumn<QString>("public_key");  // "trusted" or the configured text
        QTest::addColumn<bool>("read_only");
        QTest::addColumn<QString>("why");
        const QString trusted = QStringLiteral("trusted");
        const QString not_newer = QStringLiteral("it is not newer than the running version 1.0.0");
        QTest::newRow("older") << QVariant(QStringLiteral("0.9.0")) << trusted << false << not_newer;
        QTest::newRow("the same") << QVariant(QStringLiteral("1.0.0")) << trusted << false << not_newer;
        QTest::newRow("the same, shorter") << QVariant(QStringLiteral("1.0")) << trusted << false << not_newer;
        QTest::newRow("older by number, later as text")
            << QVariant(QStringLiteral("0.10")) << trusted << false << not_newer;
        QTest::newRow("a number, not newer") << QVariant(1) << trusted << false << not_newer;
        QTest::newRow("not a version") << QVariant(QStringLiteral("2.0-beta")) << trusted << false << not_newer;
        QTest::newRow("no version") << QVariant() << trusted << false << not_newer;
        QTest::newRow("no key configured")
            << QVariant(QStringLiteral("1.0.1")) << QString() << false << "no update key configured";
        QTest::newRow("an install folder this user cannot write")
            << QVariant(QStringLiteral("1.10")) << trusted << true
            << "installed by the package manager: update it there ({folder} cannot be written)";
    }

    void notOffered()
    {
        QFETCH(QVariant, version_number);
        QFETCH(QString, public_key);
        QFETCH(bool, read_only);
        QFETCH(QString, why);
        set_public_key(public_key == QLatin1String("trusted") ? UpdateArchives::public_key(keys) : public_key);
        const QString folder = QFileInfo(installed).path();
        if (read_only)
            QVERIFY(TestEnvironment::make_read_only(folder));

        const bool handed_off = UpdateOffer::offer_update(
            record(hub.download_url(QStringLiteral("update.zip")), installed, version_number), installed);
        if (read_only)
            QVERIFY(TestEnvironment::make_writable(folder));
        QVERIFY(!handed_off);
        QCOMPARE(boxes(), QStringList());
        QCOMPARE(info_lines,
                 QStringList{QStringLiteral("Version \"%1\" on the hub is not offered: %2.")
                                 .arg(version_number.toString(), why)
                                 .replace(QStringLiteral("{folder}"), folder)});
        QVERIFY(!QFileInfo::exists(Locations::updates_dir()));
        // The trial of the folder leaves nothing behind.
        QCOMPARE(QDir(folder).entryList({QStringLiteral(".pindle-update-*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    // Pieces of 300, 300 and 400 of 1000 bytes: 30, 60 and 100, and the dialog closes at 100.
    void percentages()
    {
        // Not even an archive: the step ends at the missing signature, after the download.
        TestEnvironment::write_file(served(QStringLiteral("small.zip")), QByteArray(1000, 'p'));
        hub.steer_downloads({{QStringLiteral("pieces"), QJsonArray{300, 300, 400}}, {QStringLiteral("pause_ms"), 400}});
        UpdateStep step(hub.download_url(QStringLiteral("small.zip")), installed, UpdateArchives::kVersion, installed);
        QList<QPair<int, bool>> seen;  // the value, and whether the dialog was still shown after it
        QTimer::singleShot(0, this, [&] {
            QProgressDialog *dialog = step.progress_dialog();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Updating"));
            QCOMPARE(dialog->labelText(), QStringLiteral("Downloading update..."));
            QCOMPARE(dialog->findChild<QPushButton *>()->text(), QStringLiteral("Cancel"));
            // The step runs before the main window exists: the dialog has no window to belong to
            // and keeps the whole program waiting.
            QCOMPARE(dialog->parentWidget(), nullptr);
            QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
            QVERIFY(dialog->isModal());
            connect(
                dialog->findChild<QProgressBar *>(), &QProgressBar::valueChanged, this,
                [&seen, dialog](int value) {
                    seen.append({value, dialog->isVisible()});
                },
                Qt::QueuedConnection);
        });
        QCOMPARE(step.run(), UpdateStep::End::Failed);
        const QList<QPair<int, bool>> expected{{30, true}, {60, true}, {100, false}};
        QCOMPARE(seen, expected);
    }

    // Without Content-Length the dialog is busy (range 0 to 0) until the download ends.
    void busyWithoutLength()
    {
        TestEnvironment::write_file(served(QStringLiteral("large.zip")), QByteArray(100000, 'p'));
        hub.steer_downloads({{QStringLiteral("content_length"), false},
                             {QStringLiteral("piece"), 20000},
                             {QStringLiteral("pause_ms"), 100}});
        UpdateStep step(hub.download_url(QStringLiteral("large.zip")), installed, UpdateArchives::kVersion, installed);
        QList<int> maxima;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (step.progress_dialog() && step.progress_dialog()->isVisible())
                maxima << step.progress_dialog()->maximum();
        });
        watch.start(20);
        QCOMPARE(step.run(), UpdateStep::End::Failed);  // not signed
        // From the first piece on.
        const int busy = maxima.indexOf(0);
        QVERIFY(busy >= 0);
        QCOMPARE(maxima.mid(busy).count(0), maxima.size() - busy);
    }

    // Cancel halfway: the step ends at once, nothing more arrives, no box, the part is removed.
    void cancelHalfway()
    {
        TestEnvironment::write_file(served(QStringLiteral("large.zip")), QByteArray(100000, 'p'));
        hub.steer_downloads({{QStringLiteral("piece"), 5000}, {QStringLiteral("pause_ms"), 300}});
        UpdateStep step(hub.download_url(QStringLiteral("large.zip")), installed, UpdateArchives::kVersion, installed);
        QList<int> values;
        bool cancelled = false;
        QTimer::singleShot(0, this, [&] {
            connect(step.progress_dialog()->findChild<QProgressBar *>(), &QProgressBar::valueChanged, this,
                    [&](int value) {
                        values << value;
                        if (value > 0 && !cancelled) {
                            cancelled = true;
                            step.progress_dialog()->findChild<QPushButton *>()->click();
                        }
                    });
        });
        QCOMPARE(step.run(), UpdateStep::End::Cancelled);
        // The step returns once the download thread has ended; whatever it reported before
        // the cancel and is still queued changes nothing.
        const QList<int> at_cancel = values;
        QCoreApplication::sendPostedEvents();
        QCOMPARE(values, at_cancel);
        QCOMPARE(boxes(), QStringList());
        QCOMPARE(QDir(Locations::updates_dir()).entryList(QDir::Files), QStringList());
        QCOMPARE(read(installed), QByteArray("old version"));
    }

    // Asked to end (a logout, Ctrl+C: what the quit signals do) while a slow download runs: the
    // offer says the program must end, the download stops, no box is shown, nothing is installed
    // and no part of the archive is left to be taken for a whole one, nor the kept record.
    void quitDuringDownload()
    {
        TestEnvironment::write_file(served(QStringLiteral("slow.zip")), QByteArray(100000, 'p'));
        hub.steer_downloads({{QStringLiteral("piece"), 5000}, {QStringLiteral("pause_ms"), 300}});
        QTimer under_way;
        connect(&under_way, &QTimer::timeout, this, [&under_way] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(widget);
                if (dialog && dialog->isVisible() && dialog->value() > 0) {
                    under_way.stop();
                    QCoreApplication::exit(0);
                }
            }
        });
        under_way.start(10);
        MessageBox::setNextAnswer(QMessageBox::Yes);

        QVERIFY(UpdateOffer::offer_update(record(hub.download_url(QStringLiteral("slow.zip")), installed), installed));
        QVERIFY(!under_way.isActive());
        QCOMPARE(boxes(),
                 QStringList{QStringLiteral("Question Update Available: A new version is available. Do you "
                                            "want to download and use the new version?")});
        QCOMPARE(QDir(Locations::updates_dir()).entryList(QDir::Files), QStringList());
        QVERIFY(!QFileInfo::exists(HandOff::updater_copy()));
        QCOMPARE(read(installed), QByteArray("old version"));

        // A quit ends every later loop at once, until the main loop has run: it runs once here,
        // so that the tests after this one have loops again.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCOMPARE(QApplication::exec(), 0);
    }

    // An archive over 512 MiB sent without Content-Length: "Download Error", and no part is left.
    void tooLarge()
    {
        TestEnvironment::write_file(served(QStringLiteral("huge.zip")), QByteArray(1 << 20, 'h'));
        hub.steer_downloads({{QStringLiteral("content_length"), false},
                             {QStringLiteral("repeat"), 513},
                             {QStringLiteral("piece"), 1 << 20}});
        UpdateStep step(hub.download_url(QStringLiteral("huge.zip")), installed, UpdateArchives::kVersion, installed);
        QCOMPARE(step.run(), UpdateStep::End::Failed);
        QCOMPARE(boxes(),
                 QStringList{QStringLiteral("Critical Download Error: An error occurred: The update archive is "
                                            "larger than 512 MiB.")});
        QCOMPARE(QDir(Locations::updates_dir()).entryList(QDir::Files), QStringList());
        QCOMPARE(read(installed), QByteArray("old version"));
    }

    // Archives that are refused: "Update Error", nothing run, the installed program untouched.
    void refused_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<bool>("signed_archive");
        QTest::addColumn<QString>("public_key");  // "trusted", or the configured key's text
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("offered");  // the record's version_number; signed as kVersion
        const Entry pindle{QStringLiteral("pindle"), "#!/bin/sh\n"};
        QTest::newRow("no key configured")
            << QList<Entry>{pindle} << true << QString() << "No public key for update signatures is configured."
            << UpdateArchives::kVersion;
        QTest::newRow("no signature") << QList<Entry>{pindle} << false << "trusted"
                                      << "The update archive has no signature." << UpdateArchives::kVersion;
        QTest::newRow("../x") << QList<Entry>{pindle, {QStringLiteral("../x"), "out"}} << true << "trusted"
                              << "The archive entry \"../x\" climbs with \"..\"." << UpdateArchives::kVersion;
        QTest::newRow("/abs") << QList<Entry>{pindle, {QStringLiteral("/abs"), "out"}} << true << "trusted"
                              << "The archive entry \"/abs\" is an absolute path." << UpdateArchives::kVersion;
        QTest::newRow("a symlink pointing out")
            << QList<Entry>{pindle, {QStringLiteral("up -> ../.."), {}}} << true << "trusted"
            << "The archive entry \"up\" is a link that points outside the update "
               "folder."
            << UpdateArchives::kVersion;
        QTest::newRow("no executable") << QList<Entry>{{QStringLiteral("notes.txt"), "x"}} << true << "trusted"
                                       << "The update archive holds no pindle at its top level."
                                       << UpdateArchives::kVersion;
        QTest::newRow("a genuine archive of another version")
            << QList<Entry>{pindle} << true << "trusted"
            << "The update archive is signed as \"OVRIN:Pindle 2.0.0\", not as \"OVRIN:Pindle 3.0.0\" that the hub "
               "offers."
            << "3.0.0";
    }

    void refused()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(bool, signed_archive);
        QFETCH(QString, public_key);
        QFETCH(QString, failure);
        QFETCH(QString, offered);
        serve(QStringLiteral("refused.zip"), entries, signed_archive);
        set_public_key(public_key == QLatin1String("trusted") ? UpdateArchives::public_key(keys) : public_key);

        UpdateStep step(hub.download_url(QStringLiteral("refused.zip")), installed, offered, installed);
        QCOMPARE(step.run(), UpdateStep::End::Failed);
        QCOMPARE(boxes(),
                 QStringList{QStringLiteral("Critical Update Error: An error occurred during the update "
                                            "process: ")
                             + failure});
        QVERIFY(!QFileInfo::exists(HandOff::updater_copy()));
        QVERIFY(!QFileInfo::exists(HandOff::new_executable_path(installed)));
        QCOMPARE(read(installed), QByteArray("old version"));
    }

    // The file replaced is always the running program's own executable, links followed.
    void runningExecutable()
    {
        QCOMPARE(HandOff::running_executable(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        QVERIFY(QFileInfo(HandOff::running_executable()).isExecutable());
    }

    // The record's exe_location only names the executable: in another folder the update still
    // replaces the installed one and nothing is put there; another name is refused before the
    // download, and nothing is started.
    void exeLocation_data()
    {
        QTest::addColumn<QString>("exe_location");
        QTest::addColumn<bool>("handed_off");
        QTest::newRow("another folder, the same name") << "elsewhere/pindle" << true;
        QTest::newRow("a Windows path of the same name") << "C:\\Program Files\\Pindle\\pindle" << true;
        QTest::newRow("another name: the user's README.txt") << "Program/README.txt" << false;
        QTest::newRow("another folder and another name") << "elsewhere/pindle-helper" << false;
        QTest::newRow("a folder") << "Program/" << false;
    }

    void exeLocation()
    {
        QFETCH(QString, exe_location);
        QFETCH(bool, handed_off);
        if (!exe_location.startsWith(QLatin1String("C:")))
            exe_location = QDir(environment.home()).filePath(exe_location);
        const QString readme = QDir(environment.home()).filePath(QStringLiteral("Program/README.txt"));
        TestEnvironment::write_file(readme, "the user's notes");
        QFile::remove(installed + QStringLiteral(".bak"));

        UpdateStep step(hub.download_url(QStringLiteral("update.zip")), exe_location, UpdateArchives::kVersion,
                        installed);
        QCOMPARE(step.run(), handed_off ? UpdateStep::End::HandedOff : UpdateStep::End::Failed);
        if (handed_off) {
            QCOMPARE(boxes(), QStringList());
            QTRY_COMPARE_WITH_TIMEOUT(read(marker), QByteArray("started\n"), 30000);
            QCOMPARE(read(installed), new_version());
            QFile::remove(marker);
        } else {
            QCOMPARE(boxes(),
                     QStringList{QStringLiteral("Critical Update Error: An error occurred during the update process: "
                                                "The executable location \"%1\" names another file than this "
                                                "program's executable %2.")
                                     .arg(exe_location, installed)});
            // Refused before the download: no archive, no updater.
            QVERIFY(!QFileInfo::exists(Locations::updates_dir()));
            QCOMPARE(read(installed), QByteArray("old version"));
        }
        QVERIFY(!QFileInfo::exists(QDir(environment.home()).filePath(QStringLiteral("elsewhere"))));
        QCOMPARE(read(readme), QByteArray("the user's notes"));
        QVERIFY(!QFileInfo::exists(readme + QStringLiteral(".bak")));
    }

    // The whole step: the archive saved under its timestamped name, verified, unpacked, the
    // updater placed and started; the updater then puts the new version in place and starts it.
    void handOff()
    {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);  // the name keeps whole seconds
        QCOMPARE(
            UpdateStep(hub.download_url(QStringLiteral("update.zip")), installed, UpdateArchives::kVersion, installed)
                .run(),
            UpdateStep::End::HandedOff);
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(boxes(), QStringList());
        const QStringList archives = QDir(Locations::updates_dir()).entryList({QStringLiteral("*.zip")});
        QCOMPARE(archives.size(), 1);
        const QString name = archives.first();
        QVERIFY2(name.startsWith(QStringLiteral("OVRIN:Pindle_update_")), qPrintable(name));
        const QDateTime stamp = QDateTime::fromString(name.mid(20, 15), QStringLiteral("yyyyMMdd_HHmmss"));
        QVERIFY2(stamp >= before && stamp <= after, qPrintable(name));
        QCOMPARE(read(HandOff::updater_copy()), read(HandOff::installed_updater()));
        QCOMPARE(read(QDir(Locations::updates_dir()).filePath(QStringLiteral("notes.txt"))), QByteArray("what is new"));

        // The updater waits for this program to end (5 s), then swaps and restarts (2 s more).
        QTRY_COMPARE_WITH_TIMEOUT(read(marker), QByteArray("started\n"), 30000);
        QCOMPARE(read(installed), new_version());
        QCOMPARE(read(installed + QStringLiteral(".bak")), QByteArray("old version"));
        QVERIFY(!QFileInfo::exists(HandOff::new_executable_path(installed)));
        QCOMPARE(read(UpdateOutcome::outcome_path()), QByteArray("done\n"));
        QFile::remove(marker);
    }

    // A new version that crashes at once is taken out again: the updater puts the old one back,
    // starts it and says why; that start shows the reason and offers the update only at the next
    // start. (Last: the failure is remembered for the rest of this start.)
    void crashingNewVersion()
    {
        TestEnvironment::write_file(installed, "#!/bin/sh\necho old version started >> '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(installed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray old_version = read(installed);
        serve(QStringLiteral("crashing.zip"), {{QStringLiteral("pindle"), "#!/bin/sh\nkill -SEGV $$\n"}});
        QCOMPARE(
            UpdateStep(hub.download_url(QStringLiteral("crashing.zip")), installed, UpdateArchives::kVersion, installed)
                .run(),
            UpdateStep::End::HandedOff);

        QTRY_COMPARE_WITH_TIMEOUT(read(marker), QByteArray("old version started\n"), 40000);
        QCOMPARE(read(installed), old_version);
        QVERIFY(!QFileInfo::exists(installed + QStringLiteral(".bak")));
        const QString reason = QStringLiteral("The new version ended with signal 11 (Segmentation fault) at its "
                                              "start. The previous version was put back.");
        QCOMPARE(read(UpdateOutcome::outcome_path()), "failed\n" + reason.toUtf8() + "\n");
        QCOMPARE(UpdateOutcome::take_at_start(), std::optional<QString>(reason));
        QFile::remove(marker);

        QVERIFY(!UpdateOffer::offer_update(
            record(hub.download_url(QStringLiteral("update.zip")), installed, UpdateArchives::kVersion), installed));
        QCOMPARE(boxes(), QStringList());
        QCOMPARE(info_lines.filter(QStringLiteral("is not offered")),
                 QStringList{QStringLiteral("Version \"2.0.0\" on the hub is not offered: the update to it failed at "
                                            "this start; it is offered again at the next start.")});
    }
};

QTEST_MAIN(TestUpdateStep)
#include "TestUpdateStep.moc"
