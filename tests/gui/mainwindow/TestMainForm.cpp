/*
 * Checks the main window's start: title, size, centred place, tabs inside a scroll area, tray
 * icon, and the watch folder taken from the saved default path file or else the Desktop. It then
 * checks the menus, toolbar and tray menu with their shortcuts and shared actions, and what
 * closing, tray clicks and the quit commands do. WindowParts reaches the window's inner widgets
 * and actions by name. Tests running QApplication::exec() start their command from a zero-delay
 * timer, and a watchdog ends the loop with 42, so the return value tells which one ended it.
 */
#include "TestEnvironment.h"
#include "WindowParts.h"

#include "core/Config.h"
#include "core/Locations.h"
#include "mainwindow/MainForm.h"
#include "store/Connection.h"
#include "store/SortingRule.h"
#include "suite/SuiteDatabase.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <cmath>

namespace {

// Action texts in order, a separator as "-".
QStringList texts(const QList<QAction *> &actions)
{
    QStringList result;
    for (const QAction *action : actions)
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

QAction *action_named(const QList<QAction *> &actions, const QString &text)
{
    // Returns the first action whose text matches exactly, '&' included, or nullptr; callers here
    // trigger the result directly, so the text must be present.
    for (QAction *action : actions)
        if (action->text() == text)
            return action;
    return nullptr;
}

QString home_desktop(const char *variable)
{
    // qgetenv gives an empty array for an unset variable, which makes the result just "/Desktop".
    return QString::fromLocal8Bit(qgetenv(variable)) + QStringLiteral("/Desktop");
}

}  // namespace

// Declared so the activation reason can be a QTest data column read with QFETCH.
Q_DECLARE_METATYPE(QSystemTrayIcon::ActivationReason)

class TestMainForm : public QObject
{
    Q_OBJECT

    TestEnvironment environment;

private slots:
    // Hiding or closing windows must not end QApplication::exec(); only the quit commands and the
    // tests' own timers end the loops below.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void startState()
    {
        TestEnvironment::write_file(Locations::default_path_file(), "/somewhere/else");
        MainForm window;
        QCOMPARE(window.windowTitle(), QStringLiteral("OVRIN:Pindle"));
        QCOMPARE(window.geometry().size(), QSize(850, 600));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centred on the primary screen and rounded down: on 1280 x 1024, (1280 - 850) / 2 = 215
        // and (1024 - 600) / 2 = 212.
        QCOMPARE(window.pos(),
                 QPoint(int(std::floor((screen.width() - 850) / 2.0)), int(std::floor((screen.height() - 600) / 2.0))));
        QCOMPARE(WindowParts::status_label(window)->text(), QStringLiteral("Ready"));
        QTabWidget *tabs = WindowParts::tabs(window);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->currentWidget(), WindowParts::rules_table(window));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Rules"));
        auto *area = qobject_cast<QScrollArea *>(window.centralWidget());
        QVERIFY(area);
        // The central widget is a scroll area holding the themed background widget, whose layout
        // has the tabs first.
        QCOMPARE(area->widget(), WindowParts::find<QWidget>(window, QStringLiteral("bg_theme")));
        QCOMPARE(area->widget()->layout()->itemAt(0)->widget(), tabs);
        QCOMPARE(WindowParts::sorting(window)->watch_folder(), QStringLiteral("/somewhere/else"));
        // Building the window shows only the tray icon, and sorting has no worker yet.
        QVERIFY(!window.isVisible());
        QVERIFY(WindowParts::tray_icon(window)->isVisible());
        QCOMPARE(WindowParts::sorting(window)->worker(), nullptr);
    }

    // Sorting starts on the folder the user saved last; the Desktop until one is saved.
    void watchFolderAtStart_data()
    {
        QTest::addColumn<bool>("file_exists");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QString>("watched");  // "{desktop}" for the Desktop folder
        // The saved file's text is taken trimmed, so "/chosen/folder\n" is used without its
        // newline and " " counts as nothing saved.
        QTest::newRow("first start: Desktop, and saved") << false << QByteArray() << "{desktop}";
        QTest::newRow("saved folder") << true << QByteArray("/chosen/folder\n") << "/chosen/folder";
        QTest::newRow("empty file: Desktop") << true << QByteArray(" ") << "{desktop}";
    }

    void watchFolderAtStart()
    {
        QFETCH(bool, file_exists);
        QFETCH(QByteArray, saved);
        QFETCH(QString, watched);
        // Removed first, so the first row starts with no saved folder.
        QFile::remove(Locations::default_path_file());
        if (file_exists)
            TestEnvironment::write_file(Locations::default_path_file(), saved);
        MainForm window;
        const QString desktop = home_desktop("USERPROFILE");
        // replace changes the fetched value itself, turning "{desktop}" into USERPROFILE plus
        // "/Desktop".
        QCOMPARE(WindowParts::sorting(window)->watch_folder(), watched.replace(QStringLiteral("{desktop}"), desktop));
        QFile file(Locations::default_path_file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Only a missing file is written, holding the Desktop path; an existing one, even one
        // holding " ", is left as it was.
        QCOMPARE(file.readAll(), file_exists ? saved : desktop.toLocal8Bit());
    }

    void withoutUserProfileTheHomeFolder()
    {
        QFile::remove(Locations::default_path_file());
        const QByteArray profile = qgetenv("USERPROFILE");
        // With USERPROFILE unset, the Desktop is looked for under HOME.
        qputenv("HOME", QByteArray("/home/elsewhere"));
        qunsetenv("USERPROFILE");
        MainForm window;
        // Both variables are set back before the check, so a failing comparison does not leave
        // them changed for the next tests.
        qputenv("USERPROFILE", profile);
        qputenv("HOME", profile);
        QCOMPARE(WindowParts::sorting(window)->watch_folder(), QStringLiteral("/home/elsewhere/Desktop"));
    }

    void menusAndToolbar()
    {
        MainForm window;
        const QList<QAction *> menus = window.menuBar()->actions();
        QCOMPARE(texts(menus),
                 QStringList({QStringLiteral("&File"), QStringLiteral("&Rules"), QStringLiteral("&Sorting"),
                              QStringLiteral("&Help")}));
        QCOMPARE(texts(menus[0]->menu()->actions()),
                 QStringList({QStringLiteral("&Exit"), QStringLiteral("&Import Logs"), QStringLiteral("&Import Rules"),
                              QStringLiteral("&Export Logs"), QStringLiteral("&Export Rules"),
                              QStringLiteral("File Movement Report"), QStringLiteral("Start at Login")}));
        QCOMPARE(menus[0]->menu()->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        const QList<QAction *> rules = menus[1]->menu()->actions();
        QCOMPARE(texts(rules),
                 QStringList({QStringLiteral("&Add Rule"), QStringLiteral("&Edit Rule"), QStringLiteral("&Remove Rule"),
                              QStringLiteral("&Toggle Rule"), QStringLiteral("-"), QStringLiteral("Move &Up"),
                              QStringLiteral("Move &Down")}));
        QCOMPARE(rules[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
        // Ctrl+N works wherever focus is in the window, unlike the keys of the other Rules
        // commands checked below.
        QCOMPARE(rules[0]->shortcutContext(), Qt::WindowShortcut);
        // Edit Rule takes three keys, Return, the keypad Enter and F2, and Return comes first, as
        // shortcut() reports.
        QCOMPARE(
            rules[1]->shortcuts(),
            QList<QKeySequence>({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2)}));
        QCOMPARE(rules[2]->shortcut(), QKeySequence(QKeySequence::Delete));
        QCOMPARE(rules[3]->shortcut(), QKeySequence(Qt::Key_Space));
        QCOMPARE(rules[5]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Up")));
        QCOMPARE(rules[6]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Down")));
        // The keys that act on the selected rules act on the Rules table alone.
        for (QAction *on_table : rules.mid(1)) {
            if (on_table->isSeparator())
                continue;
            QCOMPARE(on_table->shortcutContext(), Qt::WidgetShortcut);
            QVERIFY(WindowParts::rules_table(window)->actions().contains(on_table));
        }
        const QList<QAction *> sorting = menus[2]->menu()->actions();
        QCOMPARE(texts(sorting),
                 QStringList({QStringLiteral("&Preview Rules"), QStringLiteral("&Undo Last Run"),
                              QStringLiteral("&Watch Folders…")}));
        QCOMPARE(sorting[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QCOMPARE(sorting[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(texts(menus[3]->menu()->actions()),
                 QStringList({QStringLiteral("&About"), QStringLiteral("&Donate"), QStringLiteral("&Tutorial")}));

        // Among the menus, and within the Rules and the Sorting menu, no two share a mnemonic.
        const auto mnemonics_unique = [](const QList<QAction *> &entries) {
            QSet<QChar> seen;
            for (const QAction *entry : entries) {
                if (entry->isSeparator())
                    continue;
                // The letter after the first '&' is the mnemonic, compared lower-cased, so the
                // menu bar needs f, r, s and h to differ; an entry without '&' fails the check as
                // well.
                const int at = entry->text().indexOf(QLatin1Char('&'));
                if (at < 0 || seen.contains(entry->text().at(at + 1).toLower()))
                    return false;
                seen.insert(entry->text().at(at + 1).toLower());
            }
            return true;
        };
        QVERIFY(mnemonics_unique(menus));
        QVERIFY(mnemonics_unique(rules));
        QVERIFY(mnemonics_unique(sorting));

        QToolBar *general = WindowParts::toolbar(window);
        QCOMPARE(general->windowTitle(), QStringLiteral("General"));
        QStringList toolbar = texts(general->actions());
        toolbar.removeLast();  // the action that holds the theme box
        // Toolbar texts drop the menus' '&', except for "&Set Default Folder".
        QCOMPARE(toolbar,
                 QStringList({QStringLiteral("Add Rule"), QStringLiteral("Remove Rule"), QStringLiteral("Edit Rule"),
                              QStringLiteral("Toggle Sorting"), QStringLiteral("Run Rules Now"),
                              QStringLiteral("Toggle Rule"), QStringLiteral("&Set Default Folder"),
                              QStringLiteral("Create Defaults"), QStringLiteral("Edit File Types")}));
        // That last action is shown by the theme box widget itself.
        QCOMPARE(general->widgetForAction(general->actions().last()), WindowParts::theme_box(window));
    }

    // The commands show their texts under their icons, where the Tutorial tells the user to click
    // them. At the starting size and at the smallest, the toolbar shows its first items whole, Add
    // Rule among them, and the others behind the extension button; widened as far as a screen 1280
    // pixels wide allows, it shows every item and the theme box with the hub's themes.
    // Also run on a real X display with a window manager (tests/e2e/e2e.cmake).
    void toolbarFitsAtStartingSize()
    {
        SuiteDatabase::check_and_initialize_db();
        // Three themes in the suite database, so the theme box has entries beyond "Default" while
        // the window still starts on "Default".
        SuiteDatabase::open()->run(QStringLiteral("INSERT OR REPLACE INTO themes VALUES (1, 7, 'Graphite', '', 1), "
                                                  "(2, 7, 'Ocean', '', 1), (3, 7, 'Paper', '', 1)"));
        MainForm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(850, 600));
        QCOMPARE(WindowParts::theme_box(window)->currentText(), QStringLiteral("Default"));
        QToolBar *toolbar = WindowParts::toolbar(window);
        const QList<QAction *> items = toolbar->actions();
        // Nine commands plus the theme box's action.
        QCOMPARE(items.size(), 10);
        for (QAction *command : items.mid(0, 9)) {
            QVERIFY2(!command->icon().isNull(), qPrintable(command->text()));
            // Each tooltip is the text without its '&', e.g. "Set Default Folder".
            QCOMPARE(command->toolTip(), QString(command->text()).remove(QLatin1Char('&')));
            QCOMPARE(qobject_cast<QToolButton *>(toolbar->widgetForAction(command))->toolButtonStyle(),
                     Qt::ToolButtonTextUnderIcon);
            QVERIFY(!command->isIconVisibleInMenu());  // menus keep texts and check marks alone
        }
        // Toggle Sorting, checked while sorting runs, shows another picture then, themed or not.
        const QIcon sorting = items[3]->icon();
        QVERIFY(sorting.pixmap(24, QIcon::Normal, QIcon::On).toImage()
                != sorting.pixmap(24, QIcon::Normal, QIcon::Off).toImage());
        // The toolbar's extension button, found by the object name Qt gives it.
        const auto *overflow = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(overflow);

        // The items shown come first and lie whole in the toolbar, and the extension button shows
        // exactly when some are left for it.
        const auto shown_items = [&] {
            // Counts the leading visible items, then gives -1 if a shown item leaves the toolbar's
            // rect, or a later item is visible. It also gives -1 if the extension button's
            // visibility or place does not match. E.g. 6 shown of 10 needs the last four hidden
            // and the button visible inside the toolbar.
            int shown = 0;
            while (shown < items.size() && toolbar->widgetForAction(items[shown])->isVisible())
                ++shown;
            for (int i = 0; i < items.size(); ++i) {
                const QWidget *item = toolbar->widgetForAction(items[i]);
                if (i < shown ? !toolbar->rect().contains(item->geometry()) : item->isVisible())
                    return -1;
            }
            if (overflow->isVisible() != (shown < items.size())
                || (overflow->isVisible() && !toolbar->rect().contains(overflow->geometry())))
                return -1;
            return shown;
        };
        QVERIFY(shown_items() >= 1);
        // 200 is below the minimum width, so the window stays at its minimum, where at least one
        // item must still show.
        window.resize(200, 600);
        QCOMPARE(window.width(), window.minimumWidth());
        // Lets the toolbar lay out its items at the new width before they are checked.
        QCoreApplication::processEvents();
        QVERIFY(shown_items() >= 1);

        // The offscreen platform's stand-in font is wider than a desktop's; there the window is
        // widened to the toolbar's own width instead.
        const int frame = window.frameGeometry().width() - window.width();
        const int wide = QGuiApplication::platformName() == QLatin1String("offscreen")
            ? window.width() - toolbar->width() + toolbar->sizeHint().width()
            : 1280 - frame;
        window.resize(wide, 600);
        QTRY_COMPARE(window.width(), wide);
        QTRY_COMPARE(shown_items(), items.size());
    }

    void trayMenu()
    {
        MainForm window;
        QMenu *menu = WindowParts::tray_icon(window)->contextMenu();
        QVERIFY(menu);
        const QStringList entries = texts(menu->actions());
        QCOMPARE(entries,
                 QStringList({QStringLiteral("Open"),
                              QStringLiteral("-"),
                              QStringLiteral("Toggle Sorting"),
                              QStringLiteral("Run Rules Now"),
                              QStringLiteral("-"),
                              QStringLiteral("Add Rule"),
                              QStringLiteral("Remove Rule"),
                              QStringLiteral("Edit Rule"),
                              QStringLiteral("Toggle Rule"),
                              QStringLiteral("-"),
                              QStringLiteral("&Set Default Folder"),
                              QStringLiteral("Create Defaults"),
                              QStringLiteral("-"),
                              QStringLiteral("&Import Logs"),
                              QStringLiteral("&Import Rules"),
                              QStringLiteral("&Export Logs"),
                              QStringLiteral("&Export Rules"),
                              QStringLiteral("-"),
                              QStringLiteral("&About"),
                              QStringLiteral("&Donate"),
                              QStringLiteral("&Tutorial"),
                              QStringLiteral("-"),
                              QStringLiteral("Close")}));
        // Six separators split 17 commands into seven groups, from Open at the top to Close at the
        // bottom.
        QCOMPARE(entries.count(QStringLiteral("-")), 6);
        QCOMPARE(entries.size() - 6, 17);
    }

    // A command that appears in several places is one action there.
    void oneActionPerCommand()
    {
        MainForm window;
        // Collects the toolbar's, the tray menu's and every menu's actions; the menu bar's own
        // entries, which open those menus, are left out.
        QList<QAction *> everywhere =
            WindowParts::toolbar(window)->actions() + WindowParts::tray_icon(window)->contextMenu()->actions();
        for (QAction *menu : window.menuBar()->actions())
            everywhere += menu->menu()->actions();
        QHash<QString, QAction *> by_text;
        int shared = 0;
        for (QAction *action : everywhere) {
            if (action->isSeparator() || action->text().isEmpty())
                continue;
            // A reference to the hash slot: it is null the first time a text is seen and then
            // holds that action, so any later action with the same text must be the same object.
            QAction *&first = by_text[action->text()];
            // Counts repeats, so a text found in three places adds two.
            shared += first != nullptr;
            QVERIFY2(!first || first == action, qPrintable(action->text()));
            first = action;
        }
        QCOMPARE(shared, 15);  // 8 in the toolbar and the tray menu, 7 in the menu bar and the tray menu
    }

    // Closing is refused every time: the event is ignored, the window hides and the tray icon
    // stays (the balloon itself is checked end to end, where a real tray exists).
    void closeHidesToTheTray()
    {
        MainForm window;
        for (int attempt = 0; attempt < 2; ++attempt) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // A newly made event starts accepted, so !isAccepted() shows that the window ignored
            // it.
            QCloseEvent event;
            QApplication::sendEvent(&window, &event);
            QVERIFY(!event.isAccepted());
            QVERIFY(window.isHidden());
            QVERIFY(WindowParts::tray_icon(window)->isVisible());
        }
        window.show();
        // close() returns false because the close event was ignored.
        QVERIFY(!window.close());
        QVERIFY(window.isHidden());
    }

    void trayActivation_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("shown");
        // Only a single click (Trigger) shows the window; double, middle and context clicks leave
        // it hidden.
        QTest::newRow("click") << QSystemTrayIcon::Trigger << true;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << false;
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << false;
        QTest::newRow("context") << QSystemTrayIcon::Context << false;
    }

    void trayActivation()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, shown);
        MainForm window;
        // Emitting activated directly does what the platform sends for a tray click.
        emit WindowParts::tray_icon(window)->activated(reason);
        QCOMPARE(window.isVisible(), shown);
    }

    void trayOpenShowsTheWindow()
    {
        MainForm window;
        action_named(WindowParts::tray_icon(window)->contextMenu()->actions(), QStringLiteral("Open"))->trigger();
        QVERIFY(window.isVisible());
    }

    // Each quit command ends a running event loop with 0, and closes no window on the way: a
    // closed window would hide to the tray with its balloon. A loop that nobody ends returns 42.
    void quitEndsTheLoopWithZero_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("shown");
        QTest::newRow("&Exit") << "exit" << false;
        QTest::newRow("&Exit, window shown") << "exit" << true;
        QTest::newRow("Ctrl+Q") << "ctrl+q" << true;
        QTest::newRow("tray Close") << "close" << false;
        QTest::newRow("tray Close, window shown") << "close" << true;
    }

    void quitEndsTheLoopWithZero()
    {
        QFETCH(QString, how);
        QFETCH(bool, shown);
        MainForm window;
        // Ctrl+Q arrives as a key press, so its row needs the window shown and active.
        if (shown) {
            window.show();
            QApplication::setActiveWindow(&window);
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }
        // The command runs from a zero-delay timer, so it fires inside the exec() started below.
        QTimer::singleShot(0, &window, [&window, how] {
            if (how == QStringLiteral("exit"))
                action_named(window.menuBar()->actions().first()->menu()->actions(), QStringLiteral("&Exit"))
                    ->trigger();
            else if (how == QStringLiteral("close"))
                action_named(WindowParts::tray_icon(window)->contextMenu()->actions(), QStringLiteral("Close"))
                    ->trigger();
            else
                QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        });
        // If nothing ends the loop within 20 seconds, the watchdog exits with 42 and the
        // comparison fails instead of hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(42); });
        watchdog.start(20000);
        QCOMPARE(QApplication::exec(), 0);
        watchdog.stop();
        // Visibility is unchanged, so no window was closed or hidden on the way.
        QCOMPARE(window.isVisible(), shown);
    }

    // A dialog opened from the tray is modal to the main window alone, so the tray menu stays
    // usable; its Close cancels the dialog as Cancel would (nothing typed is stored) and ends the
    // loop with 0.
    void trayCloseCancelsAnOpenDialog_data()
    {
        QTest::addColumn<QString>("command");  // the tray menu's entry
        QTest::addColumn<QString>("title");    // the dialog's title
        QTest::newRow("rule editor") << "Add Rule"
                                     << "OVRIN:PD - Add/Edit Rule";
        QTest::newRow("About") << "&About"
                               << "OVRIN:PD - About Us";
    }

    void trayCloseCancelsAnOpenDialog()
    {
        QFETCH(QString, command);
        QFETCH(QString, title);
        MainForm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<QAction *> tray = WindowParts::tray_icon(window)->contextMenu()->actions();
        QString seen_title;
        Qt::WindowModality modality = Qt::NonModal;
        // Polls every 20 ms for the active modal dialog; started before the command is triggered,
        // it keeps firing while the dialog is up, even if the trigger returns only once the dialog
        // closes.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            seen_title = dialog->windowTitle();
            modality = dialog->windowModality();
            if (auto *keyword = dialog->findChild<QLineEdit *>())
                QTest::keyClicks(keyword, QStringLiteral("draft"));
            // Close is triggered while the dialog is still open, after any text was typed into it.
            action_named(tray, QStringLiteral("Close"))->trigger();
        });
        QTimer::singleShot(0, &window, [&] {
            poll.start(20);
            action_named(tray, command)->trigger();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(42); });
        watchdog.start(20000);
        QCOMPARE(QApplication::exec(), 0);
        watchdog.stop();
        QCOMPARE(seen_title, title);
        QCOMPARE(int(modality), int(Qt::WindowModal));
        QVERIFY(!QApplication::activeModalWidget());
        // No rule is stored, so the text typed into the rule editor was discarded.
        QVERIFY(SortingRule::all().isEmpty());
    }

    // The window comes back at the size and place it was left, brought onto the screen when it
    // lies off it now, and never smaller than its minimum.
    void geometryRestoredOnScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QSize>("size");  // empty: the starting size
        QTest::newRow("on screen") << QRect(10, 20, 700, 450) << QSize(700, 450);
        QTest::newRow("off screen") << QRect(5000, 4000, 700, 450) << QSize(700, 450);
        QTest::newRow("left of the screen") << QRect(-3000, 10, 700, 450) << QSize(700, 450);
        // 100 x 80 is raised to 640 x 400.
        QTest::newRow("below the minimum") << QRect(10, 20, 100, 80) << QSize(640, 400);
        // With nothing stored, the window takes its starting 850 x 600.
        QTest::newRow("none stored") << QRect() << QSize(850, 600);
    }

    void geometryRestoredOnScreen()
    {
        QFETCH(QRect, stored);
        QFETCH(QSize, size);
        TestEnvironment::write_file(Locations::settings_file(), "[hub]\nhost=127.0.0.1:9\n");
        // QRect() is null, so the last row stores nothing.
        if (!stored.isNull())
            Config::instance().set_window_geometry(stored);
        MainForm window;
        QCOMPARE(window.size(), size);
        QVERIFY(window.minimumSize().width() <= 640 && window.minimumSize().height() <= 400);
        if (stored.isNull())
            return;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Every restored window has its top-left on the available screen area; only a stored
        // rectangle lying wholly on it keeps its exact place.
        QVERIFY2(screen.contains(window.pos()),
                 qPrintable(QStringLiteral("%1,%2").arg(window.pos().x()).arg(window.pos().y())));
        if (screen.contains(stored))
            QCOMPARE(window.pos(), stored.topLeft());
    }

    // The window's close is refused and quitting on the last closed window is off, so only the 200
    // ms timer ends the loop, returning 42.
    void nothingEndsTheLoopOtherwise()
    {
        MainForm window;
        window.show();
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        QTimer::singleShot(200, [] { QCoreApplication::exit(42); });
        QCOMPARE(QApplication::exec(), 42);
    }
};

// QTEST_MAIN creates the application and runs every slot in declaration order, each _data slot
// supplying the rows of its test.
QTEST_MAIN(TestMainForm)

#include "TestMainForm.moc"
