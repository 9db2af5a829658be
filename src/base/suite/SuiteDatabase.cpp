/*
 * Opens short-lived connections to the shared suite database and runs over them the start-up's
 * table setup, the program info statements and the Log table setup. Each function opens its own
 * connection through open(), which gives it a deadline. During a start-up that deadline counts the
 * time taken since begin_start_up, less what the current HubSession spent waiting for the hub.
 * begin_start_up and end_start_up bracket the start-up; outside them each connection gets the full
 * time-out.
 */
#include "suite/SuiteDatabase.h"

#include "core/Config.h"
#include "core/Folders.h"
#include "core/Locations.h"
#include "store/Connection.h"
#include "suite/HubSession.h"
#include "suite/ThemeCatalogue.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QStringList>

namespace SuiteDatabase {

namespace {
// A default-constructed timer is invalid, so before begin_start_up and after end_start_up open()
// grants every operation the full time.
QElapsedTimer start_up;  // running while a start-up is
}  // namespace

std::unique_ptr<Connection> open()
{
    auto connection = std::make_unique<Connection>(Locations::suite_database_file(), QStringList());
    qint64 left_ms = Config::instance().timeout_ms();
    // With a time-out of 10000 ms, 3000 ms since the start-up began and 2000 ms of that spent on
    // hub calls, left is 10000 + 2000 − 3000 = 9000, so only the 1000 ms of other work is counted.
    if (start_up.isValid())
        left_ms += (HubSession::current() ? HubSession::current()->time_spent_ms() : 0) - start_up.elapsed();
    // Clamped at 0: once the time is spent, the deadline has already passed and the next statement
    // is interrupted at once.
    connection->interrupt_at(QDeadlineTimer(qMax<qint64>(left_ms, 0)));
    return connection;
}

void begin_start_up()
{
    start_up.start();
}

void end_start_up()
{
    start_up.invalidate();
}

void ensure_db_directory_exists()
{
    const Result<> made = Folders::make_path(Locations::db_dir());
    if (!made.ok())
        throw DatabaseError(
            QStringLiteral("Cannot create the folder %1: %2").arg(Locations::db_dir(), made.error().text()));
}

void check_and_initialize_db()
{
    ensure_db_directory_exists();
    {
        // Scoped so that this connection is closed before the theme sync runs.
        const auto connection = open();
        connection->run(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS program_info (program_id TEXT PRIMARY KEY, program_name TEXT, "
            "version_number TEXT, install_date TEXT, last_update_date TEXT, exe_location TEXT, file_locations TEXT, "
            "program_product_page_url TEXT, download_location TEXT, tutorial_url TEXT, about_url TEXT, "
            "github_url TEXT)"));
        connection->run(
            QStringLiteral("CREATE TABLE IF NOT EXISTS themes (ThemeID TEXT PRIMARY KEY, program_id TEXT, Name TEXT, "
                           "CSSContent TEXT, IsActive INTEGER)"));
    }
    ThemeCatalogue::fetch_and_store_themes(Config::instance().program_id);
}

std::optional<ProgramInfo> fetch_program_info(const QString &program_name)
{
    std::optional<ProgramInfo> found;
    const auto connection = open();
    connection->read(QStringLiteral("SELECT * FROM program_info WHERE program_name = ?"), {program_name},
                     [&](const QSqlQuery &row) {
                         // Only the first matching row is taken; program_name is not the key, so
                         // any further rows are ignored.
                         if (found)
                             return;
                         const QSqlRecord columns = row.record();
                         found.emplace();
                         // SELECT * gives every column in table order, each kept under its column
                         // name.
                         for (int i = 0; i < columns.count(); ++i)
                             found->members.append({columns.fieldName(i), row.value(i)});
                     });
    return found;
}

void store_program_info(const ProgramInfo &record)
{
    // A member missing from the record binds an invalid QVariant, so its column is stored as NULL.
    const auto value = [&](const QString &name) { return record.value(name).value_or(QVariant()); };
    const auto connection = open();
    // program_id is the primary key, so an existing row with the same id is replaced as a whole.
    connection->run(
        QStringLiteral("INSERT OR REPLACE INTO program_info (program_id, program_name, version_number, install_date, "
                       "last_update_date, exe_location, file_locations, program_product_page_url, download_location, "
                       "tutorial_url, about_url, github_url) VALUES (:program_id, :program_name, :version_number, "
                       ":install_date, :last_update_date, :exe_location, :file_locations, :program_product_page_url, "
                       ":download_location, :tutorial_url, :about_url, :github_url)"),
        {value(QStringLiteral("program_id")), value(QStringLiteral("program_name")),
         value(QStringLiteral("version_number")), value(QStringLiteral("install_date")),
         value(QStringLiteral("last_update_date")), value(QStringLiteral("exe_location")),
         value(QStringLiteral("file_locations")), value(QStringLiteral("program_product_page_url")),
         value(QStringLiteral("download_location")), value(QStringLiteral("tutorial_url")),
         value(QStringLiteral("about_url")), value(QStringLiteral("github_url"))});
}

void initializeDatabase()
{
    // The temporary connection is destroyed at the end of this statement, so it is closed as soon
    // as the table exists.
    open()->run(QStringLiteral("CREATE TABLE IF NOT EXISTS Log (id INTEGER PRIMARY KEY, timestamp DATETIME NOT NULL, "
                               "title TEXT NOT NULL, message TEXT NOT NULL, file_size INTEGER NOT NULL)"));
}

}  // namespace SuiteDatabase
