#pragma once

#include "plugins/SorterPlugins.h"

// Loads the plug-ins once, at start.
namespace PluginLoader {

// Loads every plug-in module lying directly in the plug-in folder, in the order the folder lists
// them (names beginning with "__" and files that are not modules by their name are passed over),
// and makes one instance of each plug-in class under each of the names the module lists, in
// ascending order of code points. A module that cannot be loaded and a class whose construction
// throws are reported as ERROR lines and passed over: no plug-in stops the start-up. A missing
// folder is said on standard output and gives no plug-ins. A plug-in folder or module file that
// belongs to another user than this one or root, or that others may write to, is passed over with
// an ERROR line that says why. While a module loads, PluginCrashGuard marks it.
SorterPlugins load_sorter_plugins();

}  // namespace PluginLoader
