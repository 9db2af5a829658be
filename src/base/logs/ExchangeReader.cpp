#include "logs/ExchangeReader.h"

#include "sorting/Keyword.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ExchangeReader {

namespace {

// One element of the top-level array, numbered from 1 in messages.
class Element
{
public:
    Element(const QJsonObject &object, int number)
        : object(object)
        , number(number)
    { }

    QString string(const char *name) const
    {
        const QJsonValue value = member(name);
        if (!value.isString())
            fail(name, QStringLiteral("must be a string"));
        return value.toString();
    }

    // A keyword that no search could keep to its budget is refused; one that does not compile is
    // taken as it is, and the sorting reports it for every file.
    QString keyword(const char *name) const
    {
        const QString text = string(name);
        if (text != QLatin1String("*")) {
            const Keyword compiled(text);
            if (compiled.fault() == Keyword::Fault::TooCostly)
                fail(name, QStringLiteral("is too costly to search in every file name: %1").arg(compiled.error()));
        }
        return text;
    }

    bool boolean(const char *name) const
    {
        const QJsonValue value = member(name);
        if (!value.isBool())
            fail(name, QStringLiteral("must be true or false"));
        return value.toBool();
    }

    int whole_number(const char *name) const
    {
        const QJsonValue value = member(name);
        const double number = value.toDouble();
        if (!value.isDouble() || std::floor(number) != number)
            fail(name, QStringLiteral("must be a whole number"));
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            fail(name,
                 QStringLiteral("must be a whole number from %1 to %2")
                     .arg(std::numeric_limits<int>::min())
                     .arg(std::numeric_limits<int>::max()));
        return int(number);
    }

    DateTime date_time(const char *name) const
    {
        const QString text = string(name);
        // Date and time are both required; the fraction that exports write is optional.
        const auto parsed = DateTime::parse(text);
        if (text.size() < 19 || !parsed)
            fail(name, QStringLiteral("must be a date and time such as 2024-03-04 10:15:30"));
        // A time skipped when the clocks went forward names no moment on this computer.
        if (!parsed->seconds.isValid())
            fail(name, QStringLiteral("is a local time that does not exist here (a clock change skips it)"));
        return *parsed;
    }

private:
    QJsonValue member(const char *name) const
    {
        const auto found = object.constFind(QLatin1String(name));
        if (found == object.constEnd())
            fail(name, QStringLiteral("is missing"));
        return found.value();
    }

    [[noreturn]] void fail(const char *name, const QString &problem) const
    {
        throw FormatError(
            QStringLiteral("Element %1: member \"%2\" %3.").arg(number).arg(QLatin1String(name), problem));
    }

    QJsonObject object;
    int number;
};

// The first refusal of an element, kept while the rest of the file is read: a fault of the JSON
// text anywhere comes first, then the first element that is not an object, then the first
// element with a bad member.
template <typename Record>
class Elements
{
public:
    Elements(Record (*convert)(const Element &), const std::function<void(const Record &)> &take)
        : convert(convert)
        , take(take)
    { }

    void add(const QJsonValue &value)
    {
        ++number;
        if (!not_object.isEmpty())
            return;
        if (!value.isObject()) {
            not_object = QStringLiteral("Element %1 is not an object.").arg(number);
            return;
        }
        if (!bad_member.isEmpty())
            return;
        Record record;
        try {
            record = convert(Element(value.toObject(), number));
        } catch (const FormatError &error) {
            bad_member = error.text();
            return;
        }
        take(record);
    }

    void finish() const
    {
        if (!not_object.isEmpty())
            throw FormatError(not_object);
        if (!bad_member.isEmpty())
            throw FormatError(bad_member);
    }

private:
    Record (*const convert)(const Element &);
    const std::function<void(const Record &)> &take;
    int number = 0;
    QString not_object;
    QString bad_member;
};

// Finds, while the file comes in, where an element of the top-level array ends (outside strings,
// back at nesting depth 1), and parses the bytes up to such a point once a piece's worth has
// gathered. Each batch is parsed as the file's own bytes behind a prefix that puts the parser in
// the state it has at the batch's start ("[{}" stands for the elements before), so a fault in it
// is found with the whole-file parse's words and at its offset.
class ArrayBatches
{
public:
    ArrayBatches(QFile &file, qint64 piece_bytes, const std::function<void(const QJsonValue &)> &element)
        : file(file)
        , piece_bytes(int(std::clamp<qint64>(piece_bytes, 1, qint64(1) << 30)))
        , read_bytes(qMin(this->piece_bytes, int(default_piece_bytes)))
        , element(element)
    { }

    bool read(const Progress &progress)
    {
        qint64 bytes_read = 0;
        for (;;) {
            const int before = pending.size();
            pending.resize(before + read_bytes);
            const qint64 count = file.read(pending.data() + before, read_bytes);
            if (count < 0)
                throw ReadError(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
            pending.resize(before + int(count));
            bytes_read += count;
            if (count == 0 || (mode != Mode::Whole && scan())) {
                parse(pending.size(), true);
                return true;
            }
            if (progress && !progress(bytes_read))
                return false;
        }
    }

private:
    // Walks the bytes not yet looked at; returns true when the file can end here: something
    // follows the array's end, which the whole-file parse refuses at once.
    bool scan()
    {
        for (; scanned < pending.size(); ++scanned) {
            const char c = pending.at(scanned);
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (element_end > 0 && !space) {
                const int end = element_end;
                element_end = 0;
                parse(end, false);
            }
            if (mode == Mode::Whole)  // a batch ended where it seemed not to: no more batches
                return false;
            if (in_string) {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"') {
                    in_string = false;
                    if (depth == 1)
                        element_ended(scanned + 1);
                }
                continue;
            }
            if (mode == Mode::Start) {
                if (space || uchar(c) == 0xEF || uchar(c) == 0xBB || uchar(c) == 0xBF)
                    continue;
                if (c != '[') {
                    mode = Mode::Whole;  // not an array: the parse of the whole says what is wrong
                    return false;
                }
                mode = Mode::Array;
                depth = 1;
                continue;
            }
            if (depth == 0) {
                if (space)
                    continue;
                pending.truncate(scanned + 1);
                return true;
            }
            if (c == '"') {
                in_string = true;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (--depth == 1)
                    element_ended(scanned + 1);
            }
        }
        return false;
    }

    // A batch ends there once something other than blanks follows. Qt's parser looks past the
    // last byte of an element for whether the text goes on: a string that ends the text is
    // "unterminated", and an object that "]" closes is "unterminated" where only blanks follow
    // but lacks a "value separator" where something does, which the "]" closing a batch would be.
    void element_ended(int end)
    {
        if (end >= piece_bytes)
            element_end = end;
    }

    // Parses the first `end` bytes waiting; the last batch as it stands, any other closed by "]".
    void parse(int end, bool last)
    {
        QByteArray text = prefix;
        text.append(pending.constData(), end);
        if (!last)
            text.append(']');
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            // A fault in the closing "]" means the batch did not end where its bytes seemed to: the
            // rest of the file is parsed in one.
            if (!last && error.offset >= prefix.size() + end) {
                mode = Mode::Whole;
                return;
            }
            throw FormatError(QStringLiteral("The file is not valid JSON: %1 at offset %2.")
                                  .arg(error.errorString())
                                  .arg(pending_start + error.offset - prefix.size()));
        }
        if (!document.isArray())
            throw FormatError(QStringLiteral("The file does not hold a JSON array."));
        const QJsonArray array = document.array();
        for (int i = prefix.isEmpty() ? 0 : 1; i < array.size(); ++i)
            element(array.at(i));
        pending.remove(0, end);
        pending_start += end;
        scanned -= end;
        prefix = QByteArrayLiteral("[{}");
    }

    enum class Mode { Start, Array, Whole };

    QFile &file;
    const int piece_bytes;  // a batch is parsed at the first element end this far into it
    const int read_bytes;
    const std::function<void(const QJsonValue &)> &element;
    QByteArray pending;  // the bytes not yet parsed; the first lies at pending_start in the file
    qint64 pending_start = 0;
    QByteArray prefix;
    int scanned = 0;
    int element_end = 0;  // where a batch ends, once something other than blanks follows
    Mode mode = Mode::Start;
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
};

template <typename Record>
bool read(QFile &file, Record (*convert)(const Element &), const std::function<void(const Record &)> &take,
          const Progress &progress, qint64 piece_bytes)
{
    Elements<Record> elements(convert, take);
    const std::function<void(const QJsonValue &)> add = [&elements](const QJsonValue &value) { elements.add(value); };
    if (!ArrayBatches(file, piece_bytes, add).read(progress))
        return false;
    elements.finish();
    return true;
}

SortingRule rule_from(const Element &element)
{
    SortingRule rule;
    rule.keyword = element.keyword("keyword");
    rule.file_type = element.string("file_type");
    rule.destination = element.string("destination");
    rule.enabled = element.boolean("enabled");
    rule.priority = element.whole_number("priority");
    return rule;
}

Log entry_from(const Element &element)
{
    Log entry;
    entry.timestamp_text = element.date_time("timestamp").text();
    entry.title = element.string("title");
    entry.message = element.string("message");
    return entry;
}

}  // namespace

bool rules(QFile &file, const std::function<void(const SortingRule &)> &take, const Progress &progress,
           qint64 piece_bytes)
{
    return read(file, &rule_from, take, progress, piece_bytes);
}

bool logs(QFile &file, const std::function<void(const Log &)> &take, const Progress &progress, qint64 piece_bytes)
{
    return read(file, &entry_from, take, progress, piece_bytes);
}

}  // namespace ExchangeReader
