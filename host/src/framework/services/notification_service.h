#pragma once

#include "framework/service.h"

namespace zev::framework::services {

// Sent to the page when the user clicks a notification of this service; the payload carries the
// notification's `title` and `body` as shown.
inline constexpr char kNotificationClickedEvent[] = "zev://notification-clicked";

// A text as this service shows it: control characters other than tab and line feed are taken out
// (a NUL ends the text early on the bus, the others draw nothing readable).
[[nodiscard]] QString notification_text(const QString &text);

// "notification": notifications through the desktop's notification service. Permission is granted
// when such a service answers. A click on a notification brings the main window back and reaches
// the page as kNotificationClickedEvent.
class NotificationService final : public Service {
    Q_OBJECT

  public:
    NotificationService();

    void handle(App &app, const CallOrigin &origin, const QString &command, const QJsonObject &args,
                Reply reply) override;
};

} // namespace zev::framework::services
