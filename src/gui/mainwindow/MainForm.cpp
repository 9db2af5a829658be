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
#include <QPainter>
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

// The tray's icon with a green dot in its lower right corner, which says that sorting is on.
QIcon with_sorting_mark(const QIcon &icon)
{
    QIcon marked;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.paint(&painter, pixmap.rect());
        const qreal ring = qMax(1.0, side / 16.0);
        const qreal dot = side * 0.45;
        painter.setPen(QPen(Qt::white, ring));
        painter.setBrush(QColor(0x1e, 0xa0, 0x3c));
        painter.drawEllipse(QRectF(side - dot - ring / 2, side - dot - ring / 2, dot, dot));
        marked.addPixmap(pixmap);
    }
    return marked;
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
    // A rule's destination is learned from as soon as the rule is stored, by any command.
    connect(rules_tab, &RulesTab::rules_shown, learning, &LearningCommands::watch_again);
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
// An action is named after the handler of the command, so that tests find and trigger it.
void MainForm::createActions()
{
    const auto action = [this](const QString &text, const QString &name, auto command) {
        auto *made = new QAction(text, this);
        made->setObjectName(name);
        connect(made, &QAction::triggered, this, command);
        return made;
    };
    actions.add_rule =
        action(QStringLiteral("Add Rule"), QStringLiteral("add_rule"), [this] { rules_tab->add_rule(); });
    actions.remove_rule =
        action(QStringLiteral("Remove Rule"), QStringLiteral("remove_rule"), [this] { rules_tab->remove_rule(); });
    actions.edit_rule =
        action(QStringLiteral("Edit Rule"), QStringLiteral("edit_rule"), [this] { rules_tab->edit_rule(); });
    actions.toggle_rule =
        action(QStringLiteral("Toggle Rule"), QStringLiteral("toggle_rule"), [this] { rules_tab->toggle_rule(); });
    actions.toggle_sorting = action(QStringLiteral("Toggle Sorting"), QStringLiteral("toggle_sorting"),
                                    [this] { sorting->toggle_sorting(); });
    // Checked while continuous sorting runs; toggle_sorting sets the mark to what is true.
    actions.toggle_sorting->setCheckable(true);
    actions.run_rules_now =
        action(QStringLiteral("Run Rules Now"), QStringLiteral("run_rules_now"), [this] { sorting->run_rules_now(); });
    actions.preview_rules =
        action(QStringLiteral("&Preview Rules"), QStringLiteral("preview_rules"), [this] { sorting->preview_rules(); });
    actions.preview_rules->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    actions.undo_last_run =
        action(QStringLiteral("&Undo Last Run"), QStringLiteral("undo_last_run"), [this] { sorting->undo_last_run(); });
    actions.undo_last_run->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    actions.watch_folders = action(QStringLiteral("&Watch Folders…"), QStringLiteral("watch_folders"), [this] {
        sorting->watch_folders();
        learning->watch_again();  // the folders learned from follow
    });
    // The Rules menu's entries. Adding works from anywhere in the window; the others act on the
    // Rules table's selection, so their keys count only while the table has the focus (the table
    // also carries these actions, see setupRulesTab).
    actions.menu_add_rule =
        action(QStringLiteral("&Add Rule"), QStringLiteral("menu_add_rule"), [this] { rules_tab->add_rule(); });
    actions.menu_add_rule->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    actions.menu_edit_rule =
        action(QStringLiteral("&Edit Rule"), QStringLiteral("menu_edit_rule"), [this] { rules_tab->edit_rule(); });
    actions.menu_edit_rule->setShortcuts(
        {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F2)});
    actions.menu_remove_rule = action(QStringLiteral("&Remove Rule"), QStringLiteral("menu_remove_rule"),
                                      [this] { rules_tab->remove_rule(); });
    actions.menu_remove_rule->setShortcut(QKeySequence(QKeySequence::Delete));
    actions.menu_toggle_rule = action(QStringLiteral("&Toggle Rule"), QStringLiteral("menu_toggle_rule"),
                                      [this] { rules_tab->toggle_rule(); });
    actions.menu_toggle_rule->setShortcut(QKeySequence(Qt::Key_Space));
    actions.move_rule_up =
        action(QStringLiteral("Move &Up"), QStringLiteral("move_rule_up"), [this] { rules_tab->move_rule_up(); });
    actions.move_rule_up->setShortcut(QKeySequence(QStringLiteral("Ctrl+Up")));
    actions.move_rule_down =
        action(QStringLiteral("Move &Down"), QStringLiteral("move_rule_down"), [this] { rules_tab->move_rule_down(); });
    actions.move_rule_down->setShortcut(QKeySequence(QStringLiteral("Ctrl+Down")));
    for (QAction *on_table : rules_table_actions())
        on_table->setShortcutContext(Qt::WidgetShortcut);
    actions.set_default_folder = action(QStringLiteral("&Set Default Folder"), QStringLiteral("set_default_folder"),
                                        &MainForm::set_default_folder);
    actions.create_defaults =
        action(QStringLiteral("Create Defaults"), QStringLiteral("show_folder_setup_window"), [this] {
            if (FolderSetupWindow *opened = FolderSetupCommand::show_folder_setup_window(*this))
                folder_setup_window = opened;
        });
    actions.edit_file_types = action(QStringLiteral("Edit File Types"), QStringLiteral("manage_file_types"),
                                     [this] { rules_tab->manage_file_types(); });
    actions.import_logs = action(QStringLiteral("&Import Logs"), QStringLiteral("import_logs"),
                                 [this] { ExchangeCommands::import_logs(this, [this] { populate_logs(); }); });
    actions.import_rules = action(QStringLiteral("&Import Rules"), QStringLiteral("import_rules"),
                                  [this] { ExchangeCommands::import_rules(this, [this] { populate_rules(); }); });
    actions.export_logs = action(QStringLiteral("&Export Logs"), QStringLiteral("export_logs"),
                                 [this] { ExchangeCommands::export_logs(this); });
    actions.export_rules = action(QStringLiteral("&Export Rules"), QStringLiteral("export_rules"),
                                  [this] { ExchangeCommands::export_rules(this); });
    actions.report = action(QStringLiteral("File Movement Report"), QStringLiteral("showReportWindow"),
                            [this] { reportWindow = ReportCommands::showReportWindow(this); });
    actions.about = action(QStringLiteral("&About"), QStringLiteral("about_show"),
                           [this] { InformationCommands::about_show(this); });
    actions.donate = action(QStringLiteral("&Donate"), QStringLiteral("donate_show"),
                            [this] { InformationCommands::donate_show(this); });
    actions.tutorial = action(QStringLiteral("&Tutorial"), QStringLiteral("tutorial_show"),
                              [this] { InformationCommands::tutorial_show(this); });

    // The toolbar shows icons with their texts; menus show the texts alone, where a checked entry
    // keeps its check mark.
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

    actions.exit = action(QStringLiteral("&Exit"), QStringLiteral("exit"), &MainForm::quit);
    actions.exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    actions.exit->setShortcutContext(Qt::WindowShortcut);
    actions.close = action(QStringLiteral("Close"), QStringLiteral("close"), &MainForm::close_from_tray);
    actions.start_at_login =
        action(QStringLiteral("Start at Login"), QStringLiteral("start_at_login"), &MainForm::start_at_login);
    actions.start_at_login->setCheckable(true);
    actions.open = action(QStringLiteral("Open"), QStringLiteral("open"), &QWidget::show);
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
    // The order in which the rules are tried, which the table shows.
    rules_menu->addSeparator();
    rules_menu->addActions({actions.move_rule_up, actions.move_rule_down});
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
    // Each command's text under its icon, where the Tutorial tells the user to click it. Under
    // rather than beside: the narrower form, in which the whole toolbar fits a screen 1280 pixels
    // wide. A narrower window shows the first items and the rest behind the extension button.
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->addActions({actions.add_rule, actions.remove_rule, actions.edit_rule, actions.toggle_sorting,
                         actions.run_rules_now, actions.toggle_rule, actions.set_default_folder,
                         actions.create_defaults, actions.edit_file_types});

    themes_combo = new ThemeBox(this);
    toolbar->addWidget(themes_combo);
    // The button that shows the items the window has no room for; Qt gives it no name.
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
    rules_tab->addActions(rules_table_actions());
    rules_tab->add_to(tab_widget);
}

QList<QAction *> MainForm::rules_table_actions() const
{
    return {actions.menu_edit_rule, actions.menu_remove_rule, actions.menu_toggle_rule, actions.move_rule_up,
            actions.move_rule_down};
}

void MainForm::setupLogsTab()
{
    log_tab = new LogTab;
    log_tab->add_to(tab_widget);
}

void MainForm::setupTrayIcon()
{
    tray_icon = QIcon(Locations::app_icon_file());
    tray_icon_sorting = with_sorting_mark(tray_icon);
    trayIcon = new QSystemTrayIcon(tray_icon, this);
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
}

void MainForm::populate_logs()
{
    log_tab->populate_logs();
}

void MainForm::resume_sorting()
{
    sorting->resume_sorting();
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

void MainForm::show_status(const QString &text)
{
    statusLabel->setText(text);
}

// The check mark of Toggle Sorting and its text in the toolbar (menus keep "Toggle Sorting"), and
// the tray icon's mark and tooltip.
void MainForm::show_sorting_state(bool on, const QString &folders)
{
    actions.toggle_sorting->setChecked(on);
    actions.toggle_sorting->setIconText(on ? QStringLiteral("Sorting: On") : QStringLiteral("Sorting: Off"));
    trayIcon->setIcon(on ? tray_icon_sorting : tray_icon);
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
