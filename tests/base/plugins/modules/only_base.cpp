// A module that holds no plug-in class of its own: it lists only the base class.
#include "plugins/PluginModule.h"

#include <QObject>

class OnlyBaseModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginModule_iid)
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override
    {
        return {plugin_class<PindlePlugin>(QStringLiteral("PindlePlugin"))};
    }
};

#include "only_base.moc"
