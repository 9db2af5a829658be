#pragma once

#include "plugins/PindlePlugin.h"

#include <QString>
#include <memory>
#include <vector>

// The plug-in instances made at start, in the order they were made, held for the program's life.
// The sorting engine raises the hooks through it, on the sorting worker's thread: each plug-in in
// turn, and one that throws is reported in the diagnostic log and keeps neither the others nor the
// sorting from going on. While a hook runs, PluginCrashGuard marks its module.
class SorterPlugins
{
public:
    struct Plugin
    {
        QString text;       // "{class name} from {file name}", as the start-up announces it
        QString file_name;  // of the module that holds its class
        std::unique_ptr<PindlePlugin> instance;
    };

    void append(const QString &text, const QString &file_name, std::unique_ptr<PindlePlugin> instance);
    const std::vector<Plugin> &plugins() const { return list; }

    void file_detected(const QString &file_path) const;
    void sort_rule_applied(const QString &file_path, const SortRule &rule) const;

private:
    std::vector<Plugin> list;
};
