#include "app/Startup.h"

#include "app/MainForm.h"

#include <QApplication>

namespace Startup {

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
