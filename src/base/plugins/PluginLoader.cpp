#include "plugins/PluginLoader.h"

#include "core/DiagnosticLog.h"
#include "core/FilePath.h"
#include "core/Folders.h"
#include "core/Locations.h"
#include "plugins/PluginCrashGuard.h"
#include "plugins/PluginModule.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <typeinfo>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using FilePath::shown;

namespace PluginLoader {

namespace {

void report(const QString &file_name, const QString &reason)
{
    DiagnosticLog::error(QStringLiteral("Cannot load plug-in %1: %2").arg(shown(file_name), reason));
}

// The description of the exception being handled, which plug-in code may have thrown of any type.
QString current_exception()
{
    try {
        throw;
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("an exception of an unknown type");
    }
}

// Why code in the file or folder at `path` (its links followed) is not to be trusted: another
// user owns it, or others (all, or a group not the user's own) may write to it and so put their
// code in this process. Empty when it
// may be trusted. Windows keeps such rights in access lists, which the installer sets.
QString untrusted(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return QStringLiteral("it belongs to another user (uid %1)").arg(info.st_uid);
    // A group of the user's own (the private group of a umask of 002) is no one else.
    if ((info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != ::getegid()))
        return QStringLiteral("others may write to it (mode %1)").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
#else
    Q_UNUSED(path)
#endif
    return QString();
}

// The names of the files lying directly in the folder that are modules by their name, in the order
// the folder lists them.
QStringList module_names(const QString &folder)
{
    QStringList names;
    const Result<> listed = Folders::list(Path::from_text(folder), [&names](const Folders::Entry &entry) {
        const QString name = entry.name.text();
        if (entry.is_file && !name.startsWith(QLatin1String("__")) && QLibrary::isLibrary(name))
            names.append(name);
        return true;
    });
    if (!listed.ok())
        DiagnosticLog::error(
            QStringLiteral("Cannot read the plug-in folder %1: %2").arg(folder, listed.error().text()));
    return names;
}

// The module's own root object, or null after reporting why there is none.
PluginModule *load_module(const QString &path, const QString &file_name)
{
    QPluginLoader loader(path);
    // Every symbol is bound as the module loads: one that no library gives is reported here,
    // rather than ending the program when the code that needs it first runs.
    loader.setLoadHints(loader.loadHints() | QLibrary::ResolveAllSymbolsHint);
    // A Qt plug-in of another kind, or built for another version of this interface, is known by
    // its metadata and never loaded.
    const QString iid = loader.metaData().value(QStringLiteral("IID")).toString();
    if (!iid.isEmpty() && iid != QLatin1String(PluginModule_iid)) {
        report(file_name,
               QStringLiteral("its interface is %1; this program loads %2").arg(iid, QLatin1String(PluginModule_iid)));
        return nullptr;
    }
    QObject *root = loader.instance();
    if (!root) {
        report(file_name, loader.errorString());
        return nullptr;
    }
    auto *module = qobject_cast<PluginModule *>(root);
    if (!module)
        report(file_name, QStringLiteral("its root object does not implement %1").arg(QLatin1String(PluginModule_iid)));
    return module;
}

void make_instances(const PluginModule &module, const QString &file_name, SorterPlugins &plugins)
{
    // By name in ascending order of code points, which is the byte order of UTF-8. A name stands
    // for one class: listed again, the later entry replaces the earlier one.
    std::map<QByteArray, PluginModule::PluginClass> classes;
    try {
        for (PluginModule::PluginClass &plugin_class : module.plugin_classes())
            classes.insert_or_assign(plugin_class.name.toUtf8(), std::move(plugin_class));
    } catch (...) {
        report(file_name, QStringLiteral("listing its plug-in classes failed: %1").arg(current_exception()));
        return;
    }
    for (const auto &[key, plugin_class] : classes) {
        try {
            std::unique_ptr<PindlePlugin> instance = plugin_class.construct();
            if (typeid(*instance) != typeid(PindlePlugin))
                plugins.append(QStringLiteral("%1 from %2").arg(plugin_class.name, shown(file_name)), file_name,
                               std::move(instance));
        } catch (...) {
            report(file_name, QStringLiteral("constructing %1 failed: %2").arg(plugin_class.name, current_exception()));
        }
    }
}

}  // namespace

SorterPlugins load_sorter_plugins()
{
    SorterPlugins plugins;
    const QString folder = Locations::plugin_directory();
    if (!QFileInfo::exists(folder)) {
        DiagnosticLog::print(QStringLiteral("Plugin directory %1 does not exist.").arg(folder));
        return plugins;
    }
    const QString folder_distrust = untrusted(folder);
    if (!folder_distrust.isEmpty()) {
        DiagnosticLog::error(
            QStringLiteral("Plug-in folder %1 is passed over: %2").arg(shown(folder), folder_distrust));
        return plugins;
    }
    for (const QString &file_name : module_names(folder)) {
        const QString path = Locations::join(folder, file_name);
        const QString distrust = untrusted(path);
        if (!distrust.isEmpty()) {
            report(file_name, distrust);
            continue;
        }
        const PluginCrashGuard running(file_name);
        if (const PluginModule *module = load_module(path, file_name))
            make_instances(*module, file_name, plugins);
    }
    return plugins;
}

}  // namespace PluginLoader
