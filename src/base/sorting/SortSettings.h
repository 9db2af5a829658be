#pragma once

#include <QStringList>
#include <QtGlobal>

// The settings that sorting goes by, read once for a run and handed to its parts.
struct SortSettings
{
    int settle_ms = 0;            // how long a watched file must be quiet before it is sorted
    qint64 remote_quiet_ms = 0;   // how long, on a network or FUSE file system
    QStringList ignore_patterns;  // names of partial downloads and lock files, never sorted

    static SortSettings from_config();
};
