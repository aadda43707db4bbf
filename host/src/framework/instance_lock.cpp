#include "framework/instance_lock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

Q_LOGGING_CATEGORY(lcInstance, "zev.instance")

namespace zev::framework {
namespace {

constexpr char kShow[] = "show\n";
constexpr char kShown[] = "shown\n";

// A socket path must fit sockaddr_un (108 bytes); a deep profile folder gets a name in the
// runtime folder derived from it instead.
QString socket_path_for(const QString &folder) {
    const auto beside = folder + QStringLiteral("/instance.socket");
    if (QFile::encodeName(beside).size() < 100) {
        return beside;
    }
    const auto digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/zev-") +
           QString::fromLatin1(digest) + QStringLiteral(".socket");
}

} // namespace

InstanceLock::InstanceLock(const QString &profile_folder, std::chrono::milliseconds answer_within,
                           QObject *parent)
    : QObject(parent), socket_path_(socket_path_for(profile_folder)),
      lock_(profile_folder + QStringLiteral("/instance.lock")), server_(this), answer_within_(answer_within) {
    // Only a lock whose program is gone is stale by itself; a live one is asked first.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (auto *socket = server_.nextPendingConnection()) {
            answer(socket);
        }
    });
    // A program on its way out shows no window: later launches wait for its lock instead (a
    // restart after an update starts the new program before the old one has ended).
    if (auto *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { server_.close(); });
    }
}

InstanceLock::Claim InstanceLock::claim() {
    const QDeadlineTimer deadline(answer_within_);
    for (;;) {
        if (lock_.tryLock(0)) {
            listen();
            return Claim::acquired;
        }
        if (lock_.error() != QLockFile::LockFailedError) {
            qCWarning(lcInstance) << "no instance lock in the profile folder; running without one";
            return Claim::acquired;
        }
        if (ask_running_one_to_show(std::chrono::milliseconds(deadline.remainingTime()))) {
            return Claim::handed_over;
        }
        if (deadline.hasExpired()) {
            break;
        }
        QThread::msleep(50);
    }
    // The holder lives but does not answer: take its lock over. Its own file may still carry its
    // lock, so it is removed rather than unlocked.
    qCWarning(lcInstance) << "the running program does not answer; taking its profile over";
    QFile::remove(lock_.fileName());
    if (!lock_.tryLock(0)) {
        qCWarning(lcInstance) << "the instance lock could not be taken over; running without one";
        return Claim::acquired;
    }
    listen();
    return Claim::acquired;
}

bool InstanceLock::ask_running_one_to_show(std::chrono::milliseconds within) const {
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    const QDeadlineTimer deadline(within);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    socket.write(kShow);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    return socket.readLine() == kShown;
}

void InstanceLock::listen() {
    QLocalServer::removeServer(socket_path_); // a socket file left by a program that died
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socket_path_)) {
        qCWarning(lcInstance) << "later launches cannot reach this program:" << server_.errorString();
    }
}

void InstanceLock::answer(QLocalSocket *socket) {
    socket->setParent(this);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > 64) {
                socket->abort(); // not one of ours
            }
            return;
        }
        if (socket->readLine() == kShow) {
            emit show_requested();
            socket->write(kShown);
            socket->flush();
        }
        socket->disconnectFromServer();
    });
}

} // namespace zev::framework
