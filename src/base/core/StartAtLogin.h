#pragma once

#include <QString>

// Whether the desktop starts Pindle when the user logs in: an autostart entry on Linux
// ($XDG_CONFIG_HOME/autostart, by default ~/.config/autostart), the per-user Run key on Windows.
// The program itself is what is started, with --tray: at login it waits in the tray unseen.
namespace StartAtLogin {

// What is really there now, whoever put it there.
bool enabled();

// Writes or removes the entry; false with the reason in *error.
bool set_enabled(bool on, QString *error);

}  // namespace StartAtLogin
