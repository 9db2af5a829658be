#pragma once

#include "core/Result.h"

// Whether the desktop starts Pindle when the user logs in: an autostart entry on Linux
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart), the per-user Run key on Windows.
// The program itself is what is started, with --tray: at login it waits in the tray unseen.
namespace StartAtLogin {

// What is really there now, whoever put it there.
bool enabled();

// Writes or removes the entry; a failure carries the reason.
Result<> set_enabled(bool on);

}  // namespace StartAtLogin
