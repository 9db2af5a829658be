#include "sorting/EditorMarkers.h"

#include <filesystem>

namespace EditorMarkers {

QStringList marker_names(const QString &file_name)
{
    QStringList names{QStringLiteral(".~lock.%1#").arg(file_name), QStringLiteral("~$%1").arg(file_name)};
    if (file_name.size() > 2)
        names << QStringLiteral("~$%1").arg(file_name.mid(2));
    for (const char *swap : {"swp", "swo", "swx"})
        names << QStringLiteral(".%1.%2").arg(file_name, QLatin1String(swap));
    names << QStringLiteral(".#%1").arg(file_name);
    return names;
}

namespace {

// Whether one of the file's markers is there, by `lies_there`.
template <class LiesThere>
bool has_marker(const Path &path, const LiesThere &lies_there)
{
    const QString file_name = path.file_name().text();
    for (const QString &marker : marker_names(file_name)) {
        if (marker != file_name && lies_there(Path::from_text(marker)))  // "~$x" over its own first two characters
            return true;
    }
    return false;
}

}  // namespace

bool is_open_in_editor(const Path &path)
{
    const Path folder = path.parent();
    return has_marker(path, [&folder](const Path &marker) {
        std::error_code failure;
        // The link itself counts: emacs's marker points at no file.
        return std::filesystem::exists(std::filesystem::symlink_status(folder.join(marker).fs(), failure));
    });
}

bool is_open_in_editor(const Path &path, const FolderListing &neighbours)
{
    return has_marker(path, [&neighbours](const Path &marker) { return neighbours.contains(marker); });
}

}  // namespace EditorMarkers
