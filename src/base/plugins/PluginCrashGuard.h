#pragma once

#include <QString>
#include <optional>

// Keeps a plug-in that ends the program (a crash while it loads or in a hook) from ending it at
// every start. While plug-in code runs, a marker in the program folder names its module file; a
// start that finds the marker left behind loads no plug-in that once, and the start after it
// loads them again.
class PluginCrashGuard
{
public:
    // Marks the module's code as running until the guard goes out of scope.
    explicit PluginCrashGuard(const QString &file_name);
    ~PluginCrashGuard();
    PluginCrashGuard(const PluginCrashGuard &) = delete;
    PluginCrashGuard &operator=(const PluginCrashGuard &) = delete;

    // The file name of the module whose code was running when the program last ended, and
    // removes the marker; empty when the program ended otherwise.
    static std::optional<QString> take_crash_mark();

    // What the user is told: "Plug-in {file} ended the program; plug-ins are off until the next
    // start."
    static QString crash_text(const QString &file_name);

private:
    static QString marker_file();
};
