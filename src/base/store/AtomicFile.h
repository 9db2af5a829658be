#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's content as a whole: on any failure the old file, if any, stays as it was and
// no partial file is left.
namespace AtomicFile {

// Returns false with the system's reason in *error.
bool write(const QString &path, const QByteArray &content, QString *error);

}  // namespace AtomicFile
