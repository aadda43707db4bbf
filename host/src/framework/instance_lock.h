#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>

namespace zev::framework {

// One running program per web profile. Chromium keeps the profile's databases locked, so a second
// program on the same profile would start signed out with a broken store. The profile's folder
// holds a lock, and the program that holds it listens on a local socket beside it: a second launch
// asks the first to show its main window and exits; a first that does not answer in time is taken
// for dead (hung, or killed before it could clean up) and its lock is taken over.
class InstanceLock final : public QObject {
    Q_OBJECT
  public:
    enum class Claim {
        acquired,    // this program is the one; it runs
        handed_over, // another one showed its window; this one exits
    };

    static constexpr std::chrono::milliseconds kAnswerWithin{3000};

    explicit InstanceLock(const QString &profile_folder,
                          std::chrono::milliseconds answer_within = kAnswerWithin, QObject *parent = nullptr);

    // Blocks until the lock is ours or another program took the launch over; at most about
    // `answer_within`. When the lock cannot be made at all (no such folder), the program runs
    // without it and start-up reports what is wrong with the folder.
    [[nodiscard]] Claim claim();

  signals:
    // A later launch asked for the main window.
    void show_requested();

  private:
    [[nodiscard]] bool ask_running_one_to_show(std::chrono::milliseconds within) const;
    void listen();
    void answer(class QLocalSocket *socket);

    QString socket_path_;
    QLockFile lock_;
    QLocalServer server_;
    std::chrono::milliseconds answer_within_;
};

} // namespace zev::framework
