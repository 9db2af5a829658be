// One plug-in class under two names.
#include "RecordingPlugin.h"
#include "plugins/PluginModule.h"

#include <QObject>

class Twin : public RecordingPlugin
{
public:
    Twin()
        : RecordingPlugin("Twin")
    { }
};

class TwoNamesModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginModule_iid)
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override
    {
        // Both names make a Twin, and each instance records "Twin", so only the number of recorded
        // lines tells the two apart.
        return {plugin_class<Twin>(QStringLiteral("First")), plugin_class<Twin>(QStringLiteral("Second"))};
    }
};

#include "two_names.moc"
