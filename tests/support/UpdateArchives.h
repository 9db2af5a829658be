#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <archive.h>
#include <archive_entry.h>

// Update archives for tests: zip archives written with libarchive, which takes names that no
// archiver would make, and minisign signatures made by the minisign command.
namespace UpdateArchives {

// One entry: a file with content (written `repeat` times over), a folder ("name/") or a link
// ("name -> target").
struct Entry
{
    QString name;
    QByteArray content;
    int repeat = 1;
};

// With `stored`, entries are stored without compression.
inline void write_zip(const QString &path, const QList<Entry> &entries, bool stored = false)
{
    archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (stored)
        archive_write_set_format_option(writer, "zip", "compression", "store");
    archive_write_open_filename(writer, QFile::encodeName(path).constData());
    for (const Entry &item : entries) {
        archive_entry *entry = archive_entry_new();
        const int arrow = item.name.indexOf(QStringLiteral(" -> "));
        const QString name = arrow > 0 ? item.name.left(arrow) : item.name;
        archive_entry_set_pathname(entry, name.toUtf8().constData());
        if (arrow > 0) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, item.name.mid(arrow + 4).toUtf8().constData());
        } else if (item.name.endsWith(QLatin1Char('/'))) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0755);
            archive_entry_set_size(entry, qint64(item.content.size()) * item.repeat);
        }
        archive_write_header(writer, entry);
        for (int i = 0; i < item.repeat && !item.content.isEmpty(); ++i)
            archive_write_data(writer, item.content.constData(), size_t(item.content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

inline bool minisign(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("minisign"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A key pair without a password: KEY.pub and KEY.key.
inline bool make_keys(const QString &key)
{
    return minisign({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-f"), QStringLiteral("-p"),
                     key + QStringLiteral(".pub"), QStringLiteral("-s"), key + QStringLiteral(".key")});
}

// The base64 line of KEY.pub, as [update] public_key takes it.
inline QString public_key(const QString &key)
{
    QFile file(key + QStringLiteral(".pub"));
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(file.readAll().split('\n').value(1));
}

// The version the tests publish, and the trusted comment that names it.
const QString kVersion = QStringLiteral("2.0.0");
inline QString trusted_comment(const QString &version = kVersion)
{
    return QStringLiteral("OVRIN:Pindle ") + version;
}

// Signs the file into FILE.minisig, as minisign does by default (the hash, BLAKE2b-512), as the
// version given.
inline bool sign(const QString &file, const QString &key, const QStringList &options = {},
                 const QString &version = kVersion)
{
    return minisign(QStringList{QStringLiteral("-S"), QStringLiteral("-s"), key + QStringLiteral(".key"),
                                QStringLiteral("-m"), file, QStringLiteral("-t"), trusted_comment(version)}
                    + options);
}

}  // namespace UpdateArchives
