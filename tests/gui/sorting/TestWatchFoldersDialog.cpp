// The Watch Folders dialog through its real widgets and the dialog seams, with real folders and a
// real program database; and the main window's run over several folders.
#include "Boxes.h"
#include "ModalDialog.h"
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "mainwindow/MainForm.h"
#include "sorting/SortingThread.h"
#include "sorting/WatchFoldersDialog.h"
#include "sorting/WatchedFolders.h"
#include "store/SortingRule.h"
#include "store/WatchFolder.h"
#include "ui/FileDialog.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

// Every test slot runs after init, which bumps round, empties the program database and makes a
// fresh current folder, so no row sees folders or records left by another. MessageBox and
// FileDialog run in testing mode, so warnings are recorded for later checks and the folder picker
// returns whatever result was queued before it was asked. stored and rows flatten the database and
// the list widget into string lists, so one comparison checks order, paths and on/off state
// together. Tests snapshot both before acting and compare afterwards, counting folders_changed
// with a QSignalSpy to see how often a change was announced.
class TestWatchFoldersDialog : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    QString current;  // the current watch folder
    // Target folder of the sorting rule in changesRestartContinuousSorting; only its path is built
    // here, with the round in its name.
    QString sorted;
    // Counts test runs; init runs before each data row too, so the third run's current folder is
    // named "Desktop-3".
    int round = 0;

    // A fresh folder below the home folder.
    QString folder(const QString &name) const
    {
        // The round suffix makes a name reused by several tests or rows give a different path each
        // run.
        return environment.make_folder(QStringLiteral("%1-%2").arg(name).arg(round));
    }

    static QStringList stored()
    {
        QStringList paths;
        // Rows come in the order WatchFolder::all returns them; a switched-off row gets " (off)",
        // so a disabled folder never compares equal to an enabled one.
        for (const WatchFolder &folder : WatchFolder::all())
            paths << folder.path + (folder.enabled ? QString() : QStringLiteral(" (off)"));
        return paths;
    }

    static QStringList rows(const WatchFoldersDialog &dialog)
    {
        QStringList texts;
        for (int row = 0; row < dialog.folders->count(); ++row) {
            const QListWidgetItem *item = dialog.folders->item(row);
            // Only further folders carry a check box; the current folder's row is not checkable
            // and is listed by its text alone, which is how the tests see that it cannot be
            // switched off.
            const bool checkable = item->flags().testFlag(Qt::ItemIsUserCheckable);
            texts << item->text()
                    + (checkable ? (item->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"))
                                 : QString());
        }
        return texts;
    }

    // Adds through the dialog's Add button, the folder picker answering `chosen`.
    static void add_through(WatchFoldersDialog &dialog, const QString &chosen)
    {
        // The result must be queued before the click, because the click opens the picker and
        // handles its answer before returning; an empty string answers as Cancel.
        FileDialog::setNextResult(chosen);
        dialog.add_button->click();
    }

private slots:
    void initTestCase()
    {
        // Both seams stay in testing mode for the whole class, so no real modal box or picker can
        // block a test.
        MessageBox::setTesting(true);
        FileDialog::setTesting(true);
    }

    void init()
    {
        ++round;
        TestEnvironment::clear_database();
        // A new current folder per run, so containment and duplicate checks never meet a folder
        // from an earlier run.
        current = folder(QStringLiteral("Desktop"));
        sorted = QDir(environment.home()).filePath(QStringLiteral("sorted-%1").arg(round));
        // Records from the previous test are dropped, so size checks count only this test's boxes
        // and picker requests.
        MessageBox::clearShown();
        FileDialog::clearRequests();
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("chosen");  // {home}, {current}, {other}: an added further folder
        QTest::addColumn<QString>("text");    // the warning
        QTest::addColumn<int>("further");     // further folders added before
        // The braces are placeholders filled in by refusals at run time, since the real paths
        // depend on the home folder and the round.
        QTest::newRow("relative") << "Downloads"
                                  << "The folder must be given as a full path." << 0;
        QTest::newRow("a file") << "{home}/file.txt"
                                << "\"{home}/file.txt\" is not a folder." << 0;
        QTest::newRow("missing") << "{home}/missing"
                                 << "\"{home}/missing\" is not a folder." << 0;
        QTest::newRow("the current folder") << "{current}"
                                            << "\"{current}\" is already watched." << 0;
        QTest::newRow("the current through a symlink") << "{home}/link"
                                                       << "\"{home}/link\" is already watched." << 0;
        QTest::newRow("a further folder again") << "{other}"
                                                << "\"{other}\" is already watched." << 1;
        QTest::newRow("inside the current") << "{current}/inner"
                                            << "\"{current}/inner\" lies inside the watched folder \"{current}\"." << 0;
        QTest::newRow("inside a further folder")
            << "{other}/inner"
            << "\"{other}/inner\" lies inside the watched folder \"{other}\"." << 1;
        QTest::newRow("containing the current") << "{home}"
                                                << "\"{home}\" contains the watched folder \"{current}\"." << 0;
        // Sixteen further folders are stored first; home/next is a real folder that no rule but
        // the limit refuses.
        QTest::newRow("the 17th") << "{home}/next"
                                  << "Pindle watches at most 16 further folders." << 16;
    }

    // Each refusal is a warning over the dialog that says why; nothing is stored or listed.
    void refusals()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, text);
        QFETCH(int, further);
        const QString home = environment.home();
        // Backs the "a file" row: the path exists but is no folder.
        TestEnvironment::write_file(QDir(home).filePath(QStringLiteral("file.txt")));
        QDir().mkpath(QDir(current).filePath(QStringLiteral("inner")));
        QDir().mkpath(QDir(home).filePath(QStringLiteral("next")));
        // QFile::link fails when the link name already exists, and every run points it at that
        // run's current folder, so any old link goes first.
        QFile::remove(QDir(home).filePath(QStringLiteral("link")));
        QVERIFY(QFile::link(current, QDir(home).filePath(QStringLiteral("link"))));
        QString other;
        // other ends as the last folder made; with no further folders it stays empty, and only
        // rows with further above zero use {other}.
        for (int i = 0; i < further; ++i) {
            other = folder(QStringLiteral("further%1").arg(i));
            QDir().mkpath(QDir(other).filePath(QStringLiteral("inner")));
            WatchFolder::create(other);
        }
        for (QString *texts : {&chosen, &text}) {
            texts->replace(QStringLiteral("{current}"), current);
            texts->replace(QStringLiteral("{other}"), other);
            texts->replace(QStringLiteral("{home}"), home);
        }
        // Snapshots taken before the Add click, so a refusal is proved by nothing having changed
        // since.
        const QStringList before = stored();

        WatchFoldersDialog dialog(current);
        const QStringList listed = rows(dialog);
        QSignalSpy changed(&dialog, &WatchFoldersDialog::folders_changed);
        add_through(dialog, chosen);

        // The warning must be parented to the dialog and carry the substituted text exactly.
        expect_box(&dialog, MessageBox::Kind::Warning, QStringLiteral("Watch Folders"), text);
        QCOMPARE(stored(), before);
        QCOMPARE(rows(dialog), listed);
        QCOMPARE(changed.size(), 0);
        QDir(QDir(home).filePath(QStringLiteral("next"))).removeRecursively();
    }

    // The picker opens over the dialog at the user's home; its Cancel changes nothing, silently.
    void cancelledPickerChangesNothing()
    {
        WatchFoldersDialog dialog(current);
        QSignalSpy changed(&dialog, &WatchFoldersDialog::folders_changed);
        add_through(dialog, QString());
        // One request proves the picker opened once; the checks below prove it opened over the
        // dialog at the home folder.
        QCOMPARE(FileDialog::requests().size(), 1);
        const FileDialog::Request request = FileDialog::requests().first();
        QCOMPARE(request.parent, &dialog);
        QCOMPARE(request.caption, QStringLiteral("Add Watch Folder"));
        QCOMPARE(request.dir, environment.home());
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(stored().isEmpty());
        QCOMPARE(changed.size(), 0);
    }

    // Add, the check box and Remove are stored at once, each announced; the current watch folder
    // is listed first and can be neither switched off nor removed.
    void addCheckBoxAndRemoveAreStored()
    {
        const QString downloads = folder(QStringLiteral("Downloads"));
        const QString music = folder(QStringLiteral("Music"));
        WatchFoldersDialog dialog(current);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("OVRIN:PD - Watch Folders"));
        // Two spaces separate the path from its note; no check marker follows, since this row is
        // not checkable.
        QCOMPARE(rows(dialog), QStringList({current + QStringLiteral("  (current watch folder)")}));
        QSignalSpy changed(&dialog, &WatchFoldersDialog::folders_changed);

        add_through(dialog, downloads);
        add_through(dialog, music);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(stored(), QStringList({downloads, music}));
        QCOMPARE(rows(dialog),
                 QStringList({current + QStringLiteral("  (current watch folder)"), downloads + QStringLiteral(" [x]"),
                              music + QStringLiteral(" [x]")}));
        QCOMPARE(changed.size(), 2);
        // After each Add the new row is selected, which also enables Remove.
        QCOMPARE(dialog.folders->currentRow(), 2);  // the folder added last
        QVERIFY(dialog.remove_button->isEnabled());

        dialog.folders->setCurrentRow(0);
        QVERIFY(!dialog.remove_button->isEnabled());
        // QAbstractButton::click does nothing on a disabled button, so this proves the disabled
        // Remove keeps both folders stored.
        dialog.remove_button->click();
        QCOMPARE(stored(), QStringList({downloads, music}));

        // Setting the check state from code raises the same item change as a user click, and the
        // change is stored at once with no OK needed.
        dialog.folders->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(stored(), QStringList({downloads + QStringLiteral(" (off)"), music}));
        // enabled_paths drops switched-off folders, so only music is left.
        QCOMPARE(WatchFolder::enabled_paths(), QStringList({music}));
        QCOMPARE(changed.size(), 3);
        // Read anew, the list shows what was stored.
        QCOMPARE(rows(WatchFoldersDialog(current)),
                 QStringList({current + QStringLiteral("  (current watch folder)"), downloads + QStringLiteral(" [ ]"),
                              music + QStringLiteral(" [x]")}));

        dialog.folders->setCurrentRow(2);
        dialog.remove_button->click();
        QCOMPARE(stored(), QStringList({downloads + QStringLiteral(" (off)")}));
        QCOMPARE(
            rows(dialog),
            QStringList({current + QStringLiteral("  (current watch folder)"), downloads + QStringLiteral(" [ ]")}));
        // Four announcements: two adds, one uncheck, one remove; the refused Remove on row 0
        // announced nothing.
        QCOMPARE(changed.size(), 4);
        QVERIFY(!dialog.remove_button->isEnabled());
        // The folder on disk is untouched: Remove only drops the stored record.
        QVERIFY(QFileInfo(music).isDir());  // removing a folder from the list leaves it alone
    }

    // Every control has a name that a screen reader says.
    void controlsHaveAccessibleNames()
    {
        WatchFoldersDialog dialog(current);
        for (const QWidget *control : dialog.findChildren<QWidget *>()) {
            // Only push buttons and list widgets are checked; the class name in the failure
            // message tells which control has no name.
            if (qobject_cast<const QPushButton *>(control) || qobject_cast<const QListWidget *>(control))
                QVERIFY2(!control->accessibleName().isEmpty(), control->metaObject()->className());
        }
    }

    // The status text of a run and the tray tooltip name the current watch folder and count the
    // enabled further ones; without any, they are the texts of a single folder.
    void statusNamesFurtherFolders_data()
    {
        QTest::addColumn<int>("enabled");
        QTest::addColumn<QString>("more");
        QTest::newRow("none") << 0 << "";
        // Singular "folder" for one, plural for two.
        QTest::newRow("one") << 1 << " and 1 more folder";
        QTest::newRow("two") << 2 << " and 2 more folders";
    }

    void statusNamesFurtherFolders()
    {
        QFETCH(int, enabled);
        QFETCH(QString, more);
        QStringList further;
        for (int i = 0; i < enabled; ++i) {
            // Further folders are stored in creation order, which is the order the run is expected
            // to list them after the current folder.
            further << folder(QStringLiteral("further%1").arg(i));
            WatchFolder::create(further.last());
        }
        // A stored but disabled folder: it must show neither in the worker's folder list nor in
        // the count.
        WatchFolder::create(folder(QStringLiteral("off"))).set_enabled(false);  // not counted
        MainForm form;
        SortingCommands *sorting = WindowParts::sorting(form);
        sorting->set_watch_folder(current);
        // Example: for the "two" row named is ": " plus the current path plus " and 2 more
        // folders"; for "none" it is empty, so the status text is the single-folder text.
        const QString named = more.isEmpty() ? QString() : QStringLiteral(": ") + current + more;

        WindowParts::trigger(form, QStringLiteral("run_rules_now"));
        QCOMPARE(sorting->worker()->watch_folders(), QStringList{current} + further);
        QCOMPARE(WindowParts::status_label(form)->text(), QStringLiteral("Running rules once") + named);
        // The one-off run must finish before the toggle, so the toggle starts a new continuous run
        // and not against a busy worker.
        QTRY_VERIFY_WITH_TIMEOUT(!sorting->worker()->isRunning(), 10000);

        WindowParts::trigger(form, QStringLiteral("toggle_sorting"));
        QCOMPARE(WindowParts::status_label(form)->text(), QStringLiteral("Sorting started") + named);
        // The tooltip always names the current folder; with no further folders more is empty and
        // it ends at the path.
        QCOMPARE(WindowParts::tray_icon(form)->toolTip(), QStringLiteral("OVRIN:Pindle: sorting ") + current + more);
        QCOMPARE(WatchedFolders::named(sorting->worker()->watch_folders()), current + more);
        WindowParts::trigger(form, QStringLiteral("toggle_sorting"));
        QCOMPARE(WindowParts::status_label(form)->text(), QStringLiteral("Sorting stopped"));
    }

    // Set Default Folder can make a further folder the current one; it is then watched once.
    void aFurtherFolderMadeCurrentIsWatchedOnce()
    {
        const QString downloads = folder(QStringLiteral("Downloads"));
        const QString music = folder(QStringLiteral("Music"));
        WatchFolder::create(downloads);
        WatchFolder::create(music);
        const QString link = QDir(environment.home()).filePath(QStringLiteral("link-%1").arg(round));
        QVERIFY(QFile::link(downloads, link));
        // Further folders follow the current one, and the one equal to it is listed once:
        // downloads here appears only as the current folder.
        QCOMPARE(WatchedFolders::with_further(downloads), QStringList({downloads, music}));
        // A symlink to downloads as current also drops downloads from the further folders, so one
        // folder is never watched twice under two paths.
        QCOMPARE(WatchedFolders::with_further(link), QStringList({link, music}));
        QCOMPARE(WatchedFolders::with_further(current), QStringList({current, downloads, music}));
    }

    // Watch Folders is an entry of the Sorting menu. A folder added while continuous sorting runs
    // is watched at once, and a file saved there is sorted; switched off, it is no longer watched.
    void changesRestartContinuousSorting()
    {
        // Sends matching txt files from the watched folders to sorted.
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), sorted, 1);
        const QString downloads = folder(QStringLiteral("Downloads"));
        MainForm form;
        SortingCommands *sorting = WindowParts::sorting(form);
        sorting->set_watch_folder(current);
        QAction *entry = nullptr;
        // Finds the Sorting menu by its text; Watch Folders is expected to be its last entry.
        for (QAction *menu : form.menuBar()->actions())
            if (menu->text() == QStringLiteral("&Sorting"))
                entry = menu->menu()->actions().last();
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("&Watch Folders…"));

        WindowParts::trigger(form, QStringLiteral("toggle_sorting"));
        // A QPointer turns null if the worker object is destroyed, so later checks can tell the
        // same run went on from a new one.
        const QPointer<const SortingThread> first = sorting->worker();
        QCOMPARE(first->watch_folders(), QStringList{current});
        QStringList watched_in_dialog;
        // onNextModal runs this callback once the dialog opens modally inside entry->trigger(), so
        // every step below happens while the dialog is still open.
        onNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<WatchFoldersDialog *>(modal);
            QVERIFY(dialog);
            add_through(*dialog, downloads);
            // Read while the dialog is open, to prove the running worker already watches the added
            // folder before the dialog closes.
            watched_in_dialog = sorting->worker()->watch_folders();
            dialog->folders->item(1)->setCheckState(Qt::Unchecked);
            dialog->reject();
        });
        entry->trigger();
        QCOMPARE(watched_in_dialog, QStringList({current, downloads}));
        // After unchecking, the same worker is back to the current folder alone.
        QCOMPARE(sorting->worker()->watch_folders(), QStringList{current});
        QVERIFY(sorting->worker()->isRunning());
        QCOMPARE(sorting->worker(), first.data());  // the same run goes on over them

        // Closed without a change, the run goes on.
        const QPointer<const SortingThread> second = sorting->worker();
        // Closing without any change must neither stop nor replace the run.
        onNextModal([](QWidget *modal) { modal->close(); });
        entry->trigger();
        QVERIFY(!second.isNull());
        QCOMPARE(sorting->worker(), second.data());

        // Switched on again, the folder is sorted.
        onNextModal([](QWidget *modal) {
            auto *dialog = qobject_cast<WatchFoldersDialog *>(modal);
            QVERIFY(dialog);
            // Checking the box again is stored and announced at once; reject only closes the
            // dialog.
            dialog->folders->item(1)->setCheckState(Qt::Checked);
            dialog->reject();
        });
        entry->trigger();
        QCOMPARE(sorting->worker()->watch_folders(), QStringList({current, downloads}));
        // Files are written only once the worker reports it is watching, so their arrival falls
        // inside the watch.
        QTRY_VERIFY_WITH_TIMEOUT(sorting->worker()->watching(), 10000);
        TestEnvironment::write_file(QDir(downloads).filePath(QStringLiteral("from-downloads.txt")));
        TestEnvironment::write_file(QDir(current).filePath(QStringLiteral("from-desktop.txt")));
        // Both files reach sorted, one from the further folder and one from the current folder, so
        // a single run serves both.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(sorted).filePath(QStringLiteral("from-downloads.txt"))), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(sorted).filePath(QStringLiteral("from-desktop.txt"))), 15000);
        // Stops continuous sorting before the form is destroyed.
        WindowParts::trigger(form, QStringLiteral("toggle_sorting"));
    }
};

QTEST_MAIN(TestWatchFoldersDialog)
#include "TestWatchFoldersDialog.moc"
