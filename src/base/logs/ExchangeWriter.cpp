#include "logs/ExchangeWriter.h"

namespace ExchangeWriter {

namespace {

// "{open}a, b, c{close}": elements of an array and members of an object alike.
QByteArray joined(char open, const QVector<QByteArray> &parts, char close)
{
    QByteArray out(1, open);
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += parts.at(i);
    }
    out += close;
    return out;
}

QByteArray member(const char *name, const QByteArray &value)
{
    return '"' + QByteArray(name) + "\": " + value;
}

// The stored date-time in its text form; a value that is not a date-time (or a local time that
// does not exist here) is written as stored.
QString timestamp_text(const Log &entry)
{
    const auto parsed = entry.timestamp();
    if (parsed && parsed->seconds.isValid())
        return parsed->text();
    return entry.timestamp_text;
}

}  // namespace

QByteArray string(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const QChar c : text) {
        const ushort unit = c.unicode();
        switch (unit) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // UTF-16 code units: a character beyond U+FFFF already is its surrogate pair.
            // Two appends: one of a joined text would reserve the exact size each time, copying
            // the whole output for every escaped character.
            if (unit < 0x20 || unit >= 0x7f) {
                out += "\\u";
                out += QByteArray::number(unit, 16).rightJustified(4, '0');
            } else {
                out += char(unit);
            }
        }
    }
    out += '"';
    return out;
}

QByteArray rules(const QVector<SortingRule> &rules)
{
    QVector<QByteArray> elements;
    elements.reserve(rules.size());
    for (const SortingRule &rule : rules)
        elements.append(joined(
            '{',
            {member("id", QByteArray::number(rule.id)), member("keyword", string(rule.keyword)),
             member("file_type", string(rule.file_type)), member("destination", string(rule.destination)),
             member("enabled", rule.enabled ? "true" : "false"), member("priority", QByteArray::number(rule.priority))},
            '}'));
    return joined('[', elements, ']');
}

QByteArray logs(const QVector<Log> &entries)
{
    QVector<QByteArray> elements;
    elements.reserve(entries.size());
    for (const Log &entry : entries)
        elements.append(
            joined('{',
                   {member("id", QByteArray::number(entry.id)), member("timestamp", string(timestamp_text(entry))),
                    member("title", string(entry.title)), member("message", string(entry.message)),
                    member("file_size", QByteArray::number(entry.file_size))},
                   '}'));
    return joined('[', elements, ']');
}

}  // namespace ExchangeWriter
