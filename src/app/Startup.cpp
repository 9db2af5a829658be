#include "app/Startup.h"

#include "app/DiagnosticLog.h"
#include "app/Locations.h"
#include "store/Database.h"
#include "store/DefaultPath.h"

#include <QDir>

namespace Startup {

namespace {
bool make_folder(const QString &folder)
{
    if (QDir().mkpath(folder))
        return true;
    DiagnosticLog::error(QStringLiteral("Cannot create the folder %1").arg(folder));
    return false;
}
}  // namespace

bool initialize_process()
{
    DiagnosticLog::configure();
    if (!make_folder(Locations::directory_path()) || !make_folder(Locations::plugin_directory()))
        return false;
    try {
        load_default_path();
        Database::set_path(Locations::program_database_file());
        Database::open_and_create_tables();
    } catch (const std::exception &error) {
        DiagnosticLog::error(QString::fromStdString(error.what()));
        return false;
    }
    // Plug-ins are loaded here, last, once the database is ready.
    return true;
}

}  // namespace Startup
