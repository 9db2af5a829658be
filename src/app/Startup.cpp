#include "Startup.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/Error.h"
#include "core/Folders.h"
#include "core/Locations.h"
#include "core/SingleInstance.h"
#include "plugins/PluginCrashGuard.h"
#include "plugins/PluginLoader.h"
#include "sorting/MoveRepair.h"
#include "sorting/UnfinishedFiles.h"
#include "store/Database.h"
#include "store/DefaultPath.h"

namespace Startup {

namespace {
void make_folder(const QString &folder)
{
    const Result<> made = Folders::make_path(folder);
    if (!made.ok())
        throw Error(QStringLiteral("Cannot create the folder %1: %2").arg(folder, made.error().text()));
}
}  // namespace

Result<Initialised> initialize_process(SingleInstance &instance, SorterPlugins *sorter_plugins, QString *plugin_warning)
{
    DiagnosticLog::configure();  // 1. first, so that every later step can report
    try {
        make_folder(Locations::directory_path());  // 2. the program folder
        // The lock lives in the program folder; a second start must leave every file alone.
        if (!instance.acquire())
            return Initialised::AlreadyRunning;
        make_folder(Locations::plugin_directory());  // 3. the plug-in folder
        load_default_path();                         // 4. writes the default-path file where missing
        Database::set_path(Locations::program_database_file());
        Database::open_and_create_tables();  // 5. the program database and its tables
        // Moves cut off by a crash are finished or undone before anything can sort again.
        MoveRepair::repair_interrupted_moves();
    } catch (const Error &error) {
        // Every failure of these steps ends the start-up: nothing can be sorted or shown without it.
        return error;
    }
    // Sorting passes over an ignore pattern that is not valid; it is named once, here.
    const UnfinishedFiles unfinished(Config::instance().ignore_patterns());
    for (const QString &pattern : unfinished.invalid_patterns())
        DiagnosticLog::error(
            QStringLiteral("The pattern \"%1\" of the setting [sorting] ignore is not a valid wildcard pattern; it is "
                           "passed over.")
                .arg(pattern));
    // 6. The plug-ins, once the database is ready; the loader reports each that fails and goes on.
    // One that ended the program last time would end it again: this start goes without them.
    if (const std::optional<QString> crashed = PluginCrashGuard::take_crash_mark()) {
        *plugin_warning = PluginCrashGuard::crash_text(*crashed);
        DiagnosticLog::error(*plugin_warning);
        return Initialised::Ready;
    }
    *sorter_plugins = PluginLoader::load_sorter_plugins();
    for (const SorterPlugins::Plugin &plugin : sorter_plugins->plugins())
        DiagnosticLog::print(QStringLiteral("Loaded plugin: %1").arg(plugin.text));
    return Initialised::Ready;
}

}  // namespace Startup
