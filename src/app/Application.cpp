#include "app/Startup.h"

#include <QApplication>

namespace Startup {

int run_application(int argc, char **argv)
{
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication application(argc, argv);
    return 0;
}

}  // namespace Startup
