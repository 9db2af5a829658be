#include "sorting/WatchedFolders.h"

#include "core/FilePath.h"
#include "core/Folders.h"
#include "store/WatchFolder.h"

#include <filesystem>

namespace WatchedFolders {

QStringList with_further(const QString &current)
{
    QStringList folders{current};
    for (const QString &further : WatchFolder::enabled_paths()) {
        // Set Default Folder may have made a further folder the current one: it is watched once.
        std::error_code failure;
        if (!std::filesystem::equivalent(FilePath::to_fs(further), FilePath::to_fs(current), failure))
            folders << further;
    }
    return folders;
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

int files_lying_in(const QStringList &folders)
{
    int count = 0;
    for (const QString &folder : folders) {
        // An unreadable folder is reported by the pass that tries it.
        (void)Folders::list(Path::from_text(folder), [&count](const Folders::Entry &entry) {
            count += entry.is_file;
            return true;
        });
    }
    return count;
}

}  // namespace WatchedFolders
