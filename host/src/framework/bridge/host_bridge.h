#pragma once

#include "framework/bridge/call_guard.h"
#include "framework/command_dispatcher.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWebEnginePage;

namespace zev::framework {

class App;

// Routes one bridge call: the host's own dispatcher first, then the guard and the service named
// in "plugin:<service>|<command>"; anything else is an unknown command. `reply` is called exactly once.
void route_call(App &app, const CallOrigin &origin, const CommandDispatcher &dispatcher,
                const CallGuard &guard, const QString &command, const QJsonValue &args,
                const Service::Reply &reply);

// The object the page's bridge script talks to over Qt WebChannel.
class HostBridge final : public QObject {
    Q_OBJECT

  public:
    HostBridge(App &app, QWebEnginePage &page, QString window_label, const CommandDispatcher &dispatcher,
               const CallGuard &guard, QObject *parent = nullptr);

    // Called by the page; the answer comes back through `settled` with the same id.
    Q_INVOKABLE void invoke(int id, const QString &command, const QJsonValue &args);

  signals:
    // Values travel as JSON text ("[value]"): Qt WebChannel turns a scalar QJsonValue into
    // an empty array on the way to the page. `error` is the plain text of a failure.
    void settled(int id, bool ok, const QString &value_json, const QString &error);
    void event_fired(const QString &event, const QString &payload_json);

  private:
    App &app_;
    QPointer<QWebEnginePage> page_;
    QString window_label_;
    const CommandDispatcher &dispatcher_;
    const CallGuard &guard_;
    quint64 document_ = 0; // answers meant for an earlier document are dropped
};

// The script that defines window.__ZEV_HOST__ in local-origin pages (qwebchannel.js included).
[[nodiscard]] QString bridge_script();

// fetch() of the page's own assets: the web view refuses fetch on custom schemes (XHR works), so
// local-origin requests go through XHR; every other request is the browser's own fetch.
[[nodiscard]] QString local_fetch_script();

// "[value]" as compact JSON, the form values cross the channel in.
[[nodiscard]] QString wrap_json(const QJsonValue &value);

} // namespace zev::framework
