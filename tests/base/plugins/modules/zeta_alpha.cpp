// Two plug-in classes, listed in the order opposite to the one they are made in.
#include "RecordingPlugin.h"
#include "plugins/PluginModule.h"

#include <QObject>

class Zeta : public RecordingPlugin
{
public:
    Zeta()
        : RecordingPlugin("Zeta")
    { }
};

class alpha : public RecordingPlugin
{
public:
    alpha()
        : RecordingPlugin("alpha")
    { }
};

class ZetaAlphaModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginModule_iid)
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override
    {
        return {plugin_class<alpha>(QStringLiteral("alpha")), plugin_class<Zeta>(QStringLiteral("Zeta"))};
    }
};

#include "zeta_alpha.moc"
