/*
 * Brings the hub's theme list for one program into the suite database's themes table and reads
 * names and style sheets back from it. fetch_and_store_themes checks the hub call, the HTTP
 * status, the JSON parse and an "error" member in that order, then hands the array to store. store
 * validates each theme, writes it inside one transaction and deletes stored rows of the program
 * that the answer lacks. The readers query the table that store creates.
 */
#include "suite/ThemeCatalogue.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "core/Error.h"
#include "store/Connection.h"
#include "store/Transaction.h"
#include "suite/HubClient.h"
#include "suite/JsonValues.h"
#include "suite/SuiteDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace ThemeCatalogue {

namespace {

// Every theme must carry all four members; one missing throws and fails the whole answer, not just
// that theme.
const char *const kMembers[] = {"ThemeID", "Name", "CSSContent", "IsActive"};
// The limit is counted on the UTF-8 bytes, not characters: 100000 characters of three UTF-8 bytes
// each make 300000 bytes and are skipped.
constexpr int kMaxStyleSheetBytes = 256 * 1024;

void store(int program_id, const QJsonArray &themes)
{
    const auto connection = SuiteDatabase::open();
    // The table is created before the transaction opens, so a first run can write to it.
    connection->run(
        QStringLiteral("CREATE TABLE IF NOT EXISTS themes (ThemeID INTEGER PRIMARY KEY, program_id INTEGER, "
                       "Name TEXT, CSSContent TEXT, IsActive INTEGER)"));
    Transaction transaction(*connection);
    QVector<QVariant> stored;
    // Ids are read before any insert, so the delete pass below compares against the rows that
    // existed before this answer.
    connection->read(QStringLiteral("SELECT ThemeID FROM themes WHERE program_id = ?"), {program_id},
                     [&](const QSqlQuery &row) { stored.append(row.value(0)); });

    // Ids are compared in text form: a table made at start-up gives them back as text.
    QSet<QString> fetched;
    // Positions in messages count from 1: the first theme is "theme 1".
    for (int i = 0; i < themes.size(); ++i) {
        if (!themes.at(i).isObject())
            throw Error(QStringLiteral("theme %1 of the answer is not an object").arg(i + 1));
        const QJsonObject theme = themes.at(i).toObject();
        for (const char *member : kMembers) {
            if (!theme.contains(QLatin1String(member)))
                throw Error(
                    QStringLiteral("theme %1 of the answer lacks \"%2\"").arg(i + 1).arg(QLatin1String(member)));
        }
        const QVariant id = JsonValues::to_variant(theme.value(QStringLiteral("ThemeID")));
        const QByteArray style_sheet = theme.value(QStringLiteral("CSSContent")).toString().toUtf8();
        if (style_sheet.size() > kMaxStyleSheetBytes) {
            // Qt parses a style sheet on the GUI thread whenever it is applied: a huge one would
            // hold the window. Skipped, the theme counts as absent from the answer.
            DiagnosticLog::error(
                QStringLiteral("Theme %1 (%2) skipped: its style sheet of %3 bytes is larger than 256 KiB.")
                    .arg(id.toString(), theme.value(QStringLiteral("Name")).toVariant().toString())
                    .arg(style_sheet.size()));
            // Skipping before fetched.insert means an existing row with this id is deleted below:
            // stored theme 7 whose new sheet is 300 KiB disappears.
            continue;
        }
        fetched.insert(id.toString());
        // REPLACE is keyed on ThemeID alone, so a row with this id is overwritten and takes this
        // program_id, whichever program it belonged to.
        connection->run(
            QStringLiteral("INSERT OR REPLACE INTO themes (ThemeID, program_id, Name, CSSContent, IsActive) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {id, program_id, JsonValues::to_variant(theme.value(QStringLiteral("Name"))),
             JsonValues::to_variant(theme.value(QStringLiteral("CSSContent"))),
             JsonValues::to_variant(theme.value(QStringLiteral("IsActive")))});
    }
    // The delete matches on ThemeID only, relying on the ids read for this program above.
    for (const QVariant &id : stored) {
        if (!fetched.contains(id.toString()))
            connection->run(QStringLiteral("DELETE FROM themes WHERE ThemeID = ?"), {id});
    }
    // Reached only when no theme threw, so a malformed answer never commits.
    transaction.commit();
}

}  // namespace

void fetch_and_store_themes(int program_id)
{
    const QString failed = QStringLiteral("Failed to fetch or store themes. Error: ");
    const Result<HubClient::Reply> called =
        HubClient::call(QStringLiteral("fetchThemes"), QStringLiteral("program_id"), QString::number(program_id));
    if (!called.ok()) {
        DiagnosticLog::print(failed + called.error().text());
        return;
    }
    const HubClient::Reply &reply = called.value();
    if (reply.status != 200) {
        DiagnosticLog::print(QStringLiteral("Failed to fetch themes. Status code: %1, Response: %2")
                                 .arg(reply.status)
                                 .arg(QString::fromUtf8(reply.body)));
        return;
    }
    QJsonParseError parse_error;
    const QJsonDocument answer = QJsonDocument::fromJson(reply.body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        DiagnosticLog::print(failed + parse_error.errorString());
        return;
    }
    // An error object is reported before the array test; an object without "error" falls through
    // to the throw below.
    if (answer.isObject() && answer.object().contains(QStringLiteral("error"))) {
        DiagnosticLog::print(QStringLiteral("Error in themes response: ")
                             + JsonValues::to_variant(answer.object().value(QStringLiteral("error"))).toString());
        return;
    }
    try {
        if (!answer.isArray())
            throw Error(QStringLiteral("the answer is neither a list of themes nor an error"));
        store(program_id, answer.array());
    } catch (const Error &error) {
        DiagnosticLog::print(failed + error.text());
        return;
    }
    DiagnosticLog::print(
        QStringLiteral("Themes fetched, stored, and updated successfully for program_id %1.").arg(program_id));
}

QStringList fetch_theme_names()
{
    QStringList names;
    // The program comes from Config, not from a parameter, and only rows with IsActive exactly 1
    // are listed.
    SuiteDatabase::open()->read(
        QStringLiteral("SELECT Name FROM themes WHERE IsActive = 1 AND program_id = ? ORDER BY Name ASC"),
        {Config::instance().program_id}, [&](const QSqlQuery &row) { names.append(row.value(0).toString()); });
    return names;
}

std::optional<QString> active_style_sheet(const QString &theme_name)
{
    const QVariant style_sheet = SuiteDatabase::open()->value(
        QStringLiteral("SELECT CSSContent FROM themes WHERE Name = ? AND IsActive = 1"), {theme_name});
    // A value that is not valid becomes nullopt; any valid value is returned as text.
    if (!style_sheet.isValid())
        return std::nullopt;
    return style_sheet.toString();
}

}  // namespace ThemeCatalogue
