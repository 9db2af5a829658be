/*
 * Converts JSON values to QVariants for binding into database statements.
 */
#include "suite/JsonValues.h"

#include <cmath>

namespace JsonValues {

QVariant to_variant(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Below 2^53 every whole double is exact, so 7.0 becomes qint64 7, while 2.5 or 1e20 stay
        // doubles.
        if (std::trunc(number) == number && std::abs(number) < 9007199254740992.0)  // 2^53
            return qint64(number);
        return number;
    }
    if (value.isNull() || value.isUndefined())
        return QVariant();
    return value.toVariant();
}

}  // namespace JsonValues
