// A plug-in class derived from another plug-in class.
#include "RecordingPlugin.h"
#include "plugins/PluginModule.h"

#include <QObject>

// When told of a file, it records "Base". Its protected constructor lets a derived class record
// its own name instead.
class Base : public RecordingPlugin
{
public:
    Base()
        : RecordingPlugin("Base")
    { }

protected:
    // Derived goes through this constructor, so a Derived instance records "Derived" rather than
    // "Base".
    explicit Base(const char *class_name)
        : RecordingPlugin(class_name)
    { }
};

class Derived : public Base
{
public:
    Derived()
        : Base("Derived")
    { }
};

class DerivedModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginModule_iid)
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override
    {
        // Derived is listed before its base class, and each entry is registered under its own
        // class's name.
        return {plugin_class<Derived>(QStringLiteral("Derived")), plugin_class<Base>(QStringLiteral("Base"))};
    }
};

#include "derived.moc"
