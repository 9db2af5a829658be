#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

// Replaces a file's content as a whole: on any failure the old file, if any, stays as it was and
// no partial file is left.
namespace AtomicFile {

// A failure carries the system's reason.
Result<> write(const QString &path, const QByteArray &content);

}  // namespace AtomicFile
