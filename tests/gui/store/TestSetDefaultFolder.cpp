/*
 * The tests drive the main window's Set Default Folder command through its question box, the
 * folder picker and the default path file. Before each test the file is rewritten to hold
 * /saved/folder and a new MainForm is built, so every window starts out watching that folder;
 * cleanup destroys it. MessageBox and FileDialog record each box and picker request and return
 * queued answers, except in realQuestionBoxDeclined, which switches the box seam off and answers
 * real QMessageBox windows through onNextModal. expectUnchanged checks the watch folder, the
 * status label and the file bytes together to prove a declined or failed command left all three
 * alone.
 */
#include "ModalDialog.h"
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "core/Locations.h"
#include "mainwindow/MainForm.h"
#include "sorting/SortingThread.h"
#include "store/SortingRule.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {

QString question_for(const QString &saved)
{
    // With an empty saved folder the first line ends right after the colon, which is what
    // savedPathVariants expects for blank files.
    return QStringLiteral("Current Save Folder: ") + saved
        + QStringLiteral("\n\nDo you want to select a new save folder?\n\nClick Yes to select a new save folder."
                         "\n\nClick No to continue using the one listed.");
}

QByteArray file_content()
{
    QFile file(Locations::default_path_file());
    // A failed open yields a marker, not an empty array, so an unreadable file never compares
    // equal to an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

}  // namespace

class TestSetDefaultFolder : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

    // Built in init only after the file is written, so the window reads /saved/folder as its watch
    // folder at start.
    std::unique_ptr<MainForm> window;
    // The folder the command falls back to when no default path file exists.
    QString desktop;

    void expectUnchanged(const QByteArray &saved)
    {
        QCOMPARE(WindowParts::sorting(*window)->watch_folder(),
                 QStringLiteral("/saved/folder"));  // the saved folder, watched since start
        QCOMPARE(WindowParts::status_label(*window)->text(), QStringLiteral("Ready"));
        QCOMPARE(file_content(), saved);
    }

private slots:
    void initTestCase()
    {
        MessageBox::setTesting(true);
        FileDialog::setTesting(true);
    }

    void init()
    {
        // Set again before every test because realQuestionBoxDeclined switches the seam off.
        MessageBox::setTesting(true);
        MessageBox::clearShown();
        FileDialog::clearRequests();
        // Any old file is removed first so the saved content is exactly this line with its
        // newline.
        QFile::remove(Locations::default_path_file());
        TestEnvironment::write_file(Locations::default_path_file(), "/saved/folder\n");
        window = std::make_unique<MainForm>();
        desktop = QString::fromLocal8Bit(qgetenv("USERPROFILE")) + QStringLiteral("/Desktop");
    }

    void cleanup() { window.reset(); }

    void answeredNo_data()
    {
        QTest::addColumn<bool>("answer_no");
        QTest::newRow("No") << true;
        // No answer is queued, so the stub gives its default answer, and the test expects the same
        // outcome as an explicit No.
        QTest::newRow("default button") << false;
    }

    void answeredNo()
    {
        QFETCH(bool, answer_no);
        if (answer_no)
            MessageBox::setNextAnswer(QMessageBox::No);
        WindowParts::trigger(*window, QStringLiteral("set_default_folder"));

        // Two boxes: the question first, then the info box saying nothing changed.
        QCOMPARE(MessageBox::shown().size(), 2);
        const MessageBox::Shown question = MessageBox::shown().first();
        QCOMPARE(int(question.kind), int(MessageBox::Kind::Question));
        QCOMPARE(question.parent, window.get());
        QCOMPARE(question.title, QStringLiteral("Current Save Folder"));
        QCOMPARE(question.text, question_for(QStringLiteral("/saved/folder")));
        const MessageBox::Shown info = MessageBox::last();
        QCOMPARE(int(info.kind), int(MessageBox::Kind::Information));
        QCOMPARE(info.parent, window.get());
        QCOMPARE(info.title, QStringLiteral("Info"));
        QCOMPARE(info.text, QStringLiteral("No changes made to the save folder."));
        QVERIFY(FileDialog::requests().isEmpty());
        expectUnchanged("/saved/folder\n");
    }

    // The real question box: No is its default button, and Escape or closing it answers No.
    void realQuestionBoxDeclined_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("closed") << false;
    }

    void realQuestionBoxDeclined()
    {
        QFETCH(bool, escape);
        // The real QMessageBox is used here; the nested onNextModal is set up before the question
        // is dismissed, so it catches the info box that follows.
        MessageBox::setTesting(false);
        QString question_text;
        bool no_is_default = false;
        QString info_title;
        QString info_text;
        onNextModal([&](QWidget *modal) {
            auto *question = qobject_cast<QMessageBox *>(modal);
            question_text = question->text();
            // Compares pointers: the No button must be the question's default button.
            no_is_default = question->defaultButton() == static_cast<QPushButton *>(question->button(QMessageBox::No));
            onNextModal([&](QWidget *next) {
                auto *info = qobject_cast<QMessageBox *>(next);
                info_title = info->windowTitle();
                info_text = info->text();
                // Accepting the info box lets the command and the trigger call return.
                info->accept();
            });
            if (escape)
                QTest::keyClick(question, Qt::Key_Escape);
            else
                question->close();
        });
        WindowParts::trigger(*window, QStringLiteral("set_default_folder"));

        QCOMPARE(question_text, question_for(QStringLiteral("/saved/folder")));
        QVERIFY(no_is_default);
        QCOMPARE(info_title, QStringLiteral("Info"));
        QCOMPARE(info_text, QStringLiteral("No changes made to the save folder."));
        QVERIFY(FileDialog::requests().isEmpty());
        expectUnchanged("/saved/folder\n");
    }

    void yesThenCancelChangesNothing()
    {
        MessageBox::setNextAnswer(QMessageBox::Yes);
        // An empty picker result answers as Cancel; only the question box is then shown.
        FileDialog::setNextResult(QString());
        WindowParts::trigger(*window, QStringLiteral("set_default_folder"));

        QCOMPARE(MessageBox::shown().size(), 1);  // the question only
        QCOMPARE(FileDialog::requests().size(), 1);
        const FileDialog::Request request = FileDialog::requests().first();
        QCOMPARE(int(request.kind), int(FileDialog::Kind::ExistingDirectory));
        QCOMPARE(request.parent, window.get());
        QCOMPARE(request.caption, QStringLiteral("Select Directory"));
        // The picker opens at the folder read from the file.
        QCOMPARE(request.dir, QStringLiteral("/saved/folder"));
        expectUnchanged("/saved/folder\n");
    }

    void yesThenFolderBecomesTheWatchFolder()
    {
        // This path need not exist; the command takes whatever the picker returns.
        const QString chosen = QStringLiteral("/home/someone/Sorted Files");
        MessageBox::setNextAnswer(QMessageBox::Yes);
        FileDialog::setNextResult(chosen);
        WindowParts::trigger(*window, QStringLiteral("set_default_folder"));

        QCOMPARE(WindowParts::sorting(*window)->watch_folder(), chosen);
        QCOMPARE(WindowParts::status_label(*window)->text(), QStringLiteral("Default Path: ") + chosen);
        // The file now holds the chosen path with no trailing newline, unlike the saved line.
        QCOMPARE(file_content(), chosen.toLocal8Bit());
        QCOMPARE(WindowParts::sorting(*window)->worker(), nullptr);  // choosing starts no sorting
        QCOMPARE(MessageBox::shown().size(), 2);
        const MessageBox::Shown closing = MessageBox::last();
        QCOMPARE(int(closing.kind), int(MessageBox::Kind::Information));
        QCOMPARE(closing.parent, window.get());
        QCOMPARE(closing.title, QStringLiteral("Current Save Folder"));
        QCOMPARE(closing.text, QStringLiteral("Current Save Folder: ") + chosen);

        // The next use shows the folder chosen.
        MessageBox::clearShown();
        // The second run reads the file again, so its question names the folder just chosen.
        WindowParts::trigger(*window, QStringLiteral("set_default_folder"));
        QCOMPARE(MessageBox::shown().first().text, question_for(chosen));
    }

    // Continuous sorting moves to the folder chosen at once: a new run sorts what arrives there,
    // and the tray says which folder it sorts.
    void chosenFolderTakesOverContinuousSorting()
    {
        const QString first = environment.make_folder(QStringLiteral("first"));
        const QString chosen = environment.make_folder(QStringLiteral("chosen"));
        // The rule target lies inside the chosen folder, and continuous sorting is already running
        // over first.
        const QString sorted = QDir(chosen).filePath(QStringLiteral("sorted"));
        SortingRule::create(QStringLiteral("*"), QStringLiteral("txt"), sorted, 1);
        SortingCommands *sorting = WindowParts::sorting(*window);
        sorting->set_watch_folder(first);
        WindowParts::trigger(*window, QStringLiteral("toggle_sorting"));
        QTRY_VERIFY_WITH_TIMEOUT(sorting->worker()->watching(), 10000);

        MessageBox::setNextAnswer(QMessageBox::Yes);
        FileDialog::setNextResult(chosen);
        WindowParts::trigger(*window, QStringLiteral("set_default_folder"));
        // After Yes the worker is a continuous run (run_once false) over the chosen folder only.
        const SortingThread *worker = sorting->worker();
        QVERIFY(worker->isRunning());
        QVERIFY(!worker->run_once);
        QCOMPARE(worker->watch_folders(), QStringList{chosen});
        QVERIFY(sorting->sorting_continuously());
        QCOMPARE(WindowParts::tray_icon(*window)->toolTip(), QStringLiteral("OVRIN:Pindle: sorting ") + chosen);
        QCOMPARE(WindowParts::status_label(*window)->text(), QStringLiteral("Default Path: ") + chosen);
        QTRY_VERIFY_WITH_TIMEOUT(worker->watching(), 10000);
        // Written once the new run watches, so sorting it proves the run took over the chosen
        // folder.
        TestEnvironment::write_file(QDir(chosen).filePath(QStringLiteral("note.txt")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(sorted).filePath(QStringLiteral("note.txt"))), 10000);
    }

    void savedPathVariants_data()
    {
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("desktop_shown");
        // An empty file or one holding only blanks gives an empty folder in the question and the
        // picker.
        QTest::newRow("empty file") << true << QByteArray() << false;
        QTest::newRow("blanks only") << true << QByteArray(" \t\r\n") << false;
        // A missing file makes the command use the Desktop and write that path to the file.
        QTest::newRow("missing file is written with the Desktop") << false << QByteArray() << true;
    }

    void savedPathVariants()
    {
        QFETCH(bool, file_exists);
        QFETCH(QByteArray, content);
        QFETCH(bool, desktop_shown);
        // Removed first so each row starts from its own file state.
        QFile::remove(Locations::default_path_file());
        if (file_exists)
            TestEnvironment::write_file(Locations::default_path_file(), content);
        MessageBox::setNextAnswer(QMessageBox::Yes);
        WindowParts::trigger(*window, QStringLiteral("set_default_folder"));

        const QString expected = desktop_shown ? desktop : QString();
        QCOMPARE(MessageBox::shown().first().text, question_for(expected));
        QCOMPARE(FileDialog::requests().first().dir, expected);
        if (!file_exists)
            QCOMPARE(file_content(), desktop.toLocal8Bit());
    }

    void programFolderCannotBeCreated()
    {
        const QByteArray root = qgetenv("OVRIN_ROOT");
        // A plain file named blocker is made under the program root, and the root variable then
        // points at it, so creating the program folder there fails.
        const QString blocker =
            TestEnvironment::write_file(QDir(QString::fromLocal8Bit(root)).filePath(QStringLiteral("blocker")));
        qputenv("OVRIN_ROOT", blocker.toLocal8Bit());
        WindowParts::trigger(*window, QStringLiteral("set_default_folder"));
        // Restored right after the trigger, so no later test runs with the broken root.
        qputenv("OVRIN_ROOT", root);

        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown box = MessageBox::last();
        QCOMPARE(int(box.kind), int(MessageBox::Kind::Critical));
        QCOMPARE(box.parent, window.get());
        QCOMPARE(box.title, QStringLiteral("Current Save Folder"));
        // The error text must name the failing path.
        QVERIFY2(box.text.contains(QStringLiteral("blocker")), qPrintable(box.text));
        QVERIFY(FileDialog::requests().isEmpty());
        expectUnchanged("/saved/folder\n");
    }

    // When the file can't be written the command goes on: the watch folder changes and the
    // closing box shows what reading the file then gives.
    void unwritableFileStillChangesTheWatchFolder()
    {
        QFile::remove(Locations::default_path_file());
        // A folder in the file's place makes writing the default path file fail.
        QVERIFY(QDir().mkpath(Locations::default_path_file()));
        MessageBox::setNextAnswer(QMessageBox::Yes);
        FileDialog::setNextResult(QStringLiteral("/chosen"));
        WindowParts::trigger(*window, QStringLiteral("set_default_folder"));
        // Removed before any check, since a failing QCOMPARE returns early and would leave the
        // folder behind for later tests.
        QDir(Locations::default_path_file()).removeRecursively();

        QCOMPARE(WindowParts::sorting(*window)->watch_folder(), QStringLiteral("/chosen"));
        QCOMPARE(WindowParts::status_label(*window)->text(), QStringLiteral("Default Path: /chosen"));
        QCOMPARE(MessageBox::last().title, QStringLiteral("Current Save Folder"));
        // Reading a folder where the file should be gives the same Desktop fallback as a missing
        // file, so the closing box shows the Desktop.
        QCOMPARE(MessageBox::last().text, QStringLiteral("Current Save Folder: ") + desktop);
    }
};

QTEST_MAIN(TestSetDefaultFolder)

#include "TestSetDefaultFolder.moc"
