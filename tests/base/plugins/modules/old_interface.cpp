// A module built for an earlier version of the plug-in interface.
#include "RecordingPlugin.h"
#include "plugins/PluginModule.h"

#include <QObject>

class Old : public RecordingPlugin
{
public:
    Old()
        : RecordingPlugin("Old")
    { }
};

class OldInterfaceModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.ovrin.Pindle.PluginModule/0")
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override { return {plugin_class<Old>(QStringLiteral("Old"))}; }
};

#include "old_interface.moc"
