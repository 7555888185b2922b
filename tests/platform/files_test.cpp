// Copies made whole or not at all, and the number that says why one failed.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <csignal>

#include "platform/failure.h"
#include "platform/files.h"
#include "support/fixtures.h"

namespace {

long FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::Failure& e) {
        return e.number();
    }
    return 0;
}

class FilesTest : public testsupport::TempDirTest {};

TEST_F(FilesTest, EachCauseHasItsNumber) {
    const struct {
        int error;
        long number;
    } cases[] = {{ENOSPC, 61}, {EDQUOT, 61}, {EFBIG, 61},  {EACCES, 70}, {EPERM, 70},
                 {EROFS, 70},  {ENOENT, 53}, {EEXIST, 58}, {EIO, 57},    {ENAMETOOLONG, 75}};
    for (const auto& c : cases) EXPECT_EQ(platform::ErrorNumberOfErrno(c.error), c.number);
}

TEST_F(FilesTest, ACopyNeverReplacesAndAFailedOneLeavesNothing) {
    testsupport::WriteAll(path("a"), "aaa");
    testsupport::WriteAll(path("b"), "bbb");
    EXPECT_EQ(FailureOf([&] { platform::CopyToNewFile(path("a"), path("b")); }), 58);
    EXPECT_EQ(testsupport::ReadAll(path("b")), "bbb");
    EXPECT_EQ(FailureOf([&] { platform::CopyToNewFile(path("none"), path("c")); }), 53);
    EXPECT_FALSE(QFile::exists(path("c")));

    const platform::FileId copy = platform::CopyToNewFile(path("a"), path("c"));
    EXPECT_EQ(platform::IdOf(path("c")), copy);
    EXPECT_FALSE(platform::RenameNoReplace(path("c"), path("b")));
    EXPECT_EQ(testsupport::ReadAll(path("b")), "bbb");
    EXPECT_TRUE(platform::RenameNoReplace(path("c"), path("d")));
    EXPECT_EQ(testsupport::ReadAll(path("d")), "aaa");
    EXPECT_FALSE(QFile::exists(path("c")));
    EXPECT_EQ(platform::IdOf(path("d")), copy);

    // Only the file itself is removed, never another one under its name.
    EXPECT_TRUE(platform::RemoveIfSame(path("b"), copy));
    EXPECT_EQ(testsupport::ReadAll(path("b")), "bbb");
    EXPECT_TRUE(platform::RemoveIfSame(path("d"), copy));
    EXPECT_FALSE(QFile::exists(path("d")));
}

// A held file is taken by no one else, in this process or another, until
// its holder lets it go; a file being created is never taken for a dead one.
TEST_F(FilesTest, ALockedFileIsTakenOnlyOnceItsHolderIsGone) {
    auto held = platform::LockedFile::CreateNew(path("work"));
    ASSERT_TRUE(held);
    EXPECT_FALSE(platform::LockedFile::CreateNew(path("work")));
    held->Write("record");
    EXPECT_FALSE(platform::LockedFile::TryTake(path("work")));
    held.reset();
    auto taken = platform::LockedFile::TryTake(path("work"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Read(100), "record");
    EXPECT_FALSE(platform::LockedFile::TryTake(path("work")));
    taken->Remove();
    EXPECT_FALSE(QFile::exists(path("work")));
    EXPECT_FALSE(platform::LockedFile::TryTake(path("work")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    EXPECT_FALSE(platform::LockedFile::TryTake(path("pipe")));
}

// Over a file-size limit the write fails (the signal that would kill the
// process is ignored, as the program does): the disk is full, nothing stays.
TEST_F(FilesTest, AFileSizeLimitIsADiskFullFailure) {
    testsupport::WriteAll(path("big"), QByteArray(256 * 1024, 'x'));
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const long number = FailureOf([&] { platform::CopyToNewFile(path("big"), path("copy")); });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(number, 61);
    EXPECT_FALSE(QFile::exists(path("copy")));
}

}  // namespace
