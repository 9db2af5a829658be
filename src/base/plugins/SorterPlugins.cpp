/*
 * Keeps the plug-in instances in the order they were appended and raises each hook on every one in
 * turn, each call going through raise, which runs it under its module's PluginCrashGuard and turns
 * any throw into one error line before the next plug-in.
 */
#include "plugins/SorterPlugins.h"

#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "plugins/PluginCrashGuard.h"

#include <exception>

namespace {

// Calls one hook of one plug-in; whatever it throws is reported here and goes no further.
template <class Call>
void raise(const SorterPlugins::Plugin &plugin, const char *hook, const QString &file_path, const Call &call)
{
    // Set only in a catch; a hook that returns normally returns before the error line.
    QString reason;
    try {
        // Scoped to the try block, the guard is destroyed before any catch runs, so the module is
        // no longer marked while the error is logged.
        const PluginCrashGuard running(plugin.file_name);
        call(*plugin.instance);
        return;
    } catch (const std::exception &failure) {
        reason = QString::fromUtf8(failure.what());
    } catch (...) {
        reason = QStringLiteral("an exception of an unknown type");
    }
    DiagnosticLog::error(QStringLiteral("Plug-in %1 failed in %2 for %3: %4")
                             .arg(plugin.text, QLatin1String(hook), FilePath::shown(file_path), reason));
}

}  // namespace

void SorterPlugins::append(const QString &text, const QString &file_name, std::unique_ptr<PindlePlugin> instance)
{
    list.push_back({text, file_name, std::move(instance)});
}

void SorterPlugins::file_detected(const QString &file_path) const
{
    for (const Plugin &plugin : list)
        raise(plugin, "on_file_detected", file_path, [&](PindlePlugin &hooks) { hooks.on_file_detected(file_path); });
}

void SorterPlugins::sort_rule_applied(const QString &file_path, const SortRule &rule) const
{
    for (const Plugin &plugin : list)
        raise(plugin, "on_sort_rule_applied", file_path,
              [&](PindlePlugin &hooks) { hooks.on_sort_rule_applied(file_path, rule); });
}
