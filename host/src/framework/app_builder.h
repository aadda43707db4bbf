#pragma once

#include "context/app_context.h"
#include "framework/command_dispatcher.h"
#include "framework/command_result.h"
#include "framework/service.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zev::framework {

class App;

// An error text ends start-up fatally.
using SetupHook = std::function<std::optional<QString>(App &)>;

struct RunOutcome {
    int exit_code = 0;
    QString error; // non-empty when the application could not be built or run
};

class AppBuilder {
  public:
    AppBuilder();
    ~AppBuilder();
    AppBuilder(const AppBuilder &) = delete;
    AppBuilder &operator=(const AppBuilder &) = delete;

    AppBuilder &register_service(std::unique_ptr<Service> service);
    AppBuilder &set_command_dispatcher(CommandDispatcher dispatcher);
    AppBuilder &set_setup_hook(SetupHook hook);

    // Must be called before the context is built: the local scheme has to be registered
    // before any Qt application object exists.
    static void register_local_scheme();

    // Builds the application, creates the configured windows, calls the set-up hook once and runs
    // the event loop until exit. Consumes the builder.
    [[nodiscard]] RunOutcome run(context::AppContext context);

    [[nodiscard]] const std::vector<std::unique_ptr<Service>> &services() const { return services_; }

  private:
    std::vector<std::unique_ptr<Service>> services_;
    CommandDispatcher dispatcher_;
    SetupHook setup_hook_;
};

} // namespace zev::framework
