#include "sorting/WatchedFolders.h"

#include "core/FilePath.h"
#include "store/WatchFolder.h"

namespace WatchedFolders {

QStringList with_further(const QString &current)
{
    return QStringList{current} + WatchFolder::enabled_paths();
}

QString named(const QStringList &folders)
{
    if (folders.isEmpty())
        return QString();
    const QString first = FilePath::shown(folders.first());
    const int more = folders.size() - 1;
    if (more == 0)
        return first;
    if (more == 1)
        return first + QStringLiteral(" and 1 more folder");
    return first + QStringLiteral(" and %1 more folders").arg(more);
}

}  // namespace WatchedFolders
