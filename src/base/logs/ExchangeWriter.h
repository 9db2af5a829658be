#pragma once

#include "store/Log.h"
#include "store/SortingRule.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The rule and log exchange files as other readers expect them, byte for byte: one JSON array
// on one line, ", " and ": " as separators, members in a fixed order, pure ASCII (everything
// else as \u escapes), no line end.
namespace ExchangeWriter {

QByteArray rules(const QVector<SortingRule> &rules);
QByteArray logs(const QVector<Log> &entries);

// A JSON string literal in ASCII: quotation mark, backslash and control characters escaped,
// every other character outside printable ASCII (DEL included) as \u with four lower-case hex
// digits
// (a character beyond U+FFFF as its surrogate pair).
QByteArray string(const QString &text);

}  // namespace ExchangeWriter
