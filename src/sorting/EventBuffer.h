#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>
#include <map>

// The latest kind of change reported for each file path, in the order in which the paths were
// first reported since they were last removed. Not thread-safe: its owner guards it.
class EventBuffer
{
public:
    // Records `event_type` for `path`; a path already present keeps its place.
    void set(const QString &path, const QString &event_type);
    void remove(const QString &path);
    // The (path, type) pairs in order.
    QVector<QPair<QString, QString>> entries() const;

private:
    struct Entry
    {
        quint64 place;
        QString event_type;
    };
    QHash<QString, Entry> by_path;
    std::map<quint64, QString> by_place;
    quint64 next_place = 0;
};
