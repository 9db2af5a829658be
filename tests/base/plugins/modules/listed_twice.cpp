// One name listed twice, for two classes: the later listing stands.
#include "RecordingPlugin.h"
#include "plugins/PluginModule.h"

#include <QObject>

// Records "Earlier", so a test can tell which of the two classes the loader made under the shared
// name.
class Earlier : public RecordingPlugin
{
public:
    Earlier()
        : RecordingPlugin("Earlier")
    { }
};

class Later : public RecordingPlugin
{
public:
    Later()
        : RecordingPlugin("Later")
    { }
};

class ListedTwiceModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginModule_iid)
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override
    {
        // Both entries use the name "Plugin"; only the recorded line shows which class was made.
        return {plugin_class<Earlier>(QStringLiteral("Plugin")), plugin_class<Later>(QStringLiteral("Plugin"))};
    }
};

#include "listed_twice.moc"
