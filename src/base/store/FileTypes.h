#pragma once

#include <QString>
#include <QVector>
#include <utility>

// A known file type, table "filetypes"; the texts are unique, compared byte for byte.
struct FileTypes
{
    qint64 id = 0;
    QString file_type;

    static FileTypes create(const QString &file_type);       // throws DatabaseError on a duplicate
    static FileTypes get_by_text(const QString &file_type);  // exact text; throws DoesNotExist
    static QVector<FileTypes> all();                         // ascending id: the order in which they were added
    static std::pair<FileTypes, bool> get_or_create(const QString &file_type);

    // A type as the user typed it (".PDF") in the form the sorting compares with a file's
    // extension ("pdf"): without leading dots, in lower case.
    static QString normalized(const QString &typed);

    void delete_instance() const;
};
