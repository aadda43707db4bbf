// libFuzzer target: a call's command, arguments and page URL through the permission check and the
// argument checks, then URL and path text through the scope matching. Must never crash, and a
// refused page origin must never let a service command through.
#include "context/permission_list.h"
#include "framework/bridge/permission_check.h"
#include "framework/local_origin.h"
#include "framework/services/scope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

using namespace zev::framework;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const auto list = zev::context::build_permission_list();
    static const auto folders = services::ScopeFolders{.download = QStringLiteral("/home/u/Downloads"),
                                                       .document = QStringLiteral("/home/u/Documents"),
                                                       .desktop = QStringLiteral("/home/u/Desktop"),
                                                       .home = QStringLiteral("/home/u")};
    // Input: command \n page URL \n JSON arguments (or any text for the scope matchers).
    const auto text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto parts = text.split(u'\n');
    const auto command = parts.value(0);
    const auto page = QUrl(parts.value(1));
    const auto args = QJsonDocument::fromJson(parts.value(2).toUtf8()).object();

    const CallOrigin origin{QStringLiteral("main"), page};
    const auto refusal = check_call(list, origin, command, args);
    if (!refusal && command.startsWith(QStringLiteral("plugin:")) && !is_local_origin(page)) {
        std::abort(); // a service command from a foreign page got through
    }

    const auto *storage = list.command_scope(1);
    (void)services::url_in_scope(parts.value(0), {storage});
    (void)services::url_in_scope(parts.value(1), {list.service_scope(QStringLiteral("opener"))});
    // Path resolution touches the file system; keep it to the pure part for odd inputs.
    const auto path = parts.value(2);
    if (!path.contains(QStringLiteral("/proc")) && !path.contains(QStringLiteral("/sys"))) {
        (void)services::path_in_scope(path, *list.service_scope(QStringLiteral("fs")), folders);
    }
    return 0;
}
