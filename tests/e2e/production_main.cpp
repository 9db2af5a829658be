// The program as a build with PINDLE_PRODUCTION_MODE=ON runs it, for the end-to-end test of the
// update: the flag's default is set before anything reads it. Built with PINDLE_NEXT_VERSION, it
// is version 2.0 that the update installs, and leaves "next-version-started" in the suite root
// when it starts.
#include "Startup.h"
#include "core/Config.h"
#include "core/Locations.h"
#include "update/ProgramVersion.h"

#include <QFile>

int main(int argc, char **argv)
{
    Config::instance().production_mode = true;
#ifdef PINDLE_NEXT_VERSION
    ProgramVersion::set_running(QStringLiteral("2.0"));
    QFile marker(Locations::join(Locations::suite_root(), QStringLiteral("next-version-started")));
    if (marker.open(QIODevice::WriteOnly))
        marker.write("started\n");
    marker.close();
#endif
    return Startup::run(argc, argv);
}
