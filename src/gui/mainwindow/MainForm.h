#pragma once

#include "sorting/EventHandler.h"
#include "sorting/UndoRun.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

class FolderSetupWindow;
class LogTableModel;
class MoveNotifier;
class PreviewWindow;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTableWidget;
class QToolBar;
class ReportWindow;
class SorterPlugins;
class SortingThread;

// The one main window: menus, toolbar, Rules and Log tabs, status label and tray icon. Every
// user command is a method here; each lives in the source file of its subsystem.
class MainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainForm(QWidget *parent = nullptr);
    ~MainForm() override;

    QWidget *bg_theme = nullptr;
    QString desktop_path;
    QStatusBar *statusbar = nullptr;
    QLabel *statusLabel = nullptr;
    QToolBar *toolbar = nullptr;
    QComboBox *themes_combo = nullptr;
    QTabWidget *tab_widget = nullptr;
    QTableWidget *rules_tab = nullptr;
    QTableView *log_tab = nullptr;
    LogTableModel *log_model = nullptr;
    QScrollArea *area = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    SortingThread *sorting_thread = nullptr;
    const SorterPlugins *sorter_plugins = nullptr;  // the plug-ins loaded at start, told by each worker
    MoveNotifier *move_notifier = nullptr;          // what continuous sorting moved while hidden
    QIcon app_icon;
    // The windows opened last; each is freed when closed, and the field then holds null.
    QPointer<ReportWindow> reportWindow;
    QPointer<FolderSetupWindow> folder_setup_window;
    QPointer<PreviewWindow> previewWindow;

    // Rules tab (src/rules)
    void setupRulesTab();
    void populate_rules();
    // Selects the row of the rule with this id and scrolls it into view, when the table has it.
    void select_rule(qint64 id);
    void add_rule();
    void remove_rule();
    void edit_rule();
    void toggle_rule();
    void manage_file_types();

    // Log tab, exchange files and report (src/logs)
    void setupLogsTab();
    void populate_logs();
    // A notification has armed a refresh of the Log tab that has not run yet.
    bool logs_refresh_pending() const { return log_refresh_timer.isActive(); }
    void import_logs();
    void import_rules();
    void export_logs();
    void export_rules();
    void showReportWindow();

    // Sorting (src/sorting)
    void toggle_sorting();
    void run_rules_now();
    void preview_rules();
    void undo_last_run();
    void watch_folders();

    // Watch folder (src/store)
    void set_default_folder();

    // Setup guide (src/setup)
    void show_folder_setup_window();

    // Start at Login (src/app)
    void start_at_login(bool on);

    // Themes (src/suite); the theme picked last is applied again at start while it is offered.
    // Whether the theme was found and applied; otherwise the window keeps its look.
    bool apply_theme(const QString &theme_name);
    void restore_theme();

    // Information dialogs (src/dialogs)
    void about_show();
    void donate_show();
    void tutorial_show();

    void centerWindow();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    void logs_updated_signal();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initUI();
    void createActions();
    void setupThemeBox();
    void setupMenuBar();
    void setupToolBar();
    void setupCentralWidgets();
    void setupTrayIcon();
    QMenu *trayMenu = nullptr;
    int applied_theme_index = 0;  // the theme box's entry whose look the window has
    // The tray's Close: open dialogs answer as their Cancel does, and the program ends.
    void close_from_tray();
    // The window's frame as the last run left it, kept on screen; and kept for the next start.
    void restore_geometry();
    void save_geometry();
    bool tray_balloon_shown = false;  // the close-to-tray balloon, once per start

    // Sorting (src/sorting): a new worker in sorting_thread, what its end means for the status
    // text, and the check mark and tray tooltip that say whether continuous sorting is on.
    void start_worker(bool run_once);
    void sorting_ended(const EventHandler::Pass &pass, const QString &failure);
    void show_sorting_state();
    // A status text of the run just started, naming its folders when it goes over several.
    QString run_status(const QString &text) const;
    struct
    {
        QAction *add_rule, *remove_rule, *edit_rule, *toggle_rule, *toggle_sorting, *run_rules_now;
        QAction *preview_rules, *undo_last_run, *watch_folders;
        // The Rules menu's own entries, with mnemonics and the shortcuts of the Rules table.
        QAction *menu_add_rule, *menu_edit_rule, *menu_remove_rule, *menu_toggle_rule;
        QAction *set_default_folder, *create_defaults, *edit_file_types;
        QAction *import_logs, *import_rules, *export_logs, *export_rules, *report;
        QAction *about, *donate, *tutorial;
        QAction *exit, *close, *open, *start_at_login;
    } actions{};

    // Undo (src/sorting): the undo that runs on the thread pool, if any. Meanwhile the commands
    // that move files are disabled; the window stops the undo and waits for it when it goes.
    void undo_ended(int asked);
    void stop_undo();
    void enable_moving_commands(bool enabled);
    std::unique_ptr<UndoRun> undo;
    QFutureWatcher<UndoRun::Summary> *undo_watcher = nullptr;

    // Log tab: the notifications of a burst share one refresh, and refreshes come at most
    // every refresh_interval_ms, so that a sorting pass spends its time sorting.
    void request_logs_refresh();
    void refresh_logs();
    // The log is read when the Log tab is first shown, so that a long log costs nothing at start
    // and a pass sorted while the tab was never shown makes it read nothing.
    bool log_read = false;
    QTimer log_refresh_timer;
    QElapsedTimer since_log_refresh;
};
