#pragma once

#include "SafeMove.h"

namespace SafeMove {

// Whether set_remote_folder_for_tests named this folder; the platforms' file_system_of asks first.
bool is_remote_for_tests(const Path &folder);

}  // namespace SafeMove
