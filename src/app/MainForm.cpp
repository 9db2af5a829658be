/*
 * Builds the main window: a menu bar, a toolbar, a tab widget of rules and logs inside a scroll
 * area, and a tray icon whose menu repeats most of the actions. Closing the window only hides it
 * to the tray, so the program is left through the Exit and Close actions, which quit the
 * application. desktop_path starts as the saved default folder, and the destructor stops any
 * sorting before the window goes away.
 */
#include "app/MainForm.h"

#include "app/Config.h"
#include "app/Locations.h"
#include "store/DefaultPath.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The folder the user chose last, so that a restart sorts what the user asked to sort; the
// Desktop until a folder is chosen.
QString saved_watch_folder()
{
    // Tried in order: the saved folder if one is set, otherwise the Desktop. A failure to read the
    // saved value also falls through to the Desktop.
    try {
        const QString saved = load_default_path();
        if (!saved.isEmpty())
            return saved;
    } catch (const DefaultPath::FolderError &) {
        // The program folder was made at start; should it be gone, the Desktop serves.
    }
    return Locations::desktop_folder();
}
}  // namespace

MainForm::MainForm(QWidget *parent)
    : QMainWindow(parent)
{
    // Made before initUI because setupCentralWidgets lays the tabs out in it; it has no parent
    // until the scroll area takes it.
    bg_theme = new QWidget;
    desktop_path = saved_watch_folder();
    initUI();
    sorting_thread = nullptr;
    populate_logs();
    populate_rules();
    centerWindow();
    // With the default automatic connection, an emission from another thread arrives as a queued
    // call on the window's thread.
    connect(this, &MainForm::logs_updated_signal, this, &MainForm::request_logs_reload);
    // closeEvent uses this icon for its tray message.
    app_icon = QIcon(Locations::resource_path(QStringLiteral("app_icon.ico")));
}

MainForm::~MainForm()
{
    // Waits for any sorting to end before the window's members are destroyed.
    stop_sorting_and_wait();
}

void MainForm::initUI()
{
    setWindowIcon(QIcon(Locations::app_icon_file()));
    setWindowTitle(Config::instance().program_name);
    // centerWindow reads this size from geometry() later in the constructor.
    setGeometry(600, 600, 850, 600);

    statusbar = new QStatusBar(this);
    setStatusBar(statusbar);
    statusLabel = new QLabel(QStringLiteral("Ready"));
    statusbar->addWidget(statusLabel);

    setupMenuBar();
    setupToolBar();
    setupCentralWidgets();
    setupTrayIcon();
}

void MainForm::setupMenuBar()
{
    QMenu *file_menu = menuBar()->addMenu(QStringLiteral("&File"));
    // Quits the application directly, since closing the window would only hide it.
    QAction *exit_action = file_menu->addAction(QStringLiteral("&Exit"), qApp, &QApplication::quit);
    exit_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // The shortcut works only while this window is active.
    exit_action->setShortcutContext(Qt::WindowShortcut);
    file_menu->addAction(QStringLiteral("&Import Logs"), this, &MainForm::import_logs);
    file_menu->addAction(QStringLiteral("&Import Rules"), this, &MainForm::import_rules);
    file_menu->addAction(QStringLiteral("&Export Logs"), this, &MainForm::export_logs);
    file_menu->addAction(QStringLiteral("&Export Rules"), this, &MainForm::export_rules);
    file_menu->addAction(QStringLiteral("File Movement Report"), this, &MainForm::showReportWindow);

    QMenu *help_menu = menuBar()->addMenu(QStringLiteral("&Help"));
    help_menu->addAction(QStringLiteral("&About"), this, &MainForm::about_show);
    help_menu->addAction(QStringLiteral("&Donate"), this, &MainForm::donate_show);
    help_menu->addAction(QStringLiteral("&Tutorial"), this, &MainForm::tutorial_show);
}

void MainForm::setupToolBar()
{
    toolbar = addToolBar(QStringLiteral("General"));
    toolbar->addAction(QStringLiteral("Add Rule"), this, &MainForm::add_rule);
    toolbar->addAction(QStringLiteral("Remove Rule"), this, &MainForm::remove_rule);
    toolbar->addAction(QStringLiteral("Edit Rule"), this, &MainForm::edit_rule);
    toolbar->addAction(QStringLiteral("Toggle Sorting"), this, &MainForm::toggle_sorting);
    toolbar->addAction(QStringLiteral("Run Rules Now"), this, &MainForm::run_rules_now);
    toolbar->addAction(QStringLiteral("Toggle Rule"), this, &MainForm::toggle_rule);
    toolbar->addAction(QStringLiteral("&Set Default Folder"), this, &MainForm::set_default_folder);
    toolbar->addAction(QStringLiteral("Create Defaults"), this, &MainForm::show_folder_setup_window);
    toolbar->addAction(QStringLiteral("Edit File Types"), this, &MainForm::manage_file_types);

    themes_combo = new QComboBox;
    // The theme names are filled in here, before the box's change signal is connected.
    toolbar->addWidget(themes_combo);
}

void MainForm::setupCentralWidgets()
{
    // The layout is given bg_theme as its parent and so becomes bg_theme's layout.
    auto *layout = new QVBoxLayout(bg_theme);
    tab_widget = new QTabWidget;
    rules_tab = new QTableWidget;
    log_tab = new QTableWidget;
    setupRulesTab();
    setupLogsTab();
    layout->addWidget(tab_widget);

    area = new QScrollArea(this);
    // Lets bg_theme grow to fill the area; setWidget then makes the area its owner.
    area->setWidgetResizable(true);
    setCentralWidget(area);
    area->setWidget(bg_theme);
}

void MainForm::setupTrayIcon()
{
    trayIcon = new QSystemTrayIcon(QIcon(Locations::app_icon_file()), this);
    trayMenu = new QMenu(this);
    trayMenu->addAction(QStringLiteral("Open"), this, &QWidget::show);
    trayMenu->addSeparator();
    trayMenu->addAction(QStringLiteral("Toggle Sorting"), this, &MainForm::toggle_sorting);
    trayMenu->addAction(QStringLiteral("Run Rules Now"), this, &MainForm::run_rules_now);
    trayMenu->addSeparator();
    trayMenu->addAction(QStringLiteral("Add Rule"), this, &MainForm::add_rule);
    trayMenu->addAction(QStringLiteral("Remove Rule"), this, &MainForm::remove_rule);
    trayMenu->addAction(QStringLiteral("Edit Rule"), this, &MainForm::edit_rule);
    trayMenu->addAction(QStringLiteral("Toggle Rule"), this, &MainForm::toggle_rule);
    trayMenu->addSeparator();
    trayMenu->addAction(QStringLiteral("&Set Default Folder"), this, &MainForm::set_default_folder);
    trayMenu->addAction(QStringLiteral("Create Defaults"), this, &MainForm::show_folder_setup_window);
    trayMenu->addSeparator();
    trayMenu->addAction(QStringLiteral("&Import Logs"), this, &MainForm::import_logs);
    trayMenu->addAction(QStringLiteral("&Import Rules"), this, &MainForm::import_rules);
    trayMenu->addAction(QStringLiteral("&Export Logs"), this, &MainForm::export_logs);
    trayMenu->addAction(QStringLiteral("&Export Rules"), this, &MainForm::export_rules);
    trayMenu->addSeparator();
    trayMenu->addAction(QStringLiteral("&About"), this, &MainForm::about_show);
    trayMenu->addAction(QStringLiteral("&Donate"), this, &MainForm::donate_show);
    trayMenu->addAction(QStringLiteral("&Tutorial"), this, &MainForm::tutorial_show);
    trayMenu->addSeparator();
    // Quits rather than closing the window, which closeEvent would turn into hiding.
    trayMenu->addAction(QStringLiteral("Close"), qApp, &QApplication::quit);

    connect(trayIcon, &QSystemTrayIcon::activated, this, &MainForm::onTrayIconActivated);
    trayIcon->setContextMenu(trayMenu);
    // Shown at once, so the tray entry exists even while the window is hidden.
    trayIcon->show();
}

void MainForm::centerWindow()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect window = geometry();
    // Rounded down, also when the window is larger than the screen.
    const auto half_of = [](int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); };
    // Example: a 1920-pixel screen and an 850-pixel window give 535. A 2001-pixel window gives
    // -81, which is halved down to -41 rather than -40.
    move(half_of(screen.width() - window.width()), half_of(screen.height() - window.height()));
}

void MainForm::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window and the program alive; the window is only hidden.
    event->ignore();
    hide();
    trayIcon->showMessage(Config::instance().program_name,
                          QStringLiteral("Pindle is running in System Tray.  Click icon to open program."), app_icon);
}

void MainForm::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Other activations, such as a double click, do nothing here.
    if (reason == QSystemTrayIcon::Trigger)
        show();
}
