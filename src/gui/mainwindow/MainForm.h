#pragma once

#include "sorting/SortingWindow.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>

class FolderSetupWindow;
class LearningCommands;
class LogTab;
class MoveNotifier;
class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QToolBar;
class ReportWindow;
class RulesTab;
class SorterPlugins;
class SortingCommands;
class ThemeBox;

// The one main window: menus, toolbar, Rules and Log tabs, status label and tray icon. Every user
// command starts here and is carried out by its feature (rules/, logs/, sorting/, store/, setup/,
// suite/, dialogs/), which reaches the window through a small interface of its own.
class MainForm : public QMainWindow, private SortingWindow
{
    Q_OBJECT

public:
    // `sorter_plugins`, the plug-ins loaded at start, are told by each sorting worker.
    explicit MainForm(const SorterPlugins *sorter_plugins = nullptr, QWidget *parent = nullptr);
    ~MainForm() override;

    // Rules tab
    void populate_rules();
    void add_rule();
    void remove_rule();
    void edit_rule();
    void toggle_rule();
    void manage_file_types();

    // Log tab, exchange files and report
    void populate_logs();
    void import_logs();
    void import_rules();
    void export_logs();
    void export_rules();
    void showReportWindow();

    // Sorting
    // Continuous sorting that was on when the program last ended goes on, and sorts what arrived
    // meanwhile.
    void resume_sorting();
    void toggle_sorting();
    void run_rules_now();
    void preview_rules();
    void undo_last_run();
    void watch_folders();

    // Watch folder
    void set_default_folder();

    // Setup guide
    void show_folder_setup_window();

    void start_at_login(bool on);

    // Whether the theme was found and applied; otherwise the window keeps its look.
    bool apply_theme(const QString &theme_name);

    // Information dialogs
    void about_show();
    void donate_show();
    void tutorial_show();

    // Ends the program as Exit does: the file being moved is finished, nothing further begins,
    // and the event loop ends with status 0.
    void quit();
    // What quitting does before the event loop ends, for an end that did not come through quit().
    void end_work();

    void centerWindow();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);

signals:
    void logs_updated_signal();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initUI();
    void createActions();
    void setupMenuBar();
    void setupToolBar();
    void setupCentralWidgets();
    void setupRulesTab();
    void setupLogsTab();
    void setupTrayIcon();
    // The tray's Close: open dialogs answer as their Cancel does, and the program ends.
    void close_from_tray();
    // The window's frame as the last run left it, kept on screen; and kept for the next start.
    void restore_geometry();
    void save_geometry();

    // What the sorting commands show here.
    QWidget *widget() override { return this; }
    void show_status(const QString &text) override;
    void show_sorting_state(bool on, const QString &folders) override;
    void continuous_sorting_started(const QStringList &folders) override;
    void enable_moving_commands(bool enabled) override;
    void logs_updated() override { emit logs_updated_signal(); }

    QWidget *bg_theme = nullptr;
    QStatusBar *statusbar = nullptr;
    QLabel *statusLabel = nullptr;
    QToolBar *toolbar = nullptr;
    ThemeBox *themes_combo = nullptr;
    QTabWidget *tab_widget = nullptr;
    RulesTab *rules_tab = nullptr;
    LogTab *log_tab = nullptr;
    QScrollArea *area = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    // The run controls, with the current watch folder and the worker of the current run.
    SortingCommands *sorting = nullptr;
    MoveNotifier *move_notifier = nullptr;  // what continuous sorting moved while hidden
    LearningCommands *learning = nullptr;   // rules offered from the user's own moves
    QIcon app_icon;
    bool tray_balloon_shown = false;  // the close-to-tray balloon, once per start
    // The windows opened last; each is freed when closed, and the field then holds null.
    QPointer<ReportWindow> reportWindow;
    QPointer<FolderSetupWindow> folder_setup_window;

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
};
