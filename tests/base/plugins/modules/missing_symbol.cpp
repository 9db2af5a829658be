// A module that needs a function that no library gives.
#include "RecordingPlugin.h"
#include "plugins/PluginModule.h"

#include <QObject>

// Only a module loaded with every symbol bound at once fails to load; otherwise the first call
// ends the process.
extern "C" void pindle_function_no_library_has();

class NeedsMissing : public RecordingPlugin
{
public:
    NeedsMissing()
        : RecordingPlugin("NeedsMissing")
    {
        pindle_function_no_library_has();
    }
};

class MissingSymbolModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginModule_iid)
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override
    {
        return {plugin_class<NeedsMissing>(QStringLiteral("NeedsMissing"))};
    }
};

#include "missing_symbol.moc"
