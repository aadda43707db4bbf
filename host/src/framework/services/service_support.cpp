/*
 * Small helpers that the services share for building error results and for reading arguments out
 * of the page's JSON.
 */
#include "framework/services/service_support.h"

namespace zev::framework::services {

CommandResult not_supported(const QString &service, const QString &command) {
    return failure(QStringLiteral("plugin:%1|%2 is not supported by this host").arg(service, command));
}

QByteArray bytes_arg(const QJsonObject &args, const QString &key) {
    return QByteArray::fromBase64(args.value(key).toString().toLatin1());
}

quint64 id_arg(const QJsonObject &args, const QString &key) {
    // JSON numbers are read as doubles, so ids are exact up to 2^53. A missing key gives 0, while
    // the resource table counts from 1.
    return static_cast<quint64>(args.value(key).toDouble());
}

std::optional<QString> optional_text_arg(const QJsonObject &args, const QString &key) {
    const auto value = args.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace zev::framework::services
