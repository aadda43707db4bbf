#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <optional>

namespace zev::lib {

// Reads a JSON integer from 0 to 4,294,967,295. Absent keys, null, strings, negative numbers,
// fractions and anything above the range give nothing.
[[nodiscard]] std::optional<quint32> read_u32(const QJsonObject &args, QStringView key);

// Reads a JSON string; any other type, or an absent key, gives nothing.
[[nodiscard]] std::optional<QString> read_string(const QJsonObject &args, QStringView key);

} // namespace zev::lib
