#include "app/Startup.h"

#include "app/Config.h"
#include "app/DiagnosticLog.h"
#include "app/MainForm.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <memory>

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

int run(int argc, char **argv)
{
    QString failure;
    if (!initialize_process(&failure)) {
        report_start_failure(argc, argv, failure);
        return 1;
    }

    // The application sequence. A step that hands the program over to another one (the updater)
    // ends the start-up here by returning its exit status.
    QApplication::setQuitOnLastWindowClosed(false);  // 1. before the application object exists
    QApplication application(argc, argv);            // 2.
    // 3. The suite database and the theme catalogue come here.
    // 4. The program info sync comes here.
    MainForm window;                                 // 5.
    // 6. The suite database's Log table comes here.
    window.show();                                   // 7.
    return application.exec();                       // 8. the window stops a running sorting as it goes
}

}  // namespace Startup
