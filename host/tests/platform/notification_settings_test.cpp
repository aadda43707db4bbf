/*
 * Runs open_notification_settings() and start_detached() against a temporary folder that replaces
 * PATH, where small shell scripts play the installed programs. A script leaves a file behind when
 * it runs, and the test polls for that file, because the calls return without waiting for the
 * program. The environment is process-wide, so the fixture saves it before each test and puts it
 * back afterwards.
 */
#include "platform/notification_settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace zev::platform {
namespace {

// A scratch folder that stands in for the search path, with programs written as shell scripts.
class SearchPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        saved_path_ = qgetenv("PATH");
        saved_desktop_ = qgetenv("XDG_CURRENT_DESKTOP");
        // The folder becomes the whole search path, so programs installed on the host can't be
        // picked. The scripts therefore name /bin/mv and /usr/bin/touch by full path.
        qputenv("PATH", QFile::encodeName(dir_.path()));
    }
    void TearDown() override {
        qputenv("PATH", saved_path_);
        qputenv("XDG_CURRENT_DESKTOP", saved_desktop_);
    }

    void write_program(const QString &name, const QByteArray &script) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        // Must be closed before a test starts the script: Linux refuses to execute a file that is
        // open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A program that records its arguments in <name>.args.
    void write_recording_program(const QString &name) {
        // The arguments go to a temporary name and are then renamed, so wait_for_args() can't see
        // a half-written file. Each argument ends in a line break; with no arguments printf still
        // prints one, which gives "\n".
        write_program(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(dir_.filePath(name)) +
                                ".args.tmp\" && /bin/mv \"" + QFile::encodeName(dir_.filePath(name)) +
                                ".args.tmp\" \"" + QFile::encodeName(dir_.filePath(name)) + ".args\"\n");
    }

    // Polls up to ten seconds for the record. The text "<not started>" matches no expected
    // argument list, so a program that never ran shows up plainly in the failure.
    [[nodiscard]] QString wait_for_args(const QString &name) const {
        const QDeadlineTimer deadline(10'000);
        QFile file(dir_.filePath(name + QStringLiteral(".args")));
        while (!file.exists() && !deadline.hasExpired()) {
            QThread::msleep(10);
        }
        if (!file.open(QIODevice::ReadOnly)) {
            return QStringLiteral("<not started>");
        }
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir dir_;
    QByteArray saved_path_;
    QByteArray saved_desktop_;
};

TEST_F(SearchPathTest, NoSettingsProgramIsProgramNotFound) {
    EXPECT_EQ(open_notification_settings(), QStringLiteral("program not found"));
    EXPECT_EQ(start_detached(QStringLiteral("no-such-program"), {}), QStringLiteral("program not found"));
}

// Both programs are present throughout, so the choice can come only from the desktop variable. In
// "ubuntu:XFCE" the match is the second entry of a colon-separated list.
TEST_F(SearchPathTest, PrefersTheRunningDesktopsProgram) {
    write_recording_program(QStringLiteral("gnome-control-center"));
    write_recording_program(QStringLiteral("xfce4-notifyd-config"));
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:XFCE");
    EXPECT_EQ(open_notification_settings(), std::nullopt);
    EXPECT_EQ(wait_for_args(QStringLiteral("xfce4-notifyd-config")), QStringLiteral("\n")); // no arguments

    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    EXPECT_EQ(open_notification_settings(), std::nullopt);
    EXPECT_EQ(wait_for_args(QStringLiteral("gnome-control-center")), QStringLiteral("notifications\n"));
}

TEST_F(SearchPathTest, AnyInstalledProgramServesAnUnknownDesktop) {
    // The only program in the folder, so it has to be chosen, and with its own argument.
    write_recording_program(QStringLiteral("systemsettings"));
    qputenv("XDG_CURRENT_DESKTOP", "");
    EXPECT_EQ(open_notification_settings(), std::nullopt);
    EXPECT_EQ(wait_for_args(QStringLiteral("systemsettings")), QStringLiteral("kcm_notifications\n"));
}

TEST_F(SearchPathTest, ReturnsWhileTheProgramStillRuns) {
    const auto fifo = dir_.filePath(QStringLiteral("gate"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const auto done = dir_.filePath(QStringLiteral("done"));
    // Blocks on the gate until the test opens it, so a waiting caller would hang here.
    write_program(QStringLiteral("slow"), "#!/bin/sh\nread line < \"" + QFile::encodeName(fifo) +
                                              "\"\n/usr/bin/touch \"" + QFile::encodeName(done) + "\"\n");
    EXPECT_EQ(start_detached(QStringLiteral("slow"), {}), std::nullopt);
    // Can't exist yet: the script touches it only after its read returns, and nothing has been
    // written to the gate.
    EXPECT_FALSE(QFile::exists(done));

    QFile gate(fifo);
    // Opening a FIFO for writing blocks until a reader has it open, so this also waits for the
    // script to reach its read.
    ASSERT_TRUE(gate.open(QIODevice::WriteOnly));
    gate.write("go\n");
    gate.close();
    const QDeadlineTimer deadline(10'000);
    while (!QFile::exists(done) && !deadline.hasExpired()) {
        QThread::msleep(10);
    }
    EXPECT_TRUE(QFile::exists(done));
}

TEST_F(SearchPathTest, AStartFailureCarriesTheSystemMessageAndCode) {
    // The script exists and is executable, so the search finds it, but running it fails with
    // ENOENT (2) because its interpreter is missing. That keeps this case apart from "program not
    // found".
    write_program(QStringLiteral("broken"), "#!/nonexistent/interpreter\n");
    EXPECT_EQ(start_detached(QStringLiteral("broken"), {}),
              QStringLiteral("No such file or directory (os error 2)"));
}

} // namespace
} // namespace zev::platform
