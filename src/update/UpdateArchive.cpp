/*
 * Unpacks a zip update into a folder in two passes over two readers. The first checks every
 * entry's path, link target and type, and that the named executable is a regular file at the top
 * level. Only if all of them pass does the second open the archive again and write the entries
 * beneath the folder. Entry paths are rebuilt from their components under the folder, and every
 * function reports failure as a text that is empty on success.
 */
#include "update/UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace UpdateArchive {

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

// 64 KiB, the block size the reader is asked to read the file in.
constexpr size_t kBlockSize = 1 << 16;

Reader open_reader(const QString &archive_path, QString *failure)
{
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archive_path).constData(), kBlockSize)
        != ARCHIVE_OK) {
        *failure = QStringLiteral("Cannot open the update archive %1: %2")
                       .arg(archive_path, QString::fromUtf8(archive_error_string(reader.get())));
        // A failed open returns an empty reader, which callers test before use.
        reader.reset();
    }
    return reader;
}

// A null name becomes an empty text, which path_fault refuses as having no name.
QString text_of(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// An archive made on Windows may separate with "\": both count, wherever the update is unpacked.
QStringList components(const QString &path)
{
    // Empty parts and "." are dropped, so "a\./b//c" gives "a", "b", "c".
    QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

bool is_absolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\'));
}

bool names_drive(const QString &path)
{
    // Only an ASCII letter followed by a colon counts, which also catches drive-relative forms
    // such as "C:x".
    return path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128 && path.at(1) == QLatin1Char(':');
}

// Why a path inside the archive could lead out of the folder, or an empty text.
QString path_fault(const QString &path)
{
    if (is_absolute(path))
        return QStringLiteral("is an absolute path");
    if (names_drive(path))
        return QStringLiteral("names a drive");
    // Any ".." is refused, even one like "a/../b" that would stay inside.
    if (components(path).contains(QStringLiteral("..")))
        return QStringLiteral("climbs with \"..\"");
    if (components(path).isEmpty())
        return QStringLiteral("has no name");
    return QString();
}

// Whether a link's target, taken from the link's own folder, stays inside the unpacked tree.
bool link_stays_inside(const QString &link_path, const QString &target)
{
    if (is_absolute(target) || names_drive(target))
        return false;
    // Depth starts at the link's own folder. For "a/b/link", depth is 2, and the target "../../x"
    // goes 1, 0, 1 and stays inside, while "../../../x" reaches -1 and is refused.
    int depth = components(link_path).size() - 1;
    for (const QString &part : components(target)) {
        depth += part == QLatin1String("..") ? -1 : 1;
        if (depth < 0)
            return false;
    }
    return true;
}

// Every entry checked before anything is written.
QString check_entries(archive *reader, const QString &executable_name)
{
    // Holds each symbolic link's joined path, so that later entries beneath a link are refused
    // before a link could redirect where they are written.
    QSet<QString> links;
    bool executable_found = false;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        const QString path = text_of(archive_entry_pathname_utf8(entry));
        const auto refused = [&path](const QString &why) {
            return QStringLiteral("The archive entry \"%1\" %2.").arg(path, why);
        };
        QString fault = path_fault(path);
        if (!fault.isEmpty())
            return refused(fault);
        const QStringList parts = components(path);
        // Tests every proper prefix: for "a/b/c", both "a" and "a/b".
        for (int length = 1; length < parts.size(); ++length) {
            if (links.contains(parts.mid(0, length).join(QLatin1Char('/'))))
                return refused(QStringLiteral("lies behind a link"));
        }
        const mode_t type = archive_entry_filetype(entry);
        // A hard link's target names a path within the archive, so it gets the same path checks as
        // an entry's own path.
        if (const char *hardlink = archive_entry_hardlink_utf8(entry)) {
            fault = path_fault(text_of(hardlink));
            if (!fault.isEmpty())
                return refused(QStringLiteral("is a link whose target %1").arg(fault));
        } else if (type == AE_IFLNK) {
            if (!link_stays_inside(path, text_of(archive_entry_symlink_utf8(entry))))
                return refused(QStringLiteral("is a link that points outside the update folder"));
            links.insert(parts.join(QLatin1Char('/')));
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return refused(QStringLiteral("is neither a file, a folder nor a link"));
        }
        // The executable must be a regular file whose whole path is exactly the given name.
        if (type == AE_IFREG && parts == QStringList{executable_name})
            executable_found = true;
        // Skips the entry's data to reach the next header.
        archive_read_data_skip(reader);
    }
    // The loop also stops on ARCHIVE_WARN, and any status other than end of archive is reported as
    // damage.
    if (status != ARCHIVE_EOF)
        return QStringLiteral("The update archive is damaged: %1").arg(text_of(archive_error_string(reader)));
    if (!executable_found)
        return QStringLiteral("The update archive holds no %1 at its top level.").arg(executable_name);
    return QString();
}

QString copy_data(archive *reader, archive *writer)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int status = ARCHIVE_OK;
    // Writing with each block's offset keeps gaps of sparse entries in place.
    while ((status = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return text_of(archive_error_string(writer));
    }
    return status == ARCHIVE_EOF ? QString() : text_of(archive_error_string(reader));
}

QString extract_entries(archive *reader, const QString &folder)
{
    // The secure flags stay as a second line of defence behind the checks above.
    Writer writer(archive_write_disk_new(), archive_write_free);
    // UNLINK removes an existing file before writing over it, PERM restores the stored modes
    // including the execute bit, and TIME restores the modification times.
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_UNLINK
                                       | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    // Maps the stored user and group names to ids on this system.
    archive_write_disk_set_standard_lookup(writer.get());
    // The folder with forward slashes and a trailing slash, the prefix every entry's path is
    // rebuilt under.
    const QString base = QDir::fromNativeSeparators(folder) + QLatin1Char('/');
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        const QString path = text_of(archive_entry_pathname_utf8(entry));
        const auto failed = [&path](const QString &why) {
            return QStringLiteral("Cannot unpack \"%1\": %2").arg(path, why);
        };
        // The entry's path becomes the folder plus its cleaned components, so "." parts and
        // doubled separators never reach the disk.
        archive_entry_update_pathname_utf8(entry,
                                           (base + components(path).join(QLatin1Char('/'))).toUtf8().constData());
        // A hard link's target is relative to the archive root, so it is rebuilt under the folder
        // the same way.
        if (const char *hardlink = archive_entry_hardlink_utf8(entry))
            archive_entry_update_hardlink_utf8(
                entry, (base + components(text_of(hardlink)).join(QLatin1Char('/'))).toUtf8().constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return failed(text_of(archive_error_string(writer.get())));
        const QString failure = copy_data(reader, writer.get());
        if (!failure.isEmpty())
            return failed(failure);
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return failed(text_of(archive_error_string(writer.get())));
    }
    if (status != ARCHIVE_EOF)
        return QStringLiteral("The update archive is damaged: %1").arg(text_of(archive_error_string(reader)));
    // Closing the writer can still fail, and that failure is reported without an entry name.
    return archive_write_close(writer.get()) == ARCHIVE_OK ? QString() : text_of(archive_error_string(writer.get()));
}

}  // namespace

// Reading is one pass, so the checking pass uses up its reader and the unpacking needs the archive
// opened again.
QString unpack(const QString &archive_path, const QString &folder, const QString &executable_name)
{
    QString failure;
    Reader checking = open_reader(archive_path, &failure);
    if (!checking)
        return failure;
    failure = check_entries(checking.get(), executable_name);
    if (!failure.isEmpty())
        return failure;
    Reader unpacking = open_reader(archive_path, &failure);
    if (!unpacking)
        return failure;
    return extract_entries(unpacking.get(), folder);
}

}  // namespace UpdateArchive
