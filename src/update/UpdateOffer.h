#pragma once

#include "suite/ProgramInfo.h"

// The offer of a new version, in production mode, for a program info record that differs from
// the stored one.
namespace UpdateOffer {

// Asks the user and, on Yes, runs the update step with the record's download_location and
// exe_location. Returns true once the update is handed to the updater: the program must end.
bool offer_update(const ProgramInfo &new_info);

}  // namespace UpdateOffer
