#pragma once

#include "context/app_context.h"
#include "framework/app.h"
#include "framework/service.h"
#include "platform/desktop_notifier.h"

#include <QJsonObject>
#include <QList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// A notifier that keeps the toasts it was given; a test answers and clicks them.
class RecordingNotifier final : public zev::platform::DesktopNotifier {
  public:
    struct Toast {
        QString title;
        QString body;
        Shown shown;
        Activated activated;
    };

    void show_toast(const QString &title, const QString &body, Shown shown, Activated activated) override {
        toasts.push_back({title, body, std::move(shown), std::move(activated)});
    }
    void check_available(std::function<void(bool)> done) override { done(available); }

    bool available = true;
    std::vector<Toast> toasts;
};

// An App without a window: holds a context, the services under test, and records exits and events.
class FakeApp final : public zev::framework::App {
  public:
    FakeApp() { context_.permission_list = zev::context::build_permission_list(); }

    zev::context::AppContext &mutable_context() { return context_; }

    template <typename T> T &add(std::unique_ptr<T> service) {
        auto &ref = *service;
        connect(service.get(), &zev::framework::Service::event_emitted, this, &FakeApp::emit_event);
        services_[service->name()] = std::move(service);
        return ref;
    }

    zev::framework::AppWindow &main_window() override {
        ADD_FAILURE() << "the service under test asked for the main window";
        std::abort();
    }
    const zev::context::AppContext &context() const override { return context_; }
    zev::platform::DesktopNotifier &desktop_notifier() override { return notifier; }
    void exit(int code) override { exit_code = code; }
    void emit_event(const QString &event, const QJsonValue &payload) override {
        events.append({event, payload});
    }
    zev::framework::Service *service(const QString &name) const override {
        const auto it = services_.find(name);
        return it == services_.end() ? nullptr : it->second.get();
    }

    RecordingNotifier notifier;
    std::optional<int> exit_code;
    QList<std::pair<QString, QJsonValue>> events;

  private:
    zev::context::AppContext context_;
    std::map<QString, std::unique_ptr<zev::framework::Service>> services_;
};

// Calls a service command as the main page would (after the guard) and waits for its answer.
// The wait only turns a hang into a failure: 25 MiB over TLS on a loaded two-core machine
// took longer than 20 s, so it is generous.
zev::framework::CommandResult call(FakeApp &app, const QString &service, const QString &command,
                                   const QJsonObject &args = {}, int timeout_ms = 120000);
