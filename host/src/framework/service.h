#pragma once

#include "framework/call_origin.h"
#include "framework/command_result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>

namespace zev::framework {

class App;

// A service the page reaches as "plugin:<name>|<command>". Services are created before the
// Qt application exists, so constructors must not touch GUI objects; `attach` runs later.
class Service : public QObject {
    Q_OBJECT

  public:
    using Reply = std::function<void(CommandResult)>;

    explicit Service(QString name, QObject *parent = nullptr);
    ~Service() override;

    [[nodiscard]] const QString &name() const { return name_; }

    // A script injected into every page at document creation, in registration order; empty for none.
    [[nodiscard]] virtual QString startup_script() const;

    // Called once on the main thread after the window "main" exists and before the set-up hook.
    virtual void attach(App &app);

    // Answers one call on the main thread. `reply` must be called exactly once, now or later
    // (later from the main thread too); the page's promise settles with it. The call has
    // already passed the bridge's guard when it arrives here.
    virtual void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                        Reply reply) = 0;

  signals:
    // Delivered to the page's listeners of `event` (window.__ZEV_HOST__.listen).
    void event_emitted(const QString &event, const QJsonValue &payload);

  private:
    QString name_;
};

} // namespace zev::framework
