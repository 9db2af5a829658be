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

int run_application(int argc, char **argv)
{
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication application(argc, argv);
    // The suite database, the theme catalogue and the program info sync come here.
    MainForm window;
    // The suite database's Log table is prepared here.
    window.show();
    const int status = application.exec();
    window.stop_sorting_and_wait();
    return status;
}

}  // namespace Startup
