/*
 * Keeps two indexes in step: by_path holds each path's latest event and its place number, and
 * by_place maps place numbers back to paths in ascending order, so entries() yields paths in
 * first-report order.
 */
#include "sorting/EventBuffer.h"

void EventBuffer::set(const Path &path, const QString &event_type, qint64 at_ms)
{
    const auto found = by_path.find(path);
    if (found != by_path.end()) {
        found->event_type = event_type;
        found->last_event_ms = at_ms;
        return;
    }
    // Place numbers only grow, so a path removed and reported again goes to the end of the order.
    by_path.insert(path, Entry{next_place, event_type, at_ms});
    by_place.emplace(next_place++, path);
}

void EventBuffer::remove(const Path &path)
{
    const auto found = by_path.find(path);
    if (found == by_path.end())
        return;
    by_place.erase(found->place);
    by_path.erase(found);
}

QVector<BufferedEvent> EventBuffer::entries() const
{
    QVector<BufferedEvent> events;
    events.reserve(int(by_place.size()));
    for (const auto &[place, path] : by_place) {
        // set and remove change both maps together, so every place's path has its entry here.
        const Entry &entry = *by_path.constFind(path);
        events.append({path, entry.event_type, entry.last_event_ms});
    }
    return events;
}
