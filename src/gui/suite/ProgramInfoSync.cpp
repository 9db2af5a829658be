#include "suite/ProgramInfoSync.h"

#include "core/Config.h"
#include "core/DiagnosticLog.h"
#include "suite/HubClient.h"
#include "suite/JsonValues.h"
#include "suite/SuiteDatabase.h"
#include "suite/ThemeCatalogue.h"
#include "ui/MessageBox.h"
#include "update/UpdateOffer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ProgramInfoSync {

namespace {

// The twelve members the answer holds, in their order. Members the hub adds besides them are
// neither compared nor stored, or each would make every start store and fetch again.
ProgramInfo record_of(const QJsonObject &answer)
{
    ProgramInfo record;
    for (const QString &name : ProgramInfo::member_names()) {
        if (answer.contains(name))
            record.members.append({name, JsonValues::to_variant(answer.value(name))});
    }
    return record;
}

// A member's text form; none when the record lacks it or holds null (an absent value).
std::optional<QString> text_of_member(const ProgramInfo &record, const QString &name)
{
    const std::optional<QVariant> value = record.value(name);
    if (!value || value->isNull())
        return std::nullopt;
    return ProgramInfo::text_of(*value);
}

bool is_program_record(const QJsonObject &answer)
{
    const QJsonValue name = answer.value(QStringLiteral("program_name"));
    return name.isString() || name.isDouble();
}

QString text_of(const ProgramInfo &record)
{
    QStringList lines;
    for (const auto &[name, value] : record.members)
        lines << name + QStringLiteral(": ") + ProgramInfo::text_of(value);
    return lines.join(QLatin1Char('\n'));
}

QVariant member(const ProgramInfo &record, const char *name)
{
    return record.value(QLatin1String(name)).value_or(QVariant());
}

Sync store_and_fetch_themes(const ProgramInfo &api_data, const QString &line)
{
    const Sync sync = update_program_info(
        member(api_data, "program_id"), member(api_data, "program_name"), member(api_data, "version_number"),
        member(api_data, "install_date"), member(api_data, "last_update_date"), member(api_data, "exe_location"),
        member(api_data, "file_locations"), member(api_data, "program_product_page_url"),
        member(api_data, "download_location"), member(api_data, "tutorial_url"), member(api_data, "about_url"),
        member(api_data, "github_url"));
    if (sync == Sync::HandedOff)
        return sync;
    DiagnosticLog::print(line);
    ThemeCatalogue::fetch_and_store_themes(Config::instance().program_id);
    return sync;
}

}  // namespace

Result<ProgramInfo> fetch_data_from_api(const QString &program_name)
{
    const Result<HubClient::Reply> called =
        HubClient::call(QStringLiteral("fetchProgramInfo"), QStringLiteral("program_name"), program_name);
    if (!called.ok())
        return Error(QStringLiteral("Request failed: ") + called.error().text());
    const HubClient::Reply &reply = called.value();
    if (reply.status != 200)
        return Error(QStringLiteral("Failed to fetch data from API. Status code: %1").arg(reply.status));
    QJsonParseError parse_error;
    const QJsonDocument answer = QJsonDocument::fromJson(reply.body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError)
        return Error(QStringLiteral("Request failed: ") + parse_error.errorString());
    if (answer.isObject() && answer.object().isEmpty())
        return ProgramInfo();
    // An array, an "error" object or an object without a name can be neither compared nor stored.
    if (!answer.isObject() || !is_program_record(answer.object()))
        return Error(QStringLiteral("The hub's answer is not a program record."));
    return record_of(answer.object());
}

Sync sync_at_start_up()
{
    const bool debug_mode = Config::instance().debug_mode;
    const Result<ProgramInfo> fetched = fetch_data_from_api(Config::instance().program_name);
    if (!fetched.ok()) {
        if (debug_mode)
            MessageBox::information(nullptr, QStringLiteral("API Error"), fetched.error().text());
        return Sync::GoOn;
    }
    if (fetched.value().members.isEmpty()) {
        if (debug_mode)
            MessageBox::information(nullptr, QStringLiteral("API Info"),
                                    QStringLiteral("Using local data due to API fetch failure."));
        return Sync::GoOn;
    }
    if (debug_mode)
        MessageBox::information(nullptr, QStringLiteral("API Info"), text_of(fetched.value()));
    return update_local_database_with_api_data(fetched.value());
}

Sync update_local_database_with_api_data(const ProgramInfo &api_data)
{
    const std::optional<ProgramInfo> stored =
        SuiteDatabase::fetch_program_info(ProgramInfo::text_of(member(api_data, "program_name")));
    if (stored && check_info_mismatch(*stored, api_data))
        return store_and_fetch_themes(api_data, QStringLiteral("Local database updated with API data."));
    if (!stored)
        return store_and_fetch_themes(api_data, QStringLiteral("New program information added to the local database."));
    DiagnosticLog::print(QStringLiteral("Local data is up to date with the API."));
    return Sync::GoOn;
}

bool check_info_mismatch(const ProgramInfo &existing_info, const ProgramInfo &new_info)
{
    // The twelve members alone: columns another program added to the table, or members the hub
    // added, make no difference. An absent value equals only an absent one; others compare as
    // text (7 equals "7").
    for (const QString &name : ProgramInfo::member_names()) {
        if (text_of_member(existing_info, name) != text_of_member(new_info, name))
            return true;
    }
    return false;
}

Sync update_program_info(const QVariant &program_id, const QVariant &program_name, const QVariant &version_number,
                         const QVariant &install_date, const QVariant &last_update_date, const QVariant &exe_location,
                         const QVariant &file_locations, const QVariant &program_product_page_url,
                         const QVariant &download_location, const QVariant &tutorial_url, const QVariant &about_url,
                         const QVariant &github_url)
{
    const QVariant values[] = {program_id,        program_name, version_number, install_date,
                               last_update_date,  exe_location, file_locations, program_product_page_url,
                               download_location, tutorial_url, about_url,      github_url};
    ProgramInfo record;
    for (int i = 0; i < ProgramInfo::member_names().size(); ++i)
        record.members.append({ProgramInfo::member_names().at(i), values[i]});

    const std::optional<ProgramInfo> stored = SuiteDatabase::fetch_program_info(ProgramInfo::text_of(program_name));
    if (stored) {
        if (!check_info_mismatch(*stored, record)) {
            DiagnosticLog::print(
                QStringLiteral("No updates are necessary; existing information matches the new information."));
            return Sync::GoOn;
        }
        const Consent consent = prompt_user_with_info(*stored, record);
        if (consent == Consent::HandedOff)
            return Sync::HandedOff;
        if (consent == Consent::Keep) {
            DiagnosticLog::print(QStringLiteral("Update cancelled by user."));
            return Sync::GoOn;
        }
    }
    SuiteDatabase::store_program_info(record);
    DiagnosticLog::print(QStringLiteral("Program information updated successfully."));
    return Sync::GoOn;
}

Consent prompt_user_with_info(const ProgramInfo &existing_info, const ProgramInfo &new_info)
{
    const Config &config = Config::instance();
    if (config.debug_mode) {
        QString message = QStringLiteral("Found existing program information:\n\n");
        const auto shown = [](const std::optional<QVariant> &value) {
            return value ? ProgramInfo::text_of(*value) : QStringLiteral("Not Available");
        };
        for (const auto &[name, value] : new_info.members)
            message += QStringLiteral("%1:\nExisting: %2\n      New: %3\n\n")
                           .arg(name, shown(existing_info.value(name)), shown(value));
        message += QStringLiteral("Do you want to update this information?");
        return MessageBox::question(nullptr, QStringLiteral("Update Information"), message,
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                == QMessageBox::Yes
            ? Consent::Store
            : Consent::Keep;
    }
    // The record of a version handed to the updater is stored by that version once it runs
    // (UpdateOutcome): an update that fails leaves the installed version's record, and is offered
    // again. The program ends without going on here, also when it was asked to end meanwhile.
    if (config.production_mode && UpdateOffer::offer_update(new_info))
        return Consent::HandedOff;
    // Otherwise no consent: the offer was declined or failed, or neither mode is on.
    return Consent::Keep;
}

}  // namespace ProgramInfoSync
