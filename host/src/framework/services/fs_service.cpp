/*
 * Reads, writes and probes files for the page behind two checks. The path must first resolve
 * inside the "fs" scope, and the resolved path must then hold a grant from the dialog service. The
 * platform layer is called after both have passed, always with the resolved path, while error
 * messages quote the path as the page gave it.
 */
#include "framework/services/fs_service.h"

#include "framework/app.h"
#include "framework/services/dialog_service.h"
#include "framework/services/scope.h"
#include "framework/services/service_support.h"
#include "platform/file_access.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFs, "zev.fs")

namespace zev::framework::services {

FsService::FsService() : Service(QStringLiteral("fs")) {}

void FsService::handle(App &app, const CallOrigin &, const QString &command, const QJsonObject &args,
                       Reply reply) {
    const bool is_write = command == u"write_file";
    const bool is_read = command == u"read_file" || command == u"read_text_file" || command == u"exists";
    if (!is_write && !is_read) {
        reply(not_supported(name(), command));
        return;
    }
    const auto path = args.value(QStringLiteral("path")).toString();
    const auto *rules = app.context().permission_list.service_scope(name());
    // Without rules for this service there is no resolved path, so the call is refused just like
    // one outside the folders.
    const auto resolved =
        rules ? path_in_scope(path, *rules, ScopeFolders::from_system()) : std::optional<QString>();
    if (!resolved) {
        qCWarning(lcFs) << command << "refused: outside the permitted folders";
        reply(failure(QStringLiteral("forbidden path: %1 is outside the permitted folders").arg(path)));
        return;
    }
    auto *grants = dialog_grants(app);
    if (is_write) {
        // The grant is taken before the write starts, and a missing dialog service refuses the
        // write as a missing grant does.
        if (grants == nullptr || !grants->take_write(*resolved)) {
            qCWarning(lcFs) << "write refused: the path was not chosen in a save dialog just now";
            reply(failure(QStringLiteral("forbidden path: %1 was not chosen in a save dialog").arg(path)));
            return;
        }
        if (auto error = platform::replace_file(*resolved, bytes_arg(args, QStringLiteral("data")))) {
            reply(failure(QStringLiteral("failed to write %1: %2").arg(path, *error)));
            return;
        }
        reply({});
        return;
    }
    // `exists` goes through this check too: without a grant the page gets an error, not a true or
    // false about the file.
    if (grants == nullptr || !grants->may_read(*resolved)) {
        reply(failure(QStringLiteral("forbidden path: %1 was not chosen in a dialog").arg(path)));
        return;
    }
    if (command == u"exists") {
        reply({.value = platform::file_exists(*resolved), .error = {}});
        return;
    }
    QByteArray data;
    if (auto error = platform::read_file(*resolved, data)) {
        reply(failure(QStringLiteral("failed to read %1: %2").arg(path, *error)));
        return;
    }
    if (command == u"read_text_file") {
        reply({.value = QString::fromUtf8(data), .error = {}});
    } else {
        // The bridge answers in JSON, which has no type for raw bytes, so they travel as Base64.
        reply({.value = QString::fromLatin1(data.toBase64()), .error = {}});
    }
}

} // namespace zev::framework::services
