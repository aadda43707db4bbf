#include "lib/command_args.h"

#include <QJsonValue>
#include <cmath>
#include <limits>

namespace zev::lib {

std::optional<quint32> read_u32(const QJsonObject &args, QStringView key) {
    const auto value = args.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // A page's numbers arrive as doubles; JavaScript cannot tell 7 from 7.0, so only the
    // mathematical value counts. NaN and infinities fail the range test.
    const double number = value.toDouble();
    if (!(number >= 0.0 && number <= static_cast<double>(std::numeric_limits<quint32>::max())) ||
        std::trunc(number) != number) {
        return std::nullopt;
    }
    return static_cast<quint32>(number);
}

std::optional<QString> read_string(const QJsonObject &args, QStringView key) {
    const auto value = args.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace zev::lib
