#pragma once

#include "store/Log.h"

#include <QVector>
#include <functional>
#include <vector>

// The rows of a table that shows activity-log entries, read a page at a time. Only the pages
// used last are kept, which are those near what the table shows; a page next to a kept one is
// read on from that one's edge, so scrolling costs the rows it brings whatever the depth.
class LogPages
{
public:
    // Reads the rows [start, start + count). `after` is the entry of the row just above, when
    // that row is kept, and `before` that of the row just below, when that one is; a read can
    // go on from either. Throws DatabaseError.
    using Reader = std::function<QVector<Log::DayEntry>(int start, int count, const Log *after, const Log *before)>;

    struct Page
    {
        int start = 0;
        QVector<Log::DayEntry> rows;
        quint64 used = 0;
    };

    static constexpr int page_rows = 256;
    static constexpr int kept_pages = 8;

    explicit LogPages(Reader reader);

    // The entry at `row` of a table of `rows` rows, read with its page unless kept. Null when the
    // read found fewer entries than the table counts: the log has lost some since. Throws
    // DatabaseError.
    const Log::DayEntry *at(int row, int rows);
    // `rows` rows were added on top of the table.
    void shift(int rows);
    void clear();
    const std::vector<Page> &kept() const { return pages; }

private:
    const Page *ending_at(int row) const;
    const Page *starting_at(int row) const;
    void keep(Page page);

    const Reader reader;
    std::vector<Page> pages;
    quint64 uses = 0;
};
