#include "update/UpdateArchive.h"

#include "core/FilePath.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace UpdateArchive {

namespace {

namespace fs = std::filesystem;

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

constexpr size_t kBlockSize = 1 << 16;
// Limits against an archive that unpacks to far more than it weighs (a zip bomb): the whole update
// at most 1 GiB, and an entry at most 100 times its compressed size once it is past 64 KiB (a
// small file of blanks may well compress more, and can fill nothing).
constexpr qint64 kLargestUnpacked = qint64(1) << 30;
constexpr qint64 kLargestRatio = 100;
constexpr qint64 kRatioGrace = qint64(64) << 10;
// As many links as the system follows in resolving one path, in all, before it gives up (Linux's
// ELOOP); a count of the links followed, not of their depth, also bounds the work of resolving.
constexpr int kMostLinks = 40;

Result<Reader> open_reader(const QString &archive_path)
{
    Reader reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archive_path).constData(), kBlockSize) != ARCHIVE_OK)
        return Error(QStringLiteral("Cannot open the update archive %1: %2")
                         .arg(archive_path, QString::fromUtf8(archive_error_string(reader.get()))));
    return Result<Reader>(std::move(reader));
}

QString text_of(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// An archive made on Windows may separate with "\": both count, wherever the update is unpacked.
QStringList components(const QString &path)
{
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
    return path.size() >= 2 && path.at(0).isLetter() && path.at(0).unicode() < 128 && path.at(1) == QLatin1Char(':');
}

// Fails, saying why, when a path inside the archive could lead out of the folder.
Result<> check_path(const QString &path)
{
    if (is_absolute(path))
        return Error(QStringLiteral("is an absolute path"));
    if (names_drive(path))
        return Error(QStringLiteral("names a drive"));
    if (components(path).contains(QStringLiteral("..")))
        return Error(QStringLiteral("climbs with \"..\""));
    if (components(path).isEmpty())
        return Error(QStringLiteral("has no name"));
    return {};
}

// A read of the archive's data ends at its end; otherwise it failed.
Result<> data_end(int status, archive *reader)
{
    if (status != ARCHIVE_EOF)
        return Error(text_of(archive_error_string(reader)));
    return {};
}

using Place = QStringList;  // a path below the update folder, by its components

// Names compare as the file system compares them.
QString name_key(const QStringList &parts)
{
    const QString name = parts.join(QLatin1Char('/'));
#ifdef Q_OS_WIN
    return name.toCaseFolded();
#else
    return name;
#endif
}

// Where a link's target leads from the link's folder, resolved as the system resolves it: a ".."
// after a link climbs from where that link leads, not from where it lies. Empty when it leaves
// the update folder, or follows more than kMostLinks links (round in links, or "l1" -> "l2/../l2",
// "l2" -> "l3/../l3" and so on, which doubles the links to follow with each).
std::optional<Place> resolve(const Place &folder, const QString &target, const QHash<QString, QString> &links,
                             int *followed)
{
    if (is_absolute(target) || names_drive(target) || ++*followed > kMostLinks)
        return std::nullopt;
    Place place = folder;
    for (const QString &part : components(target)) {
        if (part == QLatin1String("..")) {
            if (place.isEmpty())
                return std::nullopt;
            place.removeLast();
            continue;
        }
        const auto link = links.constFind(name_key(place + Place{part}));
        if (link == links.cend()) {
            place.append(part);
            continue;
        }
        const std::optional<Place> reached = resolve(place, *link, links, followed);
        if (!reached)
            return std::nullopt;
        place = *reached;
    }
    return place;
}

// The size an entry's header declares, which the unpacking extends its file to whatever its data
// gives; 0 where it declares none.
qint64 declared_size(archive_entry *entry)
{
    return archive_entry_size_is_set(entry) ? qMax<qint64>(archive_entry_size(entry), 0) : 0;
}

// Reads an entry's data to its end, counting what it unpacks to against the limits: the whole
// archive at most kLargestUnpacked, an entry at most kLargestRatio times its compressed size. An
// entry counts as the larger of the data it gives and the size it declares.
Result<> measure_data(archive *reader, qint64 declared, qint64 *unpacked)
{
    const la_int64_t compressed_start = archive_filter_bytes(reader, -1);
    const qint64 before = *unpacked;
    qint64 produced = 0;
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int status = ARCHIVE_OK;
    const auto within_limits = [&](bool whole) -> Result<> {
        const qint64 entry_size = qMax(produced, declared);
        *unpacked = before + entry_size;
        if (*unpacked > kLargestUnpacked)
            return Error(QStringLiteral("would take more than 1 GiB unpacked"));
        // The declared size is held against the compressed size only once all of it is read.
        const qint64 measured = whole ? entry_size : produced;
        const qint64 compressed = archive_filter_bytes(reader, -1) - compressed_start;
        if (measured > kRatioGrace && measured > kLargestRatio * qMax<qint64>(compressed, 1))
            return Error(QStringLiteral("unpacks to more than 100 times its compressed size"));
        return {};
    };
    Result<> within = within_limits(false);
    while (within.ok() && (status = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        produced += qint64(size);
        within = within_limits(false);
    }
    if (!within.ok())
        return within;
    const Result<> ended = data_end(status, reader);
    if (!ended.ok())
        return ended;
    return within_limits(true);
}

// Every entry checked before anything is written.
Result<> check_entries(archive *reader, const QString &executable_name)
{
    QHash<QString, QString> links;  // link name (its name_key) to its target
    QSet<QString> names;
    QList<Place> places;  // every entry, in archive order
    QStringList paths;
    bool executable_found = false;
    qint64 unpacked = 0;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    const auto refused = [](const QString &path, const QString &why) {
        return Error(QStringLiteral("The archive entry \"%1\" %2.").arg(path, why));
    };
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        const QString path = text_of(archive_entry_pathname_utf8(entry));
        const Result<> safe = check_path(path);
        if (!safe.ok())
            return refused(path, safe.error().text());
        const Place parts = components(path);
        if (names.contains(name_key(parts)))
            return refused(path, QStringLiteral("is a second entry of the same name"));
        names.insert(name_key(parts));
        const mode_t type = archive_entry_filetype(entry);
        const char *hardlink = archive_entry_hardlink_utf8(entry);
        if (hardlink) {
            const Result<> target = check_path(text_of(hardlink));
            if (!target.ok())
                return refused(path, QStringLiteral("is a link whose target %1").arg(target.error().text()));
        } else if (type == AE_IFLNK) {
            links.insert(name_key(parts), text_of(archive_entry_symlink_utf8(entry)));
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return refused(path, QStringLiteral("is neither a file, a folder nor a link"));
        }
        if (parts == Place{executable_name}) {
            if (type != AE_IFREG || hardlink)
                return refused(path, QStringLiteral("is not a regular file"));
            executable_found = true;
        }
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > kLargestUnpacked)
            return refused(path, QStringLiteral("would take more than 1 GiB unpacked"));
        const Result<> measured = measure_data(reader, declared_size(entry), &unpacked);
        if (!measured.ok())
            return refused(path, measured.error().text());
        places.append(parts);
        paths.append(path);
    }
    if (status != ARCHIVE_EOF)
        return Error(QStringLiteral("The update archive is damaged: %1").arg(text_of(archive_error_string(reader))));
    // Links are judged by the tree the whole archive makes: a later link can redirect an earlier one.
    for (int i = 0; i < places.size(); ++i) {
        const Place &parts = places.at(i);
        for (int length = 1; length < parts.size(); ++length) {
            if (links.contains(name_key(parts.mid(0, length))))
                return refused(paths.at(i), QStringLiteral("lies behind a link"));
        }
        const auto link = links.constFind(name_key(parts));
        int followed = 0;
        if (link != links.cend() && !resolve(parts.mid(0, parts.size() - 1), *link, links, &followed))
            return refused(paths.at(i), QStringLiteral("is a link that points outside the update folder"));
    }
    if (!executable_found)
        return Error(QStringLiteral("The update archive holds no %1 at its top level.").arg(executable_name));
    return {};
}

Result<> copy_data(archive *reader, archive *writer, qint64 declared, qint64 *unpacked)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int status = ARCHIVE_OK;
    // The archive checked is the one unpacked, but a file may change between two readings.
    const qint64 before = *unpacked;
    qint64 produced = 0;
    const auto too_large = [&] {
        *unpacked = before + qMax(produced, declared);
        return *unpacked > kLargestUnpacked;
    };
    if (too_large())
        return Error(QStringLiteral("the update would take more than 1 GiB unpacked"));
    while ((status = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
        produced += qint64(size);
        if (too_large())
            return Error(QStringLiteral("the update would take more than 1 GiB unpacked"));
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return Error(text_of(archive_error_string(writer)));
    }
    return data_end(status, reader);
}

// What an unpacking has made in the folder, so that a failed one can take it all away again: for
// each entry, the outermost of its folders that did not exist before it, or the entry itself.
class Written
{
public:
    explicit Written(const QString &folder)
        : folder(folder)
    { }

    // Before the entry at `parts` is written.
    void note(const Place &parts)
    {
        Place path;
        for (const QString &part : parts) {
            path.append(part);
            std::error_code failure;
            const fs::path place = FilePath::to_fs(folder + path.join(QLatin1Char('/')));
            const bool existed = fs::exists(fs::symlink_status(place, failure));
            if (!existed || (path.size() == parts.size() && !fs::is_directory(fs::symlink_status(place, failure)))) {
                made.push_back(place);
                return;
            }
        }
    }

    // Takes away what was made, the latest first; links are removed, never followed.
    void remove_all() const
    {
        for (auto place = made.crbegin(); place != made.crend(); ++place) {
            std::error_code failure;
            fs::remove_all(*place, failure);
        }
    }

private:
    const QString folder;
    std::vector<fs::path> made;
};

Result<> extract_entries(archive *reader, const QString &folder)
{
    // The secure flags stay as a second line of defence behind the checks above.
    Writer writer(archive_write_disk_new(), archive_write_free);
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_UNLINK
                                       | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    archive_write_disk_set_standard_lookup(writer.get());
    const QString base = QDir::fromNativeSeparators(folder) + QLatin1Char('/');
    Written written(base);
    qint64 unpacked = 0;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    // A failure takes away every entry written before it: the folder is left as it was found.
    const auto undone = [&written](const Error &failure) {
        written.remove_all();
        return failure;
    };
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        const QString path = text_of(archive_entry_pathname_utf8(entry));
        const auto failed = [&path, &undone](const QString &why) {
            return undone(Error(QStringLiteral("Cannot unpack \"%1\": %2").arg(path, why)));
        };
        written.note(components(path));
        archive_entry_update_pathname_utf8(entry,
                                           (base + components(path).join(QLatin1Char('/'))).toUtf8().constData());
        if (const char *hardlink = archive_entry_hardlink_utf8(entry))
            archive_entry_update_hardlink_utf8(
                entry, (base + components(text_of(hardlink)).join(QLatin1Char('/'))).toUtf8().constData());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return failed(text_of(archive_error_string(writer.get())));
        const Result<> copied = copy_data(reader, writer.get(), declared_size(entry), &unpacked);
        if (!copied.ok())
            return failed(copied.error().text());
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return failed(text_of(archive_error_string(writer.get())));
    }
    if (status != ARCHIVE_EOF)
        return undone(
            Error(QStringLiteral("The update archive is damaged: %1").arg(text_of(archive_error_string(reader)))));
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return undone(Error(text_of(archive_error_string(writer.get()))));
    return {};
}

}  // namespace

Result<> unpack(const QString &archive_path, const QString &folder, const QString &executable_name)
{
    const Result<Reader> checking = open_reader(archive_path);
    if (!checking.ok())
        return checking.error();
    const Result<> checked = check_entries(checking.value().get(), executable_name);
    if (!checked.ok())
        return checked;
    const Result<Reader> unpacking = open_reader(archive_path);
    if (!unpacking.ok())
        return unpacking.error();
    return extract_entries(unpacking.value().get(), folder);
}

}  // namespace UpdateArchive
