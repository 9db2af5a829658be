#pragma once

#include "setup/SetupWindow.h"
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
class MainForm : public QMainWindow, private SortingWindow, private SetupWindow
{
    Q_OBJECT

public:
    // `sorter_plugins`, the plug-ins loaded at start, are told by each sorting worker.
    explicit MainForm(const SorterPlugins *sorter_plugins = nullptr, QWidget *parent = nullptr);
    ~MainForm() override;

    // What start-up asks of the window; the user's commands are its actions.
    // Continuous sorting that was on when the program last ended goes on, and sorts what arrived
    // meanwhile.
    void resume_sorting();
    // Ends the program as Exit does: the file being moved is finished, nothing further begins,
    // and the event loop ends with status 0.
    void quit();
    // What quitting does before the event loop ends, for an end that did not come through quit().
    void end_work();

signals:
    void logs_updated_signal();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void initUI();
    void centerWindow();
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void createActions();
    void setupMenuBar();
    void setupToolBar();
    void setupCentralWidgets();
    void setupRulesTab();
    // The Rules menu's entries that act on the table's selection, with keys of the table alone.
    QList<QAction *> rules_table_actions() const;
    void setupLogsTab();
    void setupTrayIcon();
    // The tray's Close: open dialogs answer as their Cancel does, and the program ends.
    void close_from_tray();
    // The window's frame as the last run left it, kept on screen; and kept for the next start.
    void restore_geometry();
    void save_geometry();
    // Makes the chosen folder the current watch folder.
    void set_default_folder();
    void start_at_login(bool on);

    // What the sorting commands and the setup guide show here.
    QWidget *widget() override { return this; }
    void show_status(const QString &text) override;
    void show_sorting_state(bool on, const QString &folders) override;
    void continuous_sorting_started(const QStringList &folders) override;
    void enable_moving_commands(bool enabled) override;
    void logs_updated() override { emit logs_updated_signal(); }

    // What the setup guide refreshes here.
    void populate_rules() override;
    void populate_logs() override;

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
    QIcon tray_icon, tray_icon_sorting;  // the program's icon, and with the mark of sorting on
    bool tray_balloon_shown = false;     // the close-to-tray balloon, once per start
    // The windows opened last; each is freed when closed, and the field then holds null.
    QPointer<ReportWindow> reportWindow;
    QPointer<FolderSetupWindow> folder_setup_window;

    struct
    {
        QAction *add_rule, *remove_rule, *edit_rule, *toggle_rule, *toggle_sorting, *run_rules_now;
        QAction *preview_rules, *undo_last_run, *watch_folders;
        // The Rules menu's own entries, with mnemonics and the shortcuts of the Rules table.
        QAction *menu_add_rule, *menu_edit_rule, *menu_remove_rule, *menu_toggle_rule;
        QAction *move_rule_up, *move_rule_down;
        QAction *set_default_folder, *create_defaults, *edit_file_types;
        QAction *import_logs, *import_rules, *export_logs, *export_rules, *report;
        QAction *about, *donate, *tutorial;
        QAction *exit, *close, *open, *start_at_login;
    } actions{};
};
