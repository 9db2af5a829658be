// Preview Rules and Undo Last Run on the main window, with real workers, folders and files.
#include "Boxes.h"
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "core/DiagnosticLog.h"
#include "mainwindow/MainForm.h"
#include "sorting/PreviewWindow.h"
#include "sorting/SortingThread.h"
#include "store/Log.h"
#include "store/SortingRule.h"
#include "store/WatchFolder.h"
#include "ui/ElidedTextDelegate.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMutex>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// Each slot builds a fresh main window over a temporary tree, drives it through named actions, and
// checks the preview table, the message boxes and the files on disk.
class TestPreviewAndUndo : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // QTemporaryDir removes this tree when the test object is destroyed; `init` empties it before
    // every test so no file from one test leaks into the next.
    QTemporaryDir base_dir;
    // Watch folder of the form, recreated in `init` as base_dir/watch.
    QString watch;
    // Target of most rules, only a path: `init` does not create it, so undo tests can check that
    // the folder made by the pass is gone again afterwards.
    QString docs;
    std::unique_ptr<MainForm> form;
    // Guards `lines`, since the observers append under this lock and the test thread reads it
    // through `logged`.
    QMutex lines_lock;
    QStringList lines;  // every diagnostic line and standard-output line
    // Shared title of every box that Undo Last Run shows.
    const QString title = QStringLiteral("Undo Last Run");

    QStringList logged()
    {
        // Returns a copy taken under the lock, so the caller compares a snapshot that later
        // appends cannot change.
        QMutexLocker locker(&lines_lock);
        return lines;
    }

    // Each row as "name | rule | target | reason".
    static QStringList rows_of(const PreviewWindow &window)
    {
        // For a row with empty rule and target the join gives doubled spaces, e.g. "c.txt |  |  |
        // No enabled rule matches.".
        QStringList found;
        for (int row = 0; row < window.rows->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < window.rows->columnCount(); ++column)
                cells << window.rows->item(row, column)->text();
            found << cells.join(QStringLiteral(" | "));
        }
        // Sorting makes the comparison independent of the order in which the reading fills the
        // table; with a Folder column, rows of base/Downloads sort before base/watch because
        // uppercase letters precede lowercase ones.
        found.sort();
        return found;
    }

    // Starts one pass with Run Rules Now and blocks until its worker has finished, so the test can
    // then look at the moved files.
    void run_pass()
    {
        WindowParts::trigger(*form, QStringLiteral("run_rules_now"));
        // Waits up to 20 seconds, polling with events processed, for the worker thread to end.
        QTRY_VERIFY_WITH_TIMEOUT(!WindowParts::sorting(*form)->worker()->isRunning(), 20000);
    }

private slots:
    void initTestCase()
    {
        // Fails the whole run at once if the temporary tree could not be created, since every path
        // below lies inside it.
        QVERIFY(base_dir.isValid());
        MessageBox::setTesting(true);
        // One recorder shared by the diagnostic and the print observer, so both kinds of line land
        // in one list in arrival order.
        const auto record = [this](const QString &line) {
            QMutexLocker locker(&lines_lock);
            lines << line;
        };
        DiagnosticLog::set_observer([record](DiagnosticLog::Level, const QString &line) { record(line); });
        DiagnosticLog::set_print_observer(record);
    }

    void init()
    {
        // Starts each test with no rules, watch folders or journal entries left from the previous
        // one.
        TestEnvironment::clear_database();
        TestEnvironment::remove_tree(base_dir.path());
        watch = base_dir.path() + QStringLiteral("/watch");
        docs = base_dir.path() + QStringLiteral("/Docs");
        QVERIFY(QDir().mkpath(watch));
        // A new form per test, so counters, worker and menu states start fresh; `cleanup` destroys
        // it again.
        form = std::make_unique<MainForm>();
        WindowParts::sorting(*form)->set_watch_folder(watch);
        // Boxes shown while building the form are forgotten so each test counts only its own.
        MessageBox::clearShown();
        QMutexLocker locker(&lines_lock);
        lines.clear();
    }

    // Destroying the form here ends whatever it still runs before the next `init` clears the tree.
    void cleanup() { form.reset(); }

    // With further watch folders, the preview goes over each enabled one after the current
    // folder and names the folder of every entry; one that is switched off is not read.
    void previewNamesTheFolderOfEachEntry()
    {
        // A single rule moving pdf files into Docs, priority 1.
        SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), docs, 1);
        const QString downloads = base_dir.path() + QStringLiteral("/Downloads");
        const QString off = base_dir.path() + QStringLiteral("/Off");
        QVERIFY(QDir().mkpath(downloads) && QDir().mkpath(off));
        // Downloads becomes a further, enabled watch folder, so the preview gains a Folder column.
        WatchFolder::create(downloads);
        // Off is registered but disabled; its d.pdf must not appear in the rows below.
        WatchFolder::create(off).set_enabled(false);
        TestEnvironment::write_file(watch + QStringLiteral("/a.pdf"));
        TestEnvironment::write_file(downloads + QStringLiteral("/b.pdf"));
        TestEnvironment::write_file(downloads + QStringLiteral("/c.txt"));
        TestEnvironment::write_file(off + QStringLiteral("/d.pdf"));

        WindowParts::trigger(*form, QStringLiteral("preview_rules"));
        // value(0) yields null when no preview window exists, which the next check catches.
        PreviewWindow *window = form->findChildren<PreviewWindow *>().value(0);
        QVERIFY(window);
        // Reading runs in the background; until it ends the table may be incomplete.
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_reading(), 20000);
        QStringList headers;
        for (int column = 0; column < window->rows->columnCount(); ++column)
            headers << window->rows->horizontalHeaderItem(column)->text();
        // Five headers here against four in the single-folder case below: the Folder column exists
        // only when more than one folder is read.
        QCOMPARE(headers,
                 QStringList({QStringLiteral("Folder"), QStringLiteral("File Name"), QStringLiteral("Rule (File Type)"),
                              QStringLiteral("Target Path"), QStringLiteral("Stays Because")}));
        QCOMPARE(rows_of(*window),
                 QStringList({downloads + QStringLiteral(" | b.pdf | * (pdf) | ") + docs + QStringLiteral("/b.pdf | "),
                              downloads + QStringLiteral(" | c.txt |  |  | No enabled rule matches."),
                              watch + QStringLiteral(" | a.pdf | * (pdf) | ") + docs + QStringLiteral("/a.pdf | ")}));
        // Counts over all read folders: three rows, of which a.pdf and b.pdf have targets and
        // c.txt stays.
        QCOMPARE(window->status->text(),
                 watch + QStringLiteral(" and 1 more folder: 3 entries; 2 would be moved, 1 stay."));
    }

    // The preview names the targets that the pass then gives, free names included, and moves and
    // logs nothing itself.
    void previewShowsWhatThePassDoes()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("pdf"), docs, 1);
        SortingRule::create(QStringLiteral("*"), QStringLiteral("doc"), QStringLiteral("Relative/Dir"), 1);
        // The keyword is not a valid pattern; the failure is appended to the notes.txt reason
        // rather than ending the preview.
        SortingRule::create(QStringLiteral("(bad"), QStringLiteral("txt"), docs, 2);
        // An occupied Docs/a.pdf forces the preview and the pass to choose a free target name for
        // the watched a.pdf.
        TestEnvironment::write_file(docs + QStringLiteral("/a.pdf"), "there before");
        for (const QString &name : {QStringLiteral("a.pdf"), QStringLiteral("a_1.pdf"), QStringLiteral("notes.txt"),
                                    QStringLiteral("letter.doc"), QStringLiteral("film.mp4.part")})
            TestEnvironment::write_file(watch + QLatin1Char('/') + name, name.toUtf8());
        // A directory whose name matches the pdf rule, to show that folders stay.
        QVERIFY(QDir().mkpath(watch + QStringLiteral("/folder.pdf")));

        WindowParts::trigger(*form, QStringLiteral("preview_rules"));
        PreviewWindow *window = form->findChildren<PreviewWindow *>().value(0);
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("OVRIN:PD - Preview Rules"));
        // A long name or target is cut in the middle, so its end, the file's own name, stays in view.
        QCOMPARE(window->table->textElideMode(), Qt::ElideMiddle);
        QVERIFY(qobject_cast<ElidedTextDelegate *>(window->table->itemDelegate()));
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_reading(), 20000);
        // One row per entry: a.pdf, a_1.pdf, notes.txt, letter.doc, film.mp4.part and folder.pdf.
        QCOMPARE(window->rows->rowCount(), 6);
        QCOMPARE(window->rows->columnCount(), 4);  // no Folder column for the one folder
        const QStringList rows = rows_of(*window);
        // The preview alone writes neither diagnostic nor printed lines, nor journal entries.
        QCOMPARE(logged(), QStringList());
        QVERIFY(Log::all().isEmpty());
        // Still five files plus folder.pdf in the watch folder: nothing was moved by the preview.
        QCOMPARE(QDir(watch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 6);
        const QString bad = QStringLiteral("Regex error with keyword (bad for file %1/notes.txt: missing closing "
                                           "parenthesis")
                                .arg(watch);
        QCOMPARE(rows.filter(QStringLiteral("notes.txt")),
                 QStringList{QStringLiteral("notes.txt |  |  | No enabled rule matches. ") + bad});
        QCOMPARE(rows.filter(QStringLiteral("letter.doc")),
                 QStringList{QStringLiteral("letter.doc | * (doc) |  | The destination folder Relative/Dir is not an "
                                            "absolute path.")});
        QCOMPARE(rows.filter(QStringLiteral("film.mp4.part")).size(), 1);
        QVERIFY(rows.filter(QStringLiteral("film.mp4.part")).first().contains(QStringLiteral("is not finished yet")));
        QCOMPARE(rows.filter(QStringLiteral("folder.pdf")),
                 QStringList{QStringLiteral("folder.pdf |  |  | A folder: sorting takes only the files lying in the "
                                            "watch folder.")});
        // Matches the rows of a.pdf and a_1.pdf; both get targets in Docs, one of them the free
        // name.
        const QStringList moves = rows.filter(QStringLiteral("pdf | * (pdf) | "));
        QCOMPARE(moves.size(), 2);

        // Run Rules Now in the preview runs the pass; each file lands where the preview said.
        window->run_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!WindowParts::sorting(*form)->worker()->isRunning(), 20000);
        for (const QString &move : moves) {
            const QStringList cells = move.split(QStringLiteral(" | "));
            // Each file was written with its own name as content, so reading the target shown in
            // column 2 must give back column 0.
            QCOMPARE(TestEnvironment::read_file(cells[2]), cells[0].toUtf8());
        }
        // Once the pass has ended, the preview shows what is left.
        QTRY_VERIFY_WITH_TIMEOUT(window->rows->rowCount() == 4 && !window->is_reading(), 20000);
        window->close();
        // Closing removes the window from the form's children; the default timeout covers a
        // deferred deletion.
        QTRY_VERIFY(form->findChildren<PreviewWindow *>().isEmpty());
    }

    // A keyword over its budget and a target the file system can't look up are shown as the pass
    // would report them, and the preview ends.
    void previewShowsKeywordAndTargetFailures()
    {
        // The assertions below expect this keyword to end in "match limit exceeded" instead of a
        // result.
        const QString keyword = QStringLiteral("(.*)(?=.*\\1.*\\1!!)|(.*)(?=.*\\2.*\\2.*!!)");
        QString deep = base_dir.path() + QStringLiteral("/Deep");
        // Sixteen levels of 250 characters add 16 × 251 = 4016 characters to the base path.
        for (int i = 0; i < 16; ++i)
            deep += QLatin1Char('/') + QString(250, QLatin1Char('d'));
        QVERIFY(QDir().mkpath(deep));
        // Priority 0 and an empty file type; its failure is reported on the row of the file that
        // the * (all) rule then takes.
        SortingRule::create(keyword, QStringLiteral(""), base_dir.path() + QStringLiteral("/Stuck"), 0);
        SortingRule::create(QStringLiteral("*"), QStringLiteral("all"), docs, 1);
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), deep, 0);
        // A 255-character name that the keyword is tried on.
        const QString stuck = QString(254, QLatin1Char('a')) + QLatin1Char('!');
        // A 234-character name; joined to the deep path it makes a target the file system rejects.
        const QString beyond = QString(230, QLatin1Char('z')) + QStringLiteral(".txt");
        for (const QString &name : {stuck, beyond})
            TestEnvironment::write_file(watch + QLatin1Char('/') + name);

        WindowParts::trigger(*form, QStringLiteral("preview_rules"));
        PreviewWindow *window = form->findChildren<PreviewWindow *>().value(0);
        // Window and reading are checked together, since the window may appear only after the
        // trigger returns.
        QTRY_VERIFY_WITH_TIMEOUT(window && !window->is_reading(), 20000);
        QCOMPARE(rows_of(*window).filter(stuck),
                 QStringList{QStringLiteral("%1 | * (all) | %2/%1 | Regex error with keyword %3 for file %4/%1: match "
                                            "limit exceeded")
                                 .arg(stuck, docs, keyword, watch)});
        QCOMPARE(rows_of(*window).filter(beyond),
                 QStringList{QStringLiteral("%1 | * (txt) |  | The move to %2/%1 would fail: File name too long.")
                                 .arg(beyond, deep)});
        window->close();
        QTRY_VERIFY(form->findChildren<PreviewWindow *>().isEmpty());
    }

    void refreshReadsAgain()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs, 1);
        WindowParts::trigger(*form, QStringLiteral("preview_rules"));
        PreviewWindow *window = form->findChildren<PreviewWindow *>().value(0);
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_reading(), 20000);
        // The watch folder is still empty, so the first reading has no rows.
        QCOMPARE(window->rows->rowCount(), 0);
        TestEnvironment::write_file(watch + QStringLiteral("/new.txt"));
        // Refresh reads the folder again and picks up the file written after the first reading.
        window->refresh_button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_reading(), 20000);
        QCOMPARE(rows_of(*window), QStringList{QStringLiteral("new.txt | * (txt) | %1/new.txt | ").arg(docs)});
    }

    void undoAfterAQuestion()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs, 1);
        for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")})
            TestEnvironment::write_file(watch + QLatin1Char('/') + name, name.toUtf8());
        // Moves a.txt and b.txt into Docs so the journal holds one run of two moves.
        run_pass();
        QVERIFY(QFileInfo::exists(docs + QStringLiteral("/a.txt")));

        // No: nothing moves.
        MessageBox::clearShown();
        WindowParts::trigger(*form, QStringLiteral("undo_last_run"));
        // No answer was set beforehand, so the question is declined and the files stay in Docs.
        expect_box(form.get(), MessageBox::Kind::Question, title,
                   QStringLiteral("Move 2 files of the last run back where they came from?"));
        QVERIFY(QFileInfo::exists(docs + QStringLiteral("/a.txt")));

        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        WindowParts::trigger(*form, QStringLiteral("undo_last_run"));
        // Two boxes: the question and the result, which arrives once the background undo ends.
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::shown().size(), 2, 20000);
        QCOMPARE(MessageBox::last().title, title);
        QCOMPARE(MessageBox::last().text, QStringLiteral("Moved 2 files back where they came from."));
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/a.txt")), QByteArray("a.txt"));
        QCOMPARE(TestEnvironment::read_file(watch + QStringLiteral("/b.txt")), QByteArray("b.txt"));
        // Both files are back with their original content, and the Docs folder created by the pass
        // no longer exists.
        QVERIFY(!QFileInfo::exists(docs));

        MessageBox::clearShown();
        WindowParts::trigger(*form, QStringLiteral("undo_last_run"));
        // A run already undone cannot be undone twice; the user is told so instead.
        expect_box(form.get(), MessageBox::Kind::Information, title,
                   QStringLiteral("The last run has already been undone."));
    }

    void undoSaysWhyFilesStay()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs, 1);
        TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        run_pass();
        // The sorted file is moved away, so the undo finds nothing at the place the journal
        // records.
        QVERIFY(QFile::rename(docs + QStringLiteral("/a.txt"), docs + QStringLiteral("/elsewhere.txt")));

        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        WindowParts::trigger(*form, QStringLiteral("undo_last_run"));
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::shown().size(), 2, 20000);
        // A file left behind turns the result into a warning that names the missing path.
        QCOMPARE(MessageBox::last().kind, MessageBox::Kind::Warning);
        QCOMPARE(MessageBox::last().text,
                 QStringLiteral("The file of the last run could not be moved back:\n\n%1/a.txt is no longer where "
                                "the run put it.")
                     .arg(docs));
    }

    // The undo runs while the window goes on; until its end the commands that would move files
    // in the watch folder are disabled, in the menus and the tray alike.
    void undoDisablesTheMovingCommands()
    {
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs, 1);
        TestEnvironment::write_file(watch + QStringLiteral("/a.txt"));
        run_pass();
        const QStringList names{QStringLiteral("Undo Last Run"), QStringLiteral("Toggle Sorting"),
                                QStringLiteral("Run Rules Now")};
        // Builds a sorted "name: 0/1" summary over every action of the form, so menu and tray
        // copies of a command are all counted.
        const auto enabled = [this, &names] {
            QStringList shown;
            for (QAction *action : form->findChildren<QAction *>()) {
                const QString text = QString(action->text()).remove(QLatin1Char('&'));  // a menu's mnemonic
                if (names.contains(text))
                    shown << QStringLiteral("%1: %2").arg(text).arg(action->isEnabled());
            }
            shown.sort();
            return shown.join(QStringLiteral(", "));
        };
        QCOMPARE(enabled(), QStringLiteral("Run Rules Now: 1, Toggle Sorting: 1, Undo Last Run: 1"));

        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        WindowParts::trigger(*form, QStringLiteral("undo_last_run"));
        // Checked right after the trigger, before events run: the commands are disabled while the
        // undo starts.
        QCOMPARE(enabled(), QStringLiteral("Run Rules Now: 0, Toggle Sorting: 0, Undo Last Run: 0"));
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::shown().size(), 2, 20000);
        QCOMPARE(MessageBox::last().text, QStringLiteral("Moved 1 file back where it came from."));
        // Once the result box has been shown, all three commands are enabled again.
        QCOMPARE(enabled(), QStringLiteral("Run Rules Now: 1, Toggle Sorting: 1, Undo Last Run: 1"));
    }

    // The tray's Close during an undo of many files: the event loop ends with 0 and the window,
    // as it goes, lets the file being moved back finish and waits for the undo. Every file then
    // lies in exactly one place, each one moved back is logged, and the rest is undone next time.
    void quitDuringUndo()
    {
        // Enough files that the undo is still moving them when Close arrives; the check below
        // fails if every file went back first.
        const int count = 2000;
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), docs, 1);
        for (int i = 0; i < count; ++i)
            TestEnvironment::write_file(watch + QStringLiteral("/f%1.txt").arg(i), QByteArray::number(i));
        // Afterwards all 2000 files lie in Docs, each holding its own index.
        run_pass();
        QCOMPARE(QDir(docs).entryList(QDir::Files).size(), count);

        MessageBox::setNextAnswer(QMessageBox::Yes);
        WindowParts::trigger(*form, QStringLiteral("undo_last_run"));
        // Counts the activity lines of files moved back, one per file.
        const auto moved_back = [] { return TestEnvironment::activity().filter(QStringLiteral(" back to ")).size(); };
        QTimer under_way;
        // Polls every 10 ms; as soon as one file has gone back, it triggers the tray menu's Close
        // once and stops polling.
        connect(&under_way, &QTimer::timeout, form.get(), [this, &moved_back, &under_way] {
            if (moved_back() == 0)
                return;
            under_way.stop();
            for (QAction *action : WindowParts::tray_icon(*form)->contextMenu()->actions()) {
                if (action->text() == QStringLiteral("Close"))
                    action->trigger();
            }
        });
        under_way.start(10);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If Close never ends the event loop, exec returns 42 after a minute and the comparison
        // below fails instead of hanging.
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(42); });
        watchdog.start(60000);
        QCOMPARE(QApplication::exec(), 0);
        watchdog.stop();
        // Destroying the form finishes its shutdown before the files are inspected.
        form.reset();

        int back = 0;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("/f%1.txt").arg(i);
            const bool in_watch = QFileInfo::exists(watch + name);
            // A file may be in the watch folder or in Docs, never in both or neither, and always
            // with its own content.
            QVERIFY2(in_watch != QFileInfo::exists(docs + name), qPrintable(name));
            QCOMPARE(TestEnvironment::read_file((in_watch ? watch : docs) + name), QByteArray::number(i));
            back += in_watch;
        }
        QVERIFY2(back < count, "every file went back: the quit did not stop the undo, or came after its end");
        // Every file found back in the watch folder has exactly one logged move back.
        QCOMPARE(moved_back(), back);

        // The next start undoes the rest.
        form = std::make_unique<MainForm>();
        MessageBox::clearShown();
        MessageBox::setNextAnswer(QMessageBox::Yes);
        WindowParts::trigger(*form, QStringLiteral("undo_last_run"));
        // Read right after the trigger: the question names only the count − back files still to
        // move.
        QCOMPARE(MessageBox::last().text,
                 QStringLiteral("Move %1 files of the last run back where they came from?").arg(count - back));
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::shown().size(), 2, 60000);
        // All 2000 files are back, and Docs is gone once emptied.
        QCOMPARE(QDir(watch).entryList(QDir::Files).size(), count);
        QVERIFY(!QFileInfo::exists(docs));
    }

    void undoWithNothingToUndo()
    {
        // The journal is empty after `init`, so there is no run to undo.
        WindowParts::trigger(*form, QStringLiteral("undo_last_run"));
        expect_box(form.get(), MessageBox::Kind::Information, title,
                   QStringLiteral("No sorting run has moved a file yet."));
    }

    void undoWaitsForSortingToStop()
    {
        // Starts continuous sorting, which keeps the worker running during the undo request.
        WindowParts::trigger(*form, QStringLiteral("toggle_sorting"));
        WindowParts::trigger(*form, QStringLiteral("undo_last_run"));
        // The undo is refused while sorting runs, and nothing is asked.
        expect_box(form.get(), MessageBox::Kind::Warning, QStringLiteral("Sorting in Progress"),
                   QStringLiteral("Sorting is currently active. Please stop it before undoing the last run."));
    }
};

// Creates the application object and runs every private slot, with `init` and `cleanup` around
// each one.
QTEST_MAIN(TestPreviewAndUndo)
#include "TestPreviewAndUndo.moc"
