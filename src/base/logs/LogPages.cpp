/*
 * Serves table rows from a few cached pages and reads a missing page through the reader. On a
 * miss, it reads on from the edge of a kept page next to the row, downward from one ending just
 * above or upward from one starting just below, and otherwise reads the aligned page. Each hit or
 * read stamps its page from a rising counter, and keep() drops the page with the lowest stamp.
 */
#include "logs/LogPages.h"

#include <algorithm>

LogPages::LogPages(Reader reader)
    : reader(std::move(reader))
{ }

const Log::DayEntry *LogPages::at(int row, int rows)
{
    if (row < 0 || row >= rows)
        return nullptr;
    for (Page &page : pages) {
        if (row >= page.start && row < page.start + page.rows.size()) {
            page.used = ++uses;
            return &page.rows.at(row - page.start);
        }
    }
    Page page;
    int count = 0;
    if (const Page *above = ending_at(row)) {
        page.start = row;
        // With 1000 rows, row 900 and a kept page ending at 900: count is min(256, 100) = 100, so
        // rows 900..999 are read.
        count = std::min(page_rows, rows - row);
        page.rows = reader(page.start, count, &above->rows.last().entry, nullptr);
    } else if (const Page *below = starting_at(row + 1)) {
        // For row 512 below a page starting at 513: count is min(256, 513) = 256 and start is 257,
        // so rows 257..512 are read.
        count = std::min(page_rows, row + 1);
        page.start = row + 1 - count;
        page.rows = reader(page.start, count, nullptr, &below->rows.first().entry);
    } else {
        // Row 700 gives start 512, rows 512..767.
        page.start = row - row % page_rows;
        count = std::min(page_rows, rows - page.start);
        page.rows = reader(page.start, count, nullptr, nullptr);
    }
    // A short read is not kept, so the next call reads that page again.
    if (page.rows.size() != count)
        return nullptr;
    page.used = ++uses;
    keep(std::move(page));
    const Page &kept = pages.back();
    return &kept.rows.at(row - kept.start);
}

void LogPages::shift(int rows)
{
    for (Page &page : pages)
        page.start += rows;
}

void LogPages::clear()
{
    pages.clear();
}

const LogPages::Page *LogPages::ending_at(int row) const
{
    for (const Page &page : pages) {
        if (!page.rows.isEmpty() && page.start + page.rows.size() == row)
            return &page;
    }
    return nullptr;
}

const LogPages::Page *LogPages::starting_at(int row) const
{
    for (const Page &page : pages) {
        if (!page.rows.isEmpty() && page.start == row)
            return &page;
    }
    return nullptr;
}

void LogPages::keep(Page page)
{
    if (pages.size() >= size_t(kept_pages)) {
        const auto oldest =
            std::min_element(pages.begin(), pages.end(), [](const Page &a, const Page &b) { return a.used < b.used; });
        pages.erase(oldest);
    }
    pages.push_back(std::move(page));
}
