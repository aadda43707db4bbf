#include "framework/instance_lock.h"

#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using zev::framework::InstanceLock;
using namespace std::chrono_literals;

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    QTemporaryDir folder_;
};

TEST_F(InstanceLockTest, TheFirstLaunchTakesTheLock) {
    InstanceLock first(folder_.path());
    EXPECT_EQ(first.claim(), InstanceLock::Claim::acquired);
    EXPECT_TRUE(QFile::exists(folder_.path() + "/instance.lock"));
}

TEST_F(InstanceLockTest, ASecondLaunchHandsOverToTheRunningOne) {
    // The running program answers from its own event loop, here on a thread of its own.
    QThread running;
    auto *first = new InstanceLock(folder_.path());
    ASSERT_EQ(first->claim(), InstanceLock::Claim::acquired);
    QSignalSpy shown(first, &InstanceLock::show_requested);
    first->moveToThread(&running);
    QObject::connect(&running, &QThread::finished, first, &QObject::deleteLater);
    running.start();

    InstanceLock second(folder_.path());
    EXPECT_EQ(second.claim(), InstanceLock::Claim::handed_over);
    EXPECT_EQ(shown.count(), 1);

    running.quit();
    running.wait();
}

TEST_F(InstanceLockTest, TheLockOfAProgramThatDoesNotAnswerIsTakenOver) {
    // Held by a live program (this one) that never answers: no socket, no event loop.
    QLockFile hung(folder_.path() + "/instance.lock");
    ASSERT_TRUE(hung.tryLock(0));
    InstanceLock next(folder_.path(), 200ms);
    EXPECT_EQ(next.claim(), InstanceLock::Claim::acquired);
}

TEST_F(InstanceLockTest, TheLockOfAProgramThatIsGoneIsTakenAtOnce) {
    {
        QFile stale(folder_.path() + "/instance.lock");
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("999999999\nzev-desktop\n\n"); // a process id no process has
    }
    InstanceLock next(folder_.path(), 10s);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(next.claim(), InstanceLock::Claim::acquired);
    // Not a time goal: a claim that waited for an answer would take the whole ten seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(InstanceLockTest, WithoutAUsableFolderTheProgramRunsWithoutALock) {
    InstanceLock lock(folder_.path() + "/missing/deeper");
    EXPECT_EQ(lock.claim(), InstanceLock::Claim::acquired);
}
