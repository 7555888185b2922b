/*
 * Checks where the event log lives and how lines get into it, by steering the path through
 * XDG_STATE_HOME. The log folder is given once for the whole process, while each test sets the
 * variable before it asks for the path, since the path follows the variable's current value. Lines
 * are then written and the file read back. The last suite checks that two tests in one process do
 * not see each other's lines.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/eventlog.h"
#include "support/fixtures.h"
#include "support/scoped_env.h"

using platform::EventLogPath;
using platform::WriteEventLog;
using testsupport::ReadAll;
using testsupport::ScopedEnv;
using testsupport::WriteAll;

namespace {

// The folder the program gives the log before main.
[[maybe_unused]] const bool kLogFolderGiven = [] {
    // A namespace-scope initialiser runs this before main, so the folder name is part of the path
    // from the first test on.
    platform::SetEventLogFolder(QStringLiteral("lorivex"));
    return true;
}();

class EventLogTest : public testsupport::TempDirTest {
protected:
    ScopedEnv env;
};

TEST_F(EventLogTest, PathFollowsXdgStateHome) {
    const QString home = QDir::homePath() + QStringLiteral("/.local/state/lorivex/event.log");
    const struct {
        std::optional<QByteArray> value;
        QString path;
    } cases[] = {
        {QByteArray("/var/tmp/st"), QStringLiteral("/var/tmp/st/lorivex/event.log")},
        {std::nullopt, home},
        {QByteArray(""), home},
        {QByteArray("relative/state"), home},  // the XDG rules ignore relative values
    };
    // The same process asks four times with different values, so a path remembered from an earlier
    // case would fail here.
    for (const auto& c : cases) {
        env.set("XDG_STATE_HOME", c.value);
        EXPECT_EQ(EventLogPath(), c.path) << c.value.value_or("(unset)").constData();
    }
}

TEST_F(EventLogTest, AppendsLinesInUtf8MakingTheFolderOnFirstUse) {
    env.set("XDG_STATE_HOME", path(QStringLiteral("new/state")).toUtf8());
    // None of the folders exists yet: the first write has to make new, state and the log folder
    // below them.
    ASSERT_FALSE(QFileInfo::exists(path(QStringLiteral("new"))));

    EXPECT_TRUE(WriteEventLog(QStringLiteral("2001/02/09, 7:05:03, 障害")));
    EXPECT_TRUE(WriteEventLog(QStringLiteral("second")));

    EXPECT_EQ(EventLogPath(), path(QStringLiteral("new/state/lorivex/event.log")));
    EXPECT_EQ(ReadAll(EventLogPath()), QByteArrayLiteral("2001/02/09, 7:05:03, 障害\nsecond\n"));
}

TEST_F(EventLogTest, KeepsWhatIsAlreadyThere) {
    env.set("XDG_STATE_HOME", dir().toUtf8());
    // WriteAll puts a file at the log's path before any event is written, so its folder is made by
    // hand here.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("lorivex"))));
    WriteAll(EventLogPath(), "old\n");
    EXPECT_TRUE(WriteEventLog(QStringLiteral("new")));
    EXPECT_EQ(ReadAll(EventLogPath()), QByteArrayLiteral("old\nnew\n"));
}

// Root may write anywhere, so the failures come from the shape of the file system.
TEST_F(EventLogTest, UnwritableLocationGivesFalse) {
    WriteAll(path(QStringLiteral("plainfile")), "x");
    // A folder takes the place of the log file itself, so opening it for writing fails.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("dirlog/lorivex/event.log"))));
    // With plainfile and plainfile/below a regular file stands where a folder is needed, so none
    // can be made under it. With dirlog the folder is there but the file cannot be opened.
    for (const char* stateHome : {"plainfile", "plainfile/below", "dirlog"}) {
        env.set("XDG_STATE_HOME", path(QString::fromLatin1(stateHome)).toUtf8());
        EXPECT_FALSE(WriteEventLog(QStringLiteral("lost"))) << stateHome;
    }
    EXPECT_EQ(ReadAll(path(QStringLiteral("plainfile"))), QByteArrayLiteral("x"));
}

}  // namespace

namespace {

// Each test has a state folder of its own: whichever of these runs second in
// one process still finds the log empty.
class OwnStateHomeTest : public ::testing::TestWithParam<int> {};

TEST_P(OwnStateHomeTest, StartsWithAnEmptyLog) {
    EXPECT_TRUE(testsupport::EventLogLines().isEmpty());
    EXPECT_TRUE(WriteEventLog(QStringLiteral("line of test %1").arg(GetParam())));
    EXPECT_EQ(testsupport::EventLogLines().size(), 1);
}

// With a shared log, the second instance would start with one line and end with two.
INSTANTIATE_TEST_SUITE_P(TwoTests, OwnStateHomeTest, ::testing::Values(1, 2));

}  // namespace
