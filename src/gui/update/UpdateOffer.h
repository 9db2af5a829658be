#pragma once

#include "suite/ProgramInfo.h"
#include "update/HandOff.h"

// The offer of a new version, in production mode, for a program info record that differs from
// the stored one.
namespace UpdateOffer {

// Offers only what can be installed: a version later than the running one, with a key to check
// its signature and an install folder this user can write (one INFO line says why not). Asks the
// user and, on Yes, runs the update step with the record's download_location, exe_location and
// version_number for the `installed` executable. Returns true when the program must end: once the
// update is handed to the updater, or when a quit was asked for during the download.
bool offer_update(const ProgramInfo &new_info, const QString &installed = HandOff::running_executable());

}  // namespace UpdateOffer
