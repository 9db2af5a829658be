#include "Startup.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/Error.h"
#include "core/Locations.h"
#include "core/QuitSignals.h"
#include "core/SingleInstance.h"
#include "mainwindow/MainForm.h"
#include "plugins/SorterPlugins.h"
#include "suite/HubSession.h"
#include "suite/ProgramInfoSync.h"
#include "suite/SuiteDatabase.h"
#include "ui/MessageBox.h"
#include "update/UpdateOutcome.h"

#include <QApplication>
#include <memory>
#include <optional>

namespace Startup {

namespace {
// Whether Qt can open a window that someone sees. The offscreen and minimal platforms show
// nothing, and a box there could never be closed.
bool display_available()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return !platform.startsWith("offscreen") && !platform.startsWith("minimal");
#ifdef Q_OS_WIN
    return true;
#else
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
#endif
}
// The suite database is shared with the maker's other programs and only serves looks and program
// info: a failure of it is written to the diagnostic log, and the start-up goes on without it.
template <typename Work>
void run_suite_step(const char *step, Work work)
{
    try {
        work();
    } catch (const Error &failure) {
        DiagnosticLog::error(QStringLiteral("Suite database: %1 failed: %2").arg(QLatin1String(step), failure.text()));
    }
}
}  // namespace

void report_start_failure(int &argc, char **argv, const QString &text)
{
    DiagnosticLog::error(text);
    if (!display_available())
        return;
    // Process initialisation runs before the application object exists; one is made for the box.
    std::unique_ptr<QApplication> application;
    if (!QCoreApplication::instance())
        application = std::make_unique<QApplication>(argc, argv);
    MessageBox::critical(nullptr, Config::instance().program_name, text);
}

// A second start: the running program shows its window, and this one ends. One that does not
// answer (stopped, hung) is told like a failed start, since the user sees nothing.
int show_running_instance(int &argc, char **argv, SingleInstance &instance)
{
    {
        const QCoreApplication application(argc, argv);  // for the local socket
        if (instance.ask_to_show()) {
            DiagnosticLog::info(QStringLiteral("Pindle is already running; its window is shown."));
            return 0;
        }
    }
    report_start_failure(argc, argv, QStringLiteral("Pindle is already running but does not answer."));
    return 1;
}

int run(int argc, char **argv)
{
    SingleInstance instance(Locations::directory_path());
    SorterPlugins sorter_plugins;  // for the program's life
    QString plugin_warning;
    const Result<Initialised> initialised = initialize_process(instance, &sorter_plugins, &plugin_warning);
    if (!initialised.ok()) {
        report_start_failure(argc, argv, initialised.error().text());
        return 1;
    }
    if (initialised.value() == Initialised::AlreadyRunning)
        return show_running_instance(argc, argv, instance);

    // The application sequence. A step that hands the program over to another one (the updater)
    // ends the start-up here by returning its exit status.
    QApplication::setQuitOnLastWindowClosed(false);  // 1. before the application object exists
    QApplication application(argc, argv);            // 2.
    if (!plugin_warning.isEmpty() && display_available())
        MessageBox::warning(nullptr, Config::instance().program_name, plugin_warning);
    // A logout (SIGTERM) or Ctrl+C (SIGINT) ends the program as Quit does.
    MainForm *main_window = nullptr;  // once it exists
    const QuitSignals quit_signals([&main_window] {
        if (main_window)
            main_window->quit();
        else
            QCoreApplication::exit(0);
    });
    std::optional<HubSession> hub_session(std::in_place);  // the start-up's calls of the hub
    SuiteDatabase::begin_start_up();
    run_suite_step("preparing its tables", SuiteDatabase::check_and_initialize_db);  // 3.
    run_suite_step("the outcome of the last update", [] {
        const std::optional<QString> failure = UpdateOutcome::take_at_start();
        if (failure)
            MessageBox::critical(nullptr, QStringLiteral("Update Error"),
                                 QStringLiteral("An error occurred during the update process: ") + *failure);
    });
    bool go_on = true;
    run_suite_step("the program info sync", [&go_on] {  // 4.
        go_on = ProgramInfoSync::sync_at_start_up() == ProgramInfoSync::Sync::GoOn;
    });
    if (!go_on)
        return 0;                      // the updater takes over once this program has ended, or a quit came
    MainForm window(&sorter_plugins);  // 5.
    main_window = &window;
    instance.listen([&window] {
        window.show();
        window.raise();
        window.activateWindow();
    });
    run_suite_step("creating its Log table", SuiteDatabase::initializeDatabase);  // 6.
    SuiteDatabase::end_start_up();
    hub_session.reset();
    // 7. Started at login (--tray), the program waits in the tray; a second start or the tray's
    // Open shows the window.
    if (!QCoreApplication::arguments().contains(QStringLiteral("--tray")))
        window.show();
    if (quit_signals.received())
        return 0;  // asked to end while the start-up ran
    // Continuous sorting that was on when the program last ended goes on, now that the window
    // that shows it exists.
    if (Config::instance().continuous_sorting())
        window.resume_sorting();
    const int status = application.exec();  // 8.
    window.end_work();                      // where the end did not come through the window's quit
    main_window = nullptr;
    return status;
}

}  // namespace Startup
