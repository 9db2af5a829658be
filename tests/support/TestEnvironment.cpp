#include "TestEnvironment.h"

#include "app/Locations.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestEnvironment::TestEnvironment()
{
    qputenv("OVRIN_ROOT", root_dir.path().toLocal8Bit());
    qputenv("HOME", home_dir.path().toLocal8Bit());
    qputenv("USERPROFILE", home_dir.path().toLocal8Bit());
    QDir().mkpath(Locations::directory_path());
    Database::set_path(Locations::program_database_file());
    Database::open_and_create_tables();
}

QString TestEnvironment::make_folder(const QString &relative) const
{
    const QString path = QDir(home()).filePath(relative);
    QDir().mkpath(path);
    return path;
}

QString TestEnvironment::write_file(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

void TestEnvironment::clear_database()
{
    Database::run(QStringLiteral("DELETE FROM \"sortingrule\""));
    Database::run(QStringLiteral("DELETE FROM \"log\""));
    Database::run(QStringLiteral("DELETE FROM \"filetypes\""));
}
