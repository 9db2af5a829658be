#pragma once

#include "plugins/PindlePlugin.h"

#include <QString>
#include <QtPlugin>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

// A plug-in module is a Qt plug-in (".so"; ".dll" on Windows) whose root object implements this
// interface, declared with Q_PLUGIN_METADATA(IID PluginModule_iid) and Q_INTERFACES(PluginModule).
// It lists the plug-in classes it holds under their names; the program makes one instance under
// each name, in ascending order of the names' code points (capitals first). One class listed
// under two names gives two instances; a module that lists nothing gives none, and PindlePlugin
// itself, listed, is passed over.
//
// A module is built against this header, PindlePlugin.h and sorting/SortRule.h with Qt Core
// alone: it cannot call into the program, and a module that needs a symbol the program does not
// give is reported and not loaded. The version in the interface id changes whenever one of these
// three headers changes shape, so that a module built against an older one is refused.
//
// All modules share one process: give the classes of a module names no other module uses. On
// Linux a static that an inline function holds (QStringLiteral makes one) is one object for every
// module that has a function of the same name, whatever module it was meant for.
class PluginModule
{
public:
    struct PluginClass
    {
        QString name;
        std::function<std::unique_ptr<PindlePlugin>()> construct;
    };

    virtual ~PluginModule() = default;

    virtual std::vector<PluginClass> plugin_classes() const = 0;

    // The entry of plug-in class T under `name`; T is constructed without arguments.
    template <class T>
    static PluginClass plugin_class(const QString &name)
    {
        static_assert(std::is_base_of_v<PindlePlugin, T>, "a plug-in class derives from PindlePlugin");
        return {name, [] { return std::make_unique<T>(); }};
    }
};

#define PluginModule_iid "com.ovrin.Pindle.PluginModule/1"
Q_DECLARE_INTERFACE(PluginModule, PluginModule_iid)
