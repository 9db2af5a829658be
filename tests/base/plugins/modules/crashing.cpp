// A plug-in that ends the program by a signal: while it is made when PINDLE_CRASH is "construct",
// when it is told of a file when it is "hook".
#include "plugins/PluginModule.h"

#include <QObject>
#include <csignal>

namespace {
void crash_if(const char *when)
{
    if (qgetenv("PINDLE_CRASH") == when)
        std::raise(SIGSEGV);
}
}  // namespace

class Crashing : public PindlePlugin
{
public:
    Crashing() { crash_if("construct"); }
    void on_file_detected(const QString &) override { crash_if("hook"); }
};

class CrashingModule : public QObject, public PluginModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PluginModule_iid)
    Q_INTERFACES(PluginModule)

public:
    std::vector<PluginClass> plugin_classes() const override
    {
        return {plugin_class<Crashing>(QStringLiteral("Crashing"))};
    }
};

#include "crashing.moc"
