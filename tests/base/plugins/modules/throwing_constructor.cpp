// A plug-in class whose construction throws, beside a sound one.
#include "RecordingPlugin.h"
#include "plugins/PluginModule.h"

#include <QObject>

class Faulty : public RecordingPlugin
{
public:
    // The RecordingPlugin base is already built when the throw comes, so it is destroyed again and
    // nothing is recorded.
    Faulty()
        : RecordingPlugin("Faulty")
    {
        throw std::runtime_error("no licence file");
    }
};

class Sound : public RecordingPlugin
{
public:
    Sound()
        : RecordingPlugin("Sound")
    { }
};

class ThrowingConstructorModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginModule_iid)
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override
    {
        // Faulty comes first, so a test can see whether Sound is still made after the construction
        // before it threw.
        return {plugin_class<Faulty>(QStringLiteral("Faulty")), plugin_class<Sound>(QStringLiteral("Sound"))};
    }
};

#include "throwing_constructor.moc"
