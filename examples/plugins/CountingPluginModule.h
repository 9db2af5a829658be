#pragma once

#include "plugins/PluginModule.h"

#include <QObject>

// The module's root object, which Qt makes when the program loads the module: it lists the
// plug-in classes the module holds, under their names.
class CountingPluginModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginModule_iid)
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override;
};
