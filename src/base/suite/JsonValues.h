#pragma once

#include <QJsonValue>
#include <QVariant>

// JSON values as the databases take them.
namespace JsonValues {

// A whole number becomes an integer, so that a TEXT column stores 7 as "7" rather than "7.0";
// other numbers, texts, booleans and null as Qt reads them.
QVariant to_variant(const QJsonValue &value);

}  // namespace JsonValues
