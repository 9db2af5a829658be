/*
 * Keeps each test program away from the user's own files. The constructor points the program root
 * and the home folder at temporary folders through environment variables. It then writes a
 * settings file whose hub host is loopback port 9 and opens the program database there with its
 * tables created. Static helpers write and read files, list sorting activity from the log and
 * empty every table between tests. Others make read-only folders or a file size limit for the
 * length of one action.
 */
#include "TestEnvironment.h"

#include "core/Locations.h"
#include "store/Database.h"
#include "store/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

TestEnvironment::TestEnvironment()
{
    // Set before any Locations call, so every path it gives lies in the temporary folders.
    qputenv("OVRIN_ROOT", root_dir.path().toLocal8Bit());
    qputenv("HOME", home_dir.path().toLocal8Bit());
    qputenv("USERPROFILE", home_dir.path().toLocal8Bit());
    QDir().mkpath(Locations::directory_path());
    // No test reaches the maker's hub: one that needs a hub starts the development hub.
    write_file(Locations::settings_file(), "[hub]\nhost=127.0.0.1:9\n");
    Database::set_path(Locations::program_database_file());
    Database::open_and_create_tables();
}

QString TestEnvironment::make_folder(const QString &relative) const
{
    const QString path = QDir(home()).filePath(relative);
    QDir().mkpath(path);
    return path;
}

QByteArray TestEnvironment::read_file(const QString &path)
{
    QFile file(path);
    // A failed open returns "(missing)", so comparisons show a readable mismatch.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList TestEnvironment::activity()
{
    QStringList found;
    for (const Log &entry : Log::all()) {
        if (entry.title == QLatin1String("File Sorting Activity"))
            found << entry.message;
    }
    return found;
}

QString TestEnvironment::write_file(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

void TestEnvironment::remove_tree(const QString &folder)
{
    std::error_code failure;
    // The error_code overload, so a missing folder or a failed removal does not throw.
    std::filesystem::remove_all(QFile::encodeName(folder).toStdString(), failure);
}

void TestEnvironment::clear_database()
{
    Database::connection().run(QStringLiteral("DELETE FROM \"sortingrule\""));
    Database::connection().run(QStringLiteral("DELETE FROM \"log\""));
    Database::connection().run(QStringLiteral("DELETE FROM \"filetypes\""));
    Database::connection().run(QStringLiteral("DELETE FROM \"movejournal\""));
    Database::connection().run(QStringLiteral("DELETE FROM \"moveintent\""));
    Database::connection().run(QStringLiteral("DELETE FROM \"watchfolder\""));
    Database::connection().run(QStringLiteral("DELETE FROM \"outcome\""));
}

namespace {
bool set_immutable(const QString &folder, bool immutable)
{
    QProcess chattr;
    chattr.start(QStringLiteral("chattr"), {immutable ? QStringLiteral("+i") : QStringLiteral("-i"), folder});
    return chattr.waitForFinished() && chattr.exitStatus() == QProcess::NormalExit && chattr.exitCode() == 0;
}
}  // namespace

bool TestEnvironment::make_read_only(const QString &folder)
{
    // Root ignores permission bits, so as root the folder gets the immutable attribute through
    // chattr instead.
    if (geteuid() == 0)
        return set_immutable(folder, true);
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
}

bool TestEnvironment::make_writable(const QString &folder)
{
    if (geteuid() == 0)
        return set_immutable(folder, false);
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestEnvironment::with_file_size_limit(unsigned long bytes, const std::function<void()> &action)
{
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process. The previous handler is restored afterwards.
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // Only the soft limit is lowered and the hard limit is kept, so the original can be set back.
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
    action();
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previous_handler);
}
