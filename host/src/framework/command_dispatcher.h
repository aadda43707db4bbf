#pragma once

#include "framework/service.h"

#include <QJsonObject>
#include <QString>
#include <functional>

namespace zev::framework {

class App;

// The host's own commands. Returns false when `command` is not one of them, so the bridge goes on
// to the services or rejects it as unknown; when it returns true, `reply` is called exactly once,
// now or later on the main thread.
using CommandDispatcher =
    std::function<bool(App &, const QString &command, const QJsonObject &args, const Service::Reply &reply)>;

} // namespace zev::framework
