#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// A further watch folder, table "watchfolder", kept beside the current watch folder.
struct WatchFolder
{
    qint64 id = 0;
    QString path;  // as FilePath keeps paths
    bool enabled = true;

    static constexpr int kMaxFurther = 16;  // further folders; the current watch folder is not counted

    // Stores the folder in its clean form ("/a/b", not "/a/./b/"), enabled. Throws DatabaseError;
    // the caller has checked refusal().
    static WatchFolder create(const QString &path);
    static QVector<WatchFolder> all();   // ascending id: list order
    static QStringList enabled_paths();  // the enabled ones, list order
    // Why `folder` cannot be added beside `current` (the current watch folder) and `others`
    // (the further folders); empty when it can. Folders are compared as the file system resolves
    // them (device and inode), so another name of a watched folder is the same folder.
    static QString refusal(const QString &folder, const QString &current, const QVector<WatchFolder> &others);

    void set_enabled(bool enabled);
    void delete_instance() const;
};
