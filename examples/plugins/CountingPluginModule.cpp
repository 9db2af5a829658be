/*
 * Lists a single plug-in class, CountingPlugin, under that name.
 */
#include "CountingPluginModule.h"

#include "CountingPlugin.h"

std::vector<PluginModule::PluginClass> CountingPluginModule::plugin_classes() const
{
    return {plugin_class<CountingPlugin>(QStringLiteral("CountingPlugin"))};
}
