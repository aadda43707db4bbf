// Notification settings on Linux: every desktop ships its own settings program, so the one of the
// running desktop (XDG_CURRENT_DESKTOP) is tried first, then the others that may be installed.
#include "platform/notification_settings.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zev::platform {
namespace {

struct SettingsProgram {
    const char *desktop; // as XDG_CURRENT_DESKTOP names it, upper case
    const char *program;
    QStringList arguments;
};

const std::vector<SettingsProgram> &settings_programs() {
    static const std::vector<SettingsProgram> programs = {
        {"GNOME", "gnome-control-center", {QStringLiteral("notifications")}},
        {"KDE", "systemsettings", {QStringLiteral("kcm_notifications")}},
        {"KDE", "systemsettings5", {QStringLiteral("kcm_notifications")}},
        {"XFCE", "xfce4-notifyd-config", {}},
        {"X-CINNAMON", "cinnamon-settings", {QStringLiteral("notifications")}},
        {"MATE", "mate-notification-properties", {}},
        {"LXQT", "lxqt-config-notificationd", {}},
        {"BUDGIE", "budgie-control-center", {QStringLiteral("notifications")}},
    };
    return programs;
}

QString os_error(int code) {
    return QStringLiteral("%1 (os error %2)").arg(QString::fromLocal8Bit(std::strerror(code))).arg(code);
}

void write_errno_and_exit(int fd, int code) {
    // Only async-signal-safe calls between fork and exec.
    [[maybe_unused]] const auto written = ::write(fd, &code, sizeof code);
    ::_exit(127);
}

} // namespace

std::optional<QString> start_detached(const QString &program, const QStringList &arguments) {
    const auto path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        return QStringLiteral("program not found");
    }

    // Everything the child needs is prepared before fork: a multi-threaded parent may not allocate
    // in the child.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(path));
    for (const auto &argument : arguments) {
        storage.push_back(argument.toLocal8Bit());
    }
    std::vector<char *> argv;
    for (auto &item : storage) {
        argv.push_back(item.data());
    }
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return os_error(errno);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int code = errno;
        ::close(report[0]);
        ::close(report[1]);
        return os_error(code);
    }
    if (child == 0) {
        // The intermediate child exits at once, so the program is re-parented and never becomes
        // a zombie of the host.
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            write_errno_and_exit(report[1], errno);
        }
        if (grandchild > 0) {
            ::_exit(0);
        }
        ::setsid();
        ::execv(argv[0], argv.data());
        write_errno_and_exit(report[1], errno);
    }

    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes on a successful exec (close-on-exec) or carries the exec's errno.
    int code = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof code)) {
        return os_error(code);
    }
    return std::nullopt;
}

std::optional<QString> open_notification_settings() {
    const auto desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(u':', Qt::SkipEmptyParts);
    std::vector<const SettingsProgram *> order;
    for (const auto &desktop : desktops) {
        for (const auto &candidate : settings_programs()) {
            if (desktop == QLatin1String(candidate.desktop)) {
                order.push_back(&candidate);
            }
        }
    }
    for (const auto &candidate : settings_programs()) {
        if (std::find(order.begin(), order.end(), &candidate) == order.end()) {
            order.push_back(&candidate);
        }
    }
    for (const auto *candidate : order) {
        const auto program = QString::fromLatin1(candidate->program);
        if (!QStandardPaths::findExecutable(program).isEmpty()) {
            return start_detached(program, candidate->arguments);
        }
    }
    return QStringLiteral("program not found");
}

} // namespace zev::platform
