#pragma once

#include "framework/call_origin.h"

#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace zev::context {
struct AppContext;
}

namespace zev::framework {

// Consulted by the bridge before every call that the host's own dispatcher did not take
// (service commands and unknown names). Runs on the main thread.
class CallGuard {
  public:
    virtual ~CallGuard() = default;

    // nullopt lets the call through; a text refuses it and is what the page's promise rejects with.
    [[nodiscard]] virtual std::optional<QString> check(const CallOrigin &origin, const QString &command,
                                                       const QJsonObject &args) const = 0;
};

// The guard built from the context's permission list (defined beside the permission check).
[[nodiscard]] std::unique_ptr<CallGuard> create_call_guard(const context::AppContext &context);

} // namespace zev::framework
