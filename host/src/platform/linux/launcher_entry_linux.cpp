// The launcher-entry protocol: a broadcast signal Update(app_uri, properties) on the session bus.
// Docks and task bars (Dash to Dock, Plank, the KDE task manager and others) match app_uri against
// the desktop entries they show and draw "count" while "count-visible" is true.
#include "platform/launcher_entry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace zev::platform {
namespace {

const auto kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");

// Listeners match on the application URI, so any path will do; one per application keeps it apart
// from other senders of the process.
QString launcher_entry_path(const QString &desktop_entry) {
    // Object path elements allow only [A-Za-z0-9_].
    QString element;
    element.reserve(desktop_entry.size());
    for (const auto c : desktop_entry) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        element.append(allowed ? c : QChar(u'_'));
    }
    return QStringLiteral("/com/canonical/unity/launcherentry/") + (element.isEmpty() ? QStringLiteral("_") : element);
}

} // namespace

void set_launcher_count(const QString &desktop_entry, quint32 count) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    auto message = QDBusMessage::createSignal(launcher_entry_path(desktop_entry), kInterface, QStringLiteral("Update"));
    // The protocol's count is a signed 64-bit integer ("x"): every unsigned 32-bit count fits.
    const QVariantMap properties{
        {QStringLiteral("count"), QVariant::fromValue(static_cast<qint64>(count))},
        {QStringLiteral("count-visible"), count > 0},
    };
    message << QStringLiteral("application://%1.desktop").arg(desktop_entry) << properties;
    bus.send(message);
}

} // namespace zev::platform
