#include "mainwindow/MainForm.h"

#include "core/Config.h"
#include "core/Locations.h"
#include "core/StartAtLogin.h"
#include "dialogs/InformationCommands.h"
#include "learning/LearningCommands.h"
#include "logs/ExchangeCommands.h"
#include "logs/LogTab.h"
#include "logs/ReportCommands.h"
#include "logs/ReportWindow.h"
#include "mainwindow/MoveNotifier.h"
#include "rules/RulesTab.h"
#include "setup/FolderSetupCommand.h"
#include "setup/FolderSetupWindow.h"
#include "sorting/SortingCommands.h"
#include "sorting/WatchedFolders.h"
#include "store/DefaultPath.h"
#include "store/SetDefaultFolderCommand.h"
#include "suite/ThemeBox.h"
#include "ui/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The folder the user chose last, so that a restart sorts what the user asked to sort; the
// Desktop until a folder is chosen.
QString saved_watch_folder()
{
    try {
        const QString saved = load_default_path();
        if (!saved.isEmpty())
            return saved;
    } catch (const DefaultPath::FolderError &) {
        // The program folder was made at start; should it be gone, the Desktop serves.
    }
    return Locations::desktop_folder();
}

// The desktop's icon where its theme has one that fits, else our own, which Windows always shows.
QIcon toolbar_icon(const QString &theme_name, const QString &own)
{
    const QIcon fallback(QStringLiteral(":/icons/%1.png").arg(own));
    return theme_name.isEmpty() ? fallback : QIcon::fromTheme(theme_name, fallback);
}

// Start, and stop while checked: a style sheet theme draws a checked button like any other.
QIcon sorting_icon()
{
    QIcon icon;
    icon.addPixmap(toolbar_icon(QStringLiteral("media-playback-start"), QStringLiteral("sorting-toggle")).pixmap(48),
                   QIcon::Normal, QIcon::Off);
    icon.addPixmap(toolbar_icon(QStringLiteral("media-playback-stop"), QStringLiteral("sorting-stop")).pixmap(48),
                   QIcon::Normal, QIcon::On);
    return icon;
}
}  // namespace

MainForm::MainForm(const SorterPlugins *sorter_plugins, QWidget *parent)
    : QMainWindow(parent)
{
    Q_INIT_RESOURCE(icons);  // linked from a static library, so registered by hand
    bg_theme = new QWidget;
    bg_theme->setObjectName(QStringLiteral("bg_theme"));
    sorting = new SortingCommands(*this, saved_watch_folder(), sorter_plugins, this);
    initUI();
    show_sorting_state(false, QString());
    populate_rules();
    learning = new LearningCommands(
        this, trayIcon, tab_widget, [this] { return WatchedFolders::with_further(sorting->watch_folder()); },
        [this] { populate_rules(); });
    centerWindow();
    restore_geometry();
    connect(this, &MainForm::logs_updated_signal, log_tab, &LogTab::request_refresh);
    connect(this, &MainForm::logs_updated_signal, move_notifier, &MoveNotifier::activity);
    app_icon = QIcon(Locations::resource_path(QStringLiteral("app_icon.ico")));
    themes_combo->restore_theme();
}

MainForm::~MainForm()
{
    save_geometry();
    delete sorting;  // stops a running undo and worker and waits for them, while the window is whole
}

void MainForm::initUI()
{
    setWindowIcon(QIcon(Locations::app_icon_file()));
    setWindowTitle(Config::instance().program_name);
    setGeometry(600, 600, 850, 600);
    // Small enough for a 1024 x 768 screen, large enough that the tables' headers stay whole.
    setMinimumSize(640, 400);

    statusbar = new QStatusBar(this);
    setStatusBar(statusbar);
    statusLabel = new QLabel(QStringLiteral("Ready"));
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusbar->addWidget(statusLabel);

    createActions();
    setupMenuBar();
    setupToolBar();
    setupCentralWidgets();
    setupTrayIcon();
}

// Each command is one action, added wherever it appears: the menu bar, the toolbar, the tray menu.
void MainForm::createActions()
{
    const auto action = [this](const QString &text, void (MainForm::*command)()) {
        auto *made = new QAction(text, this);
        connect(made, &QAction::triggered, this, command);
        return made;
    };
    actions.add_rule = action(QStringLiteral("Add Rule"), &MainForm::add_rule);
    actions.remove_rule = action(QStringLiteral("Remove Rule"), &MainForm::remove_rule);
    actions.edit_rule = action(QStringLiteral("Edit Rule"), &MainForm::edit_rule);
    actions.toggle_rule = action(QStringLiteral("Toggle Rule"), &MainForm::toggle_rule);
    actions.toggle_sorting = action(QStringLiteral("Toggle Sorting"), &MainForm::toggle_sorting);
    // Checked while continuous sorting runs; toggle_sorting sets the mark to what is true.
    actions.toggle_sorting->setCheckable(true);
    actions.run_rules_now = action(QStringLiteral("Run Rules Now"), &MainForm::run_rules_now);
    actions.preview_rules = action(QStringLiteral("&Preview Rules"), &MainForm::preview_rules);
    actions.preview_rules->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    actions.undo_last_run = action(QStringLiteral("&Undo Last Run"), &MainForm::undo_last_run);
    actions.undo_last_run->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    actions.watch_folders = action(QStringLiteral("&Watch Folders…"), &MainForm::watch_folders);
    // The Rules menu's entries. Adding works from anywhere in the window; the others act on the
    // Rules table's selection, so their keys count only while the table has the focus (the table
    // also carries these actions, see setupRulesTab).
    actions.menu_add_rule = action(QStringLiteral("&Add Rule"), &MainForm::add_rule);
    actions.menu_add_rule->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    actions.menu_edit_rule = action(QStringLiteral("&Edit Rule"), &MainForm::edit_rule);
    actions.menu_edit_rule->setShortcuts(
        {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2)});
    actions.menu_remove_rule = action(QStringLiteral("&Remove Rule"), &MainForm::remove_rule);
    actions.menu_remove_rule->setShortcut(QKeySequence(QKeySequence::Delete));
    actions.menu_toggle_rule = action(QStringLiteral("&Toggle Rule"), &MainForm::toggle_rule);
    actions.menu_toggle_rule->setShortcut(QKeySequence(Qt::Key_Space));
    for (QAction *on_table : {actions.menu_edit_rule, actions.menu_remove_rule, actions.menu_toggle_rule})
        on_table->setShortcutContext(Qt::WidgetShortcut);
    actions.set_default_folder = action(QStringLiteral("&Set Default Folder"), &MainForm::set_default_folder);
    actions.create_defaults = action(QStringLiteral("Create Defaults"), &MainForm::show_folder_setup_window);
    actions.edit_file_types = action(QStringLiteral("Edit File Types"), &MainForm::manage_file_types);
    actions.import_logs = action(QStringLiteral("&Import Logs"), &MainForm::import_logs);
    actions.import_rules = action(QStringLiteral("&Import Rules"), &MainForm::import_rules);
    actions.export_logs = action(QStringLiteral("&Export Logs"), &MainForm::export_logs);
    actions.export_rules = action(QStringLiteral("&Export Rules"), &MainForm::export_rules);
    actions.report = action(QStringLiteral("File Movement Report"), &MainForm::showReportWindow);
    actions.about = action(QStringLiteral("&About"), &MainForm::about_show);
    actions.donate = action(QStringLiteral("&Donate"), &MainForm::donate_show);
    actions.tutorial = action(QStringLiteral("&Tutorial"), &MainForm::tutorial_show);

    // The toolbar shows icons, its texts as tooltips, so that all of it fits the window's width;
    // menus show the texts alone, where a checked entry keeps its check mark.
    const QPair<QAction *, QIcon> icons[] = {
        {actions.add_rule, toolbar_icon(QStringLiteral("list-add"), QStringLiteral("rule-add"))},
        {actions.remove_rule, toolbar_icon(QStringLiteral("list-remove"), QStringLiteral("rule-remove"))},
        {actions.edit_rule, toolbar_icon(QStringLiteral("document-properties"), QStringLiteral("rule-edit"))},
        {actions.toggle_sorting, sorting_icon()},
        {actions.run_rules_now, toolbar_icon(QStringLiteral("system-run"), QStringLiteral("rules-run"))},
        {actions.toggle_rule, toolbar_icon(QString(), QStringLiteral("rule-toggle"))},
        {actions.set_default_folder, toolbar_icon(QStringLiteral("folder-open"), QStringLiteral("folder-default"))},
        {actions.create_defaults, toolbar_icon(QStringLiteral("folder-new"), QStringLiteral("folders-create"))},
        {actions.edit_file_types, toolbar_icon(QStringLiteral("preferences-other"), QStringLiteral("file-types"))},
    };
    for (const auto &[made, icon] : icons) {
        made->setIcon(icon);
        made->setIconVisibleInMenu(false);
    }

    actions.exit = new QAction(QStringLiteral("&Exit"), this);
    actions.exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    actions.exit->setShortcutContext(Qt::WindowShortcut);
    connect(actions.exit, &QAction::triggered, this, &MainForm::quit);
    actions.close = new QAction(QStringLiteral("Close"), this);
    connect(actions.close, &QAction::triggered, this, &MainForm::close_from_tray);
    actions.start_at_login = new QAction(QStringLiteral("Start at Login"), this);
    actions.start_at_login->setCheckable(true);
    connect(actions.start_at_login, &QAction::triggered, this, &MainForm::start_at_login);
    actions.open = new QAction(QStringLiteral("Open"), this);
    connect(actions.open, &QAction::triggered, this, &QWidget::show);
}

void MainForm::setupMenuBar()
{
    QMenu *file_menu = menuBar()->addMenu(QStringLiteral("&File"));
    file_menu->addActions({actions.exit, actions.import_logs, actions.import_rules, actions.export_logs,
                           actions.export_rules, actions.report, actions.start_at_login});
    // The entry shows what is really there, also when the desktop's own settings changed it.
    connect(file_menu, &QMenu::aboutToShow, this,
            [this] { actions.start_at_login->setChecked(StartAtLogin::enabled()); });
    QMenu *rules_menu = menuBar()->addMenu(QStringLiteral("&Rules"));
    rules_menu->addActions(
        {actions.menu_add_rule, actions.menu_edit_rule, actions.menu_remove_rule, actions.menu_toggle_rule});
    // Looking at and taking back what the rules do; the toolbar and the tray menu keep to the
    // commands that start and stop sorting.
    QMenu *sorting_menu = menuBar()->addMenu(QStringLiteral("&Sorting"));
    sorting_menu->addActions({actions.preview_rules, actions.undo_last_run, actions.watch_folders});
    QMenu *help_menu = menuBar()->addMenu(QStringLiteral("&Help"));
    help_menu->addActions({actions.about, actions.donate, actions.tutorial});
}

void MainForm::setupToolBar()
{
    toolbar = addToolBar(QStringLiteral("General"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->addActions({actions.add_rule, actions.remove_rule, actions.edit_rule, actions.toggle_sorting,
                         actions.run_rules_now, actions.toggle_rule, actions.set_default_folder,
                         actions.create_defaults, actions.edit_file_types});

    themes_combo = new ThemeBox(this);
    toolbar->addWidget(themes_combo);
    // The button that shows the items a narrow window has no room for; Qt gives it no name.
    if (auto *more = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More Tools"));
}

void MainForm::setupCentralWidgets()
{
    auto *layout = new QVBoxLayout(bg_theme);
    tab_widget = new QTabWidget;
    tab_widget->setObjectName(QStringLiteral("tab_widget"));
    setupRulesTab();
    setupLogsTab();
    layout->addWidget(tab_widget);

    area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("area"));
    area->setWidgetResizable(true);
    setCentralWidget(area);
    area->setWidget(bg_theme);
}

void MainForm::setupRulesTab()
{
    rules_tab = new RulesTab;
    rules_tab->addActions({actions.menu_edit_rule, actions.menu_remove_rule, actions.menu_toggle_rule});
    rules_tab->add_to(tab_widget);
}

void MainForm::setupLogsTab()
{
    log_tab = new LogTab;
    log_tab->add_to(tab_widget);
}

void MainForm::setupTrayIcon()
{
    trayIcon = new QSystemTrayIcon(QIcon(Locations::app_icon_file()), this);
    trayIcon->setObjectName(QStringLiteral("trayIcon"));
    trayMenu = new QMenu(this);
    trayMenu->addAction(actions.open);
    trayMenu->addSeparator();
    trayMenu->addActions({actions.toggle_sorting, actions.run_rules_now});
    trayMenu->addSeparator();
    trayMenu->addActions({actions.add_rule, actions.remove_rule, actions.edit_rule, actions.toggle_rule});
    trayMenu->addSeparator();
    trayMenu->addActions({actions.set_default_folder, actions.create_defaults});
    trayMenu->addSeparator();
    trayMenu->addActions({actions.import_logs, actions.import_rules, actions.export_logs, actions.export_rules});
    trayMenu->addSeparator();
    trayMenu->addActions({actions.about, actions.donate, actions.tutorial});
    trayMenu->addSeparator();
    trayMenu->addAction(actions.close);

    connect(trayIcon, &QSystemTrayIcon::activated, this, &MainForm::onTrayIconActivated);
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();
    move_notifier = new MoveNotifier(
        trayIcon, [this] { return isHidden() && sorting->sorting_continuously(); }, this);
}

// The dialogs are modal to the main window alone, so the tray menu opens while one is open; each
// is rejected, and the command that opened it ends as after its Cancel, once the event loops have
// returned.
void MainForm::close_from_tray()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
    quit();
}

// Quitting ends the event loop directly: from Qt 6 on, QApplication::quit first closes every
// window and gives up when one refuses, and this one always refuses (it hides to the tray).
void MainForm::quit()
{
    end_work();
    QCoreApplication::exit(0);
}

void MainForm::end_work()
{
    sorting->end_for_quit();
}

void MainForm::restore_geometry()
{
    const QRect stored = Config::instance().window_geometry();
    if (stored.isNull())
        return;
    resize(stored.size().expandedTo(minimumSize()));
    move(stored.topLeft());
    // A screen that is gone or smaller now must not hide the window.
    ScreenFit::keep_on_screen(this);
}

// Only a window that the user has seen has a place worth keeping.
void MainForm::save_geometry()
{
    if (isVisible())
        Config::instance().set_window_geometry(QRect(pos(), size()));
}

void MainForm::centerWindow()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect window = geometry();
    // Rounded down, also when the window is larger than the screen.
    const auto half_of = [](int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); };
    move(half_of(screen.width() - window.width()), half_of(screen.height() - window.height()));
}

void MainForm::closeEvent(QCloseEvent *event)
{
    event->ignore();
    save_geometry();
    hide();
    // Told once per start: after that the user knows where the window goes.
    if (tray_balloon_shown)
        return;
    tray_balloon_shown = true;
    trayIcon->showMessage(Config::instance().program_name,
                          QStringLiteral("Pindle is running in System Tray.  Click icon to open program."), app_icon);
}

void MainForm::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        show();
}

void MainForm::populate_rules()
{
    rules_tab->populate_rules();
    if (learning)  // built after the first fill
        learning->watch_again();
}

void MainForm::add_rule()
{
    rules_tab->add_rule();
}

void MainForm::remove_rule()
{
    rules_tab->remove_rule();
}

void MainForm::edit_rule()
{
    rules_tab->edit_rule();
}

void MainForm::toggle_rule()
{
    rules_tab->toggle_rule();
}

void MainForm::manage_file_types()
{
    rules_tab->manage_file_types();
}

void MainForm::populate_logs()
{
    log_tab->populate_logs();
}

void MainForm::import_logs()
{
    ExchangeCommands::import_logs(this, [this] { populate_logs(); });
}

void MainForm::import_rules()
{
    ExchangeCommands::import_rules(this, [this] { populate_rules(); });
}

void MainForm::export_logs()
{
    ExchangeCommands::export_logs(this);
}

void MainForm::export_rules()
{
    ExchangeCommands::export_rules(this);
}

void MainForm::showReportWindow()
{
    reportWindow = ReportCommands::showReportWindow(this);
}

void MainForm::resume_sorting()
{
    sorting->resume_sorting();
}

void MainForm::toggle_sorting()
{
    sorting->toggle_sorting();
}

void MainForm::run_rules_now()
{
    sorting->run_rules_now();
}

void MainForm::preview_rules()
{
    sorting->preview_rules();
}

void MainForm::undo_last_run()
{
    sorting->undo_last_run();
}

void MainForm::watch_folders()
{
    sorting->watch_folders();
    learning->watch_again();
}

void MainForm::set_default_folder()
{
    SetDefaultFolderCommand::set_default_folder(this, [this](const QString &folder) {
        sorting->set_watch_folder(folder);
        learning->watch_again();
        // Continuous sorting moves to the new folder at once, as Toggle Sorting twice would.
        if (sorting->sorting_continuously())
            sorting->restart_sorting();
        statusLabel->setText(QStringLiteral("Default Path: ") + folder);
    });
}

void MainForm::show_folder_setup_window()
{
    if (FolderSetupWindow *opened = FolderSetupCommand::show_folder_setup_window(this))
        folder_setup_window = opened;
}

bool MainForm::apply_theme(const QString &theme_name)
{
    return themes_combo->apply_theme(theme_name);
}

void MainForm::about_show()
{
    InformationCommands::about_show(this);
}

void MainForm::donate_show()
{
    InformationCommands::donate_show(this);
}

void MainForm::tutorial_show()
{
    InformationCommands::tutorial_show(this);
}

void MainForm::show_status(const QString &text)
{
    statusLabel->setText(text);
}

// The check mark of Toggle Sorting and the tray icon's tooltip.
void MainForm::show_sorting_state(bool on, const QString &folders)
{
    actions.toggle_sorting->setChecked(on);
    const QString &name = Config::instance().program_name;
    trayIcon->setToolTip(on ? QStringLiteral("%1: sorting %2").arg(name, folders)
                            : QStringLiteral("%1: not sorting").arg(name));
}

void MainForm::continuous_sorting_started(const QStringList &folders)
{
    move_notifier->begin(folders);
}

void MainForm::enable_moving_commands(bool enabled)
{
    for (QAction *command : {actions.undo_last_run, actions.toggle_sorting, actions.run_rules_now})
        command->setEnabled(enabled);
}
