/*
 * Reads and writes the further watch folders kept in the "watchfolder" table, and decides whether
 * a new folder may join them. Every query goes through select, which turns rows into WatchFolder
 * values with the path converted back from the native bytes stored. refusal works on the file
 * system alone: it resolves each path into a chain from the folder up to the root, then compares
 * folders by identity rather than by text, so a link or another spelling of a watched folder is
 * caught. create, set_enabled and delete_instance each run one statement on
 * Database::connection().
 */
#include "store/WatchFolder.h"

#include "core/FilePath.h"
#include "store/Database.h"

#include <QDir>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// `where_and_order` is spliced into the statement text as it stands, with no values bound, so
// callers pass only fixed clauses written in this file.
QVector<WatchFolder> select(const QString &where_and_order)
{
    QVector<WatchFolder> folders;
    Database::connection().read(
        QStringLiteral("SELECT \"id\", \"path\", \"enabled\" FROM \"watchfolder\" %1").arg(where_and_order), {},
        [&folders](const QSqlQuery &row) {
            // Any nonzero "enabled" counts as enabled, and the path comes back from its stored
            // native bytes through FilePath::from_native.
            folders.append(WatchFolder{row.value(0).toLongLong(), FilePath::from_native(row.value(1).toByteArray()),
                                       row.value(2).toLongLong() != 0});
        });
    return folders;
}

// The folder and each folder above it up to the root, as the file system resolves them: links
// followed, "." and ".." gone. A part that does not exist is taken as written.
std::vector<fs::path> resolved_chain(const QString &folder)
{
    std::error_code failure;
    // weakly_canonical resolves the part that exists and appends the rest lexically; when even
    // that fails, the lexical form is used, which follows no links.
    fs::path at = fs::weakly_canonical(FilePath::to_fs(folder), failure);
    if (failure)
        at = FilePath::to_fs(folder).lexically_normal();
    // "/a/b/" has an empty filename but a relative part, so its parent "/a/b" is taken; the root
    // "/" has no relative part and is kept.
    if (!at.has_filename() && at.has_relative_path())
        at = at.parent_path();  // "/a/b/" is "/a/b"
    std::vector<fs::path> chain{at};
    // For "/a/b" the chain becomes "/a/b", "/a", "/"; the loop stops at the root, which has no
    // relative part.
    while (at.has_relative_path()) {
        at = at.parent_path();
        chain.push_back(at);
    }
    return chain;
}

// One folder under any name: the same device and inode (file index on Windows); by the text
// where either of them does not exist.
bool same_folder(const fs::path &a, const fs::path &b)
{
    std::error_code failure;
    // equivalent fails when either path does not exist, and the paths are then compared by their
    // exact text.
    const bool same = fs::equivalent(a, b, failure);
    return failure ? a == b : same;
}

// Whether one of the folders strictly above `chain`'s folder is `folder`.
bool lies_inside(const std::vector<fs::path> &chain, const fs::path &folder)
{
    // Starts at 1 to skip the folder itself; a folder equal to a watched one is caught earlier as
    // already watched.
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (same_folder(chain[i], folder))
            return true;
    }
    return false;
}

}  // namespace

WatchFolder WatchFolder::create(const QString &path)
{
    // cleanPath drops ".", resolves "..", and removes doubled and trailing separators, so
    // "/a/./b/" is stored as "/a/b".
    const QString clean = QDir::cleanPath(path);
    const qint64 id = Database::connection().insert(
        QStringLiteral("INSERT INTO \"watchfolder\" (\"path\", \"enabled\") VALUES (?, 1)"),
        {FilePath::to_native(clean)});
    // The returned record holds the same clean form that was stored.
    return WatchFolder{id, clean, true};
}

QVector<WatchFolder> WatchFolder::all()
{
    return select(QStringLiteral("ORDER BY \"id\""));
}

QStringList WatchFolder::enabled_paths()
{
    QStringList paths;
    for (const WatchFolder &folder : select(QStringLiteral("WHERE \"enabled\" <> 0 ORDER BY \"id\"")))
        paths << folder.path;
    return paths;
}

QString WatchFolder::refusal(const QString &folder, const QString &current, const QVector<WatchFolder> &others)
{
    // The limit comes first: with kMaxFurther others already present, any folder is refused before
    // its path is even looked at.
    if (others.size() >= kMaxFurther)
        return QStringLiteral("Pindle watches at most 16 further folders.");
    if (!FilePath::is_absolute(folder))
        return QStringLiteral("The folder must be given as a full path.");
    std::error_code failure;
    // A missing path, or one that cannot be examined, also yields false here and is refused as not
    // a folder.
    if (!fs::is_directory(FilePath::to_fs(folder), failure))
        return QStringLiteral("\"%1\" is not a folder.").arg(FilePath::shown(folder));

    QStringList watched;
    // An empty `current` means there is none, so only the further folders are compared.
    if (!current.isEmpty())
        watched << current;
    for (const WatchFolder &other : others)
        watched << other.path;
    const std::vector<fs::path> chain = resolved_chain(folder);
    // This full pass runs before the nesting checks, so a duplicate of any watched folder is
    // reported as such rather than as a nesting.
    for (const QString &other : watched) {
        if (same_folder(chain.front(), resolved_chain(other).front()))
            return QStringLiteral("\"%1\" is already watched.").arg(FilePath::shown(folder));
    }
    for (const QString &other : watched) {
        const std::vector<fs::path> other_chain = resolved_chain(other);
        // For "/a/b/c" beside a watched "/a", the chain "/a/b/c", "/a/b", "/a", "/" holds "/a"
        // past its first entry, so the new folder lies inside; the check below is the converse,
        // with the chains swapped.
        if (lies_inside(chain, other_chain.front()))
            return QStringLiteral("\"%1\" lies inside the watched folder \"%2\".")
                .arg(FilePath::shown(folder), FilePath::shown(other));
        if (lies_inside(other_chain, chain.front()))
            return QStringLiteral("\"%1\" contains the watched folder \"%2\".")
                .arg(FilePath::shown(folder), FilePath::shown(other));
    }
    // An empty text means the folder is accepted.
    return QString();
}

void WatchFolder::set_enabled(bool enabled)
{
    // The field is updated only after the statement returns, so when run throws the object keeps
    // the old flag.
    Database::connection().run(QStringLiteral("UPDATE \"watchfolder\" SET \"enabled\" = ? WHERE \"id\" = ?"),
                               {enabled ? 1 : 0, id});
    this->enabled = enabled;
}

void WatchFolder::delete_instance() const
{
    // Only the row goes; this object keeps its fields.
    Database::connection().run(QStringLiteral("DELETE FROM \"watchfolder\" WHERE \"id\" = ?"), {id});
}
