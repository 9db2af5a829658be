#pragma once

#include "core/Result.h"
#include "suite/ProgramInfo.h"

#include <QString>
#include <QVariant>
#include <optional>

// The program's own record on the hub, kept in the suite database: fetched at start, stored
// when new, and when changed either left alone, stored with the user's consent (debug mode) or
// taken as the sign of a new version (production mode).
namespace ProgramInfoSync {

// The hub's answer to "fetchProgramInfo": a record, which has no members for an empty answer
// ({}), or the error text.
Result<ProgramInfo> fetch_data_from_api(const QString &program_name);

// How a sync ended. HandedOff: the program must end, since a new version has been handed to the
// updater, or a quit was asked for during its download (production mode).
enum class Sync { GoOn, HandedOff };

// The start-up step: fetch the record, show the outcome in debug mode, and sync a record that
// came. Throws DatabaseError when the suite database fails.
Sync sync_at_start_up();

Sync update_local_database_with_api_data(const ProgramInfo &api_data);

// Whether any of the twelve members differs between the records in text form.
bool check_info_mismatch(const ProgramInfo &existing_info, const ProgramInfo &new_info);

// Stores a record, asking first where a stored record differs.
Sync update_program_info(const QVariant &program_id, const QVariant &program_name, const QVariant &version_number,
                         const QVariant &install_date, const QVariant &last_update_date, const QVariant &exe_location,
                         const QVariant &file_locations, const QVariant &program_product_page_url,
                         const QVariant &download_location, const QVariant &tutorial_url, const QVariant &about_url,
                         const QVariant &github_url);

// Whether a changed record may be stored. In production mode the update offer: HandedOff once an
// update has been handed to the updater, or a quit came during its download.
enum class Consent { Store, Keep, HandedOff };
Consent prompt_user_with_info(const ProgramInfo &existing_info, const ProgramInfo &new_info);

}  // namespace ProgramInfoSync
