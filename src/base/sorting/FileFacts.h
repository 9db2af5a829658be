#pragma once

#include "core/Path.h"

#include <QByteArray>
#include <QString>

// What the rules are tried on: what is read of one file, once.
struct FileFacts
{
    Path path;
    QByteArray name;    // the name's bytes as a keyword searches them
    QString extension;  // as rules compare it: without its dot, in lower case
    qint64 size = 0;
    qint64 modified = 0;  // as the planner's FileState gives the times
    qint64 changed = 0;

    // The name's facts, with the size and times given (read with the file's other state).
    static FileFacts of(const Path &path, qint64 size, qint64 modified, qint64 changed);
};
