/*
 * Keeps two indexes in step: by_path maps each path to its place and latest type, and by_place
 * orders paths by place, so set and remove update both.
 */
#include "sorting/EventBuffer.h"

void EventBuffer::set(const QString &path, const QString &event_type)
{
    const auto found = by_path.find(path);
    if (found != by_path.end()) {
        found->event_type = event_type;
        return;
    }
    // A new path takes the next place number, which only grows, so a path removed and set again
    // moves to the end.
    by_path.insert(path, Entry{next_place, event_type});
    by_place.emplace(next_place++, path);
}

void EventBuffer::remove(const QString &path)
{
    const auto found = by_path.find(path);
    if (found == by_path.end())
        return;
    by_place.erase(found->place);
    by_path.erase(found);
}

QVector<QPair<QString, QString>> EventBuffer::entries() const
{
    QVector<QPair<QString, QString>> pairs;
    pairs.reserve(int(by_place.size()));
    // The map walks places in ascending order, which gives first-report order.
    for (const auto &[place, path] : by_place)
        pairs.append({path, by_path.value(path).event_type});
    return pairs;
}
