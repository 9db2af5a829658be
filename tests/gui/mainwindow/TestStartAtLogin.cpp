/*
 * Drives the File menu's Start at Login entry on a real MainForm, with $XDG_CONFIG_HOME pointed at
 * a temporary folder. Turning the entry on writes an autostart desktop file and turning it off
 * removes it. The check mark is read again from that file each time the menu opens. Message boxes
 * run in testing mode, so their texts can be checked instead of the boxes blocking.
 */
#include "Boxes.h"
#include "TestEnvironment.h"

#include "mainwindow/MainForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

// The File menu's Start at Login entry and the autostart entry it writes in $XDG_CONFIG_HOME.
class TestStartAtLogin : public QObject
{
    Q_OBJECT

    TestEnvironment environment;
    // Lives as long as the test object, so the autostart folder inside it is shared by every test
    // in this class.
    QTemporaryDir config;

    QString entry() const { return config.filePath(QStringLiteral("autostart/com.ovrin.Pindle.desktop")); }

    // The File menu is the first menu on the bar.
    static QMenu *file_menu(MainForm &window) { return window.menuBar()->actions().first()->menu(); }

    // The entry as the menu shows it when it opens.
    static QAction *opened_entry(MainForm &window)
    {
        QMenu *menu = file_menu(window);
        // The window sets the entry's check mark when the menu is about to show, so the signal is
        // raised by hand. Start at Login is taken to be the menu's last action.
        emit menu->aboutToShow();
        return menu->actions().last();
    }

private slots:
    void initTestCase()
    {
        // Set once, before any window is made, so every autostart path resolves inside the
        // temporary folder.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        MessageBox::setTesting(true);
    }

    void init()
    {
        // Each test starts with no entry on disk and an empty list of shown boxes.
        QFile::remove(entry());
        MessageBox::clearShown();
    }

    void onAndOff()
    {
        MainForm window;
        QAction *start = opened_entry(window);
        QCOMPARE(start->text(), QStringLiteral("Start at Login"));
        QVERIFY(start->isCheckable());
        QVERIFY(!start->isChecked());

        // Triggering toggles the action and writes the desktop file.
        start->trigger();
        QVERIFY(start->isChecked());
        QFile file(entry());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("[Desktop Entry]\nType=Application\nName=OVRIN:Pindle\n"));
        // At login the program waits in the tray.
        QVERIFY2(content.contains(
                     QByteArray("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\" --tray\n")),
                 content.constData());
        // Opening the menu again reads the file back and still finds it on.
        QVERIFY(opened_entry(window)->isChecked());
        QCOMPARE(window.statusBar()->currentMessage(),
                 QStringLiteral("Pindle will start in the tray when you log in."));

        start->trigger();
        QVERIFY(!start->isChecked());
        QVERIFY(!QFile::exists(entry()));
        QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Pindle will not start when you log in."));
        // Neither switching on nor switching off shows a box; only the status bar reports it.
        QCOMPARE(MessageBox::shown().size(), 0);
    }

    // What the menu shows follows the file, whoever wrote it.
    void checkMarkFollowsTheEntry_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file
        QTest::addColumn<bool>("checked");
        QTest::newRow("no entry") << QByteArray() << false;
        QTest::newRow("an entry") << QByteArray("[Desktop Entry]\nType=Application\nExec=pindle\n") << true;
        QTest::newRow("hidden by the desktop") << QByteArray("[Desktop Entry]\nExec=pindle\nHidden=true\n") << false;
        QTest::newRow("switched off by GNOME")
            << QByteArray("[Desktop Entry]\nExec=pindle\nX-GNOME-Autostart-enabled=false\n") << false;
    }

    void checkMarkFollowsTheEntry()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, checked);
        MainForm window;
        // A new window starts unchecked; the file is written only afterwards, so the mark must
        // come from reading it at menu opening.
        QVERIFY(!opened_entry(window)->isChecked());
        if (!content.isEmpty())
            TestEnvironment::write_file(entry(), content);
        QCOMPARE(opened_entry(window)->isChecked(), checked);
    }

    // The autostart folder can't be made: a warning, and the entry stays off.
    void folderThatCannotBeMade()
    {
        // A plain file named autostart takes the folder's place, so the folder cannot be created.
        TestEnvironment::remove_tree(config.filePath(QStringLiteral("autostart")));
        TestEnvironment::write_file(config.filePath(QStringLiteral("autostart")), "a file");
        MainForm window;
        QAction *start = opened_entry(window);
        start->trigger();
        QVERIFY(!start->isChecked());
        expect_box(&window, MessageBox::Kind::Warning, QStringLiteral("Start at Login"),
                   QStringLiteral(
                       "Pindle could not change whether it starts at login: a file with that name is already there"));
        // Removed so that later tests, whose init deletes only the entry, can create the folder
        // again.
        QFile::remove(config.filePath(QStringLiteral("autostart")));
    }
};

QTEST_MAIN(TestStartAtLogin)
#include "TestStartAtLogin.moc"
