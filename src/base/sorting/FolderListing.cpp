/*
 * Reads the folder once, keeping every entry's name as a key and each regular file's path in
 * listing order; a listing failure returns its error.
 */
#include "sorting/FolderListing.h"

#include "core/Folders.h"

Result<FolderListing> FolderListing::of(const Path &folder)
{
    FolderListing listing;
    const Result<> listed = Folders::list(folder, [&listing](const Folders::Entry &entry) {
        listing.names.insert(key(entry.name));
        if (entry.is_file)
            listing.files.append(entry.path);
        return true;
    });
    if (!listed.ok())
        return listed.error();
    return listing;
}

// On Windows case-folded, so "A.txt" and "a.txt" share one key.
QByteArray FolderListing::key(const Path &file_name)
{
#ifdef Q_OS_WIN
    return file_name.text().toCaseFolded().toUtf8();
#else
    return file_name.native();
#endif
}
