#include "learning/LearningFolders.h"

#include "core/FilePath.h"
#include "store/SortingRule.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace LearningFolders {

// Gathers the top folders: the standard user folders and each rule destination that is an absolute
// path. It then adds each top and its direct subfolders in name order, skipping anything that is
// not an existing directory. It also skips anything that resolves to the same place as a folder
// already taken or a watch folder.
QStringList list(const QStringList &watch_folders)
{
    QStringList tops;
    for (const auto location :
         {QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation, QStandardPaths::MusicLocation,
          QStandardPaths::MoviesLocation, QStandardPaths::DownloadLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // A folder that user-dirs.dirs leaves unset is the home folder itself: not a destination.
        if (!folder.isEmpty() && QDir(folder) != QDir::home())
            tops << folder;
    }
    for (const SortingRule &rule : SortingRule::all()) {
        if (FilePath::is_absolute(rule.destination))
            tops << rule.destination;
    }

    QStringList folders;
    QList<QFileInfo> known;  // compared as the file system resolves them
    auto add = [&](const QString &folder) {
        const QFileInfo info(folder);
        if (!info.isDir())
            return;
        for (const QFileInfo &other : known) {
            // canonicalFilePath resolves links, so a destination that is a link to Documents is
            // not added a second time. info is an existing directory here, so its canonical path
            // is never empty.
            if (other.canonicalFilePath() == info.canonicalFilePath())
                return;
        }
        known << info;
        folders << QDir::cleanPath(folder);
    };
    for (const QString &folder : watch_folders)
        known << QFileInfo(folder);
    for (const QString &top : qAsConst(tops)) {
        add(top);
        const QFileInfoList below = QDir(top).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &folder : below)
            add(folder.filePath());
    }
    return folders;
}

}  // namespace LearningFolders
