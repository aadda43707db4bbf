#pragma once

#include "platform/xml_document.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zev::platform {

// The desktop's toast runtime, shaped like the one the host was made for: a document is loaded,
// a toast is created from it, handlers are added to its activation event, and a notifier created
// for the application's identifier shows it. Each OS has one source file behind this header.

class ToastNotification {
  public:
    // Called for a click on the toast. It may run on any thread, so handlers only hand work on.
    using ActivatedHandler = std::function<void()>;

    // Takes the two texts of a "ToastGeneric" binding; fails when the document is no such toast.
    [[nodiscard]] static std::shared_ptr<ToastNotification> create(const XmlDocument &document,
                                                                   QString *error);

    ToastNotification(QString title, QString body) : title_(std::move(title)), body_(std::move(body)) {}

    [[nodiscard]] const QString &title() const { return title_; }
    [[nodiscard]] const QString &body() const { return body_; }

    // Handlers are never removed; they live as long as the toast does.
    void add_activated(ActivatedHandler handler);
    void activate() const;

  private:
    QString title_;
    QString body_;
    mutable std::mutex mutex_;
    std::vector<ActivatedHandler> activated_;
};

class ToastNotifier {
  public:
    virtual ~ToastNotifier() = default;

    // Hands the toast to the desktop without waiting for it; empty on success, else the failure's
    // text. The toast is kept alive for activation until the desktop closes it.
    [[nodiscard]] virtual std::optional<QString> show(std::shared_ptr<ToastNotification> toast) = 0;
};

// A notifier whose toasts carry the given application identifier; null with an error text when
// the runtime cannot serve that identifier.
[[nodiscard]] std::unique_ptr<ToastNotifier> create_toast_notifier_with_id(const QString &app_id,
                                                                           QString *error);

} // namespace zev::platform
