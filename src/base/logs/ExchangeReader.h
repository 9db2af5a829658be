#pragma once

#include "core/Error.h"
#include "store/Log.h"
#include "store/SortingRule.h"

#include <QtGlobal>
#include <functional>

class QFile;

// Reads a rule or log exchange file (UTF-8 JSON) from an open file, a piece at a time: the
// top-level array is parsed a batch of elements at a time, so memory stays the size of a piece
// (and of the largest element) whatever the size of the file. Every fault is reported with the
// text and byte offset that a parse of the whole file gives, and the first fault of the file is
// the one reported, wherever it lies. A file whose top level is not an array, or whose elements
// can't be told apart, is parsed whole: it can only be refused.
namespace ExchangeReader {

// What is wrong with the file and where, in words for the user.
class FormatError : public Error
{
public:
    using Error::Error;
};

// The file could not be read: "Cannot read {path}: {reason}".
class ReadError : public Error
{
public:
    using Error::Error;
};

// Told the bytes read so far after each piece; returns false to stop the reading.
using Progress = std::function<bool(qint64 bytes_read)>;

// A batch is parsed once this much of the file has gathered since the last, at the next end of
// an element; the file is read in pieces of this size, at most 1 MiB.
constexpr qint64 default_piece_bytes = 1 << 20;

// Hands each rule (id 0) to `take`, in order, as long as no element before it was refused, and
// reads on to the end; a caller that stores what it takes must undo that when this throws.
// Returns false when `progress` stopped it. Throws FormatError, ReadError and whatever `take`
// throws.
bool rules(QFile &file, const std::function<void(const SortingRule &)> &take, const Progress &progress = {},
           qint64 piece_bytes = default_piece_bytes);

// The same for log entries (id 0, file size 0); the timestamp text is the date-time's text form.
// Accepts "YYYY-MM-DD HH:MM:SS" with an optional fraction of 1 to 6 digits.
bool logs(QFile &file, const std::function<void(const Log &)> &take, const Progress &progress = {},
          qint64 piece_bytes = default_piece_bytes);

}  // namespace ExchangeReader
