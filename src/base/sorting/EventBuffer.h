#pragma once

#include "core/Path.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <map>

// One buffered notification: the latest kind of change reported for a file, and when (steady
// clock, milliseconds) the latest notification for it came.
struct BufferedEvent
{
    Path path;
    QString event_type;
    qint64 last_event_ms = 0;
};

// The latest kind of change reported for each file path, in the order in which the paths were
// first reported since they were last removed. Not thread-safe: its owner guards it.
class EventBuffer
{
public:
    // Records `event_type` for `path` at `at_ms`; a path already present keeps its place.
    void set(const Path &path, const QString &event_type, qint64 at_ms);
    void remove(const Path &path);
    QVector<BufferedEvent> entries() const;

private:
    struct Entry
    {
        quint64 place;
        QString event_type;
        qint64 last_event_ms;
    };
    QHash<Path, Entry> by_path;
    std::map<quint64, Path> by_place;
    quint64 next_place = 0;
};
