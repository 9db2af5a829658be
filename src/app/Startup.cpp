#include "app/Startup.h"

#include "app/DiagnosticLog.h"
#include "app/Error.h"
#include "app/Folders.h"
#include "app/Locations.h"
#include "store/Database.h"
#include "store/DefaultPath.h"

namespace Startup {

bool initialize_process(QString *failure)
{
    DiagnosticLog::configure();
    for (const QString &folder : {Locations::directory_path(), Locations::plugin_directory()}) {
        QString reason;
        if (!Folders::make_path(folder, &reason)) {
            *failure = QStringLiteral("Cannot create the folder %1: %2").arg(folder, reason);
            return false;
        }
    }
    try {
        load_default_path();
        Database::set_path(Locations::program_database_file());
        Database::open_and_create_tables();
    } catch (const Error &error) {
        *failure = error.text();
        return false;
    }
    // Plug-ins are loaded here, last, once the database is ready.
    return true;
}

}  // namespace Startup
