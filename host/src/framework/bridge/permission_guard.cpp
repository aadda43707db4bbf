/*
 * Puts check_call behind the CallGuard interface, bound to the permission list of the application
 * context. The caller of create_call_guard owns the guard, but the guard only borrows the list, so
 * the context has to live at least as long as the guard does.
 */
#include "context/app_context.h"
#include "framework/bridge/call_guard.h"
#include "framework/bridge/permission_check.h"

namespace zev::framework {
namespace {

class PermissionGuard final : public CallGuard {
  public:
    explicit PermissionGuard(const context::PermissionList &list) : list_(list) {}

    [[nodiscard]] std::optional<QString> check(const CallOrigin &origin, const QString &command,
                                               const QJsonObject &args) const override {
        return check_call(list_, origin, command, args);
    }

  private:
    const context::PermissionList &list_; // part of the context, which outlives the bridge
};

} // namespace

std::unique_ptr<CallGuard> create_call_guard(const context::AppContext &context) {
    return std::make_unique<PermissionGuard>(context.permission_list);
}

} // namespace zev::framework
