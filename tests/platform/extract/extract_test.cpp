// The reading process and its limits: stand-ins for the helper program that
// hang, crash, write without end or allocate without end each make the file
// unreadable within their limit, and the caller goes on.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "docfiles.h"
#include "platform/extract/extract.h"
#include "platform/extract/frame.h"
#include "support/fixtures.h"

namespace ex = platform::extract;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class ExtractIsolatedTest : public ::testing::Test {
protected:
    ExtractIsolatedTest() : m_helper(ex::HelperProgram()) {}
    ~ExtractIsolatedTest() override { ex::SetHelperProgram(m_helper); }

    // A stand-in for the helper program: a shell script with this body.
    void UseStandIn(const QByteArray& body) {
        const QString path = m_dir.filePath(QStringLiteral("stand-in.sh"));
        ASSERT_TRUE(docfiles::WriteFile(path, "#!/bin/bash\n" + body + "\n"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ex::SetHelperProgram(path);
    }

    // The real helper still reads a file: whatever the stand-in did, the
    // caller goes on.
    void ExpectTheCallerGoesOn() {
        ex::SetHelperProgram(m_helper);
        const QString path = m_dir.filePath(QStringLiteral("after.txt"));
        ASSERT_TRUE(docfiles::WriteFile(path, QStringLiteral("その後").toUtf8()));
        const ex::Text text = ex::ExtractIsolated(path);
        EXPECT_EQ(text.outcome, ex::Outcome::Read) << text.reason.toStdString();
        EXPECT_EQ(text.pages, QStringList{QStringLiteral("その後")});
    }

    QString File() {
        const QString path = m_dir.filePath(QStringLiteral("a.txt"));
        docfiles::WriteFile(path, "text");
        return path;
    }

    QString m_helper;
    QTemporaryDir m_dir;
};

TEST_F(ExtractIsolatedTest, ARunawayProcessIsUnreadableWithinItsLimit) {
    ex::Limits limits;
    limits.seconds = 1;
    limits.textBytes = 1000;
    limits.memoryBytes = 256ll << 20;
    const struct {
        const char* name;
        QByteArray body;
        QString reason;
    } cases[] = {
        {"hangs", "exec sleep 600", QStringLiteral("did not finish within 2 s")},
        {"spins", "while :; do :; done", QStringLiteral("used more than 1 s of processor time")},
        {"crashes", "kill -SEGV $$",
         QStringLiteral("the reading process ended by signal 11 (Segmentation fault)")},
        {"writes a page without end",
         "printf 'LORIVEX-EXTRACT 1\\nR 0 1\\n99999999\\n'; exec cat /dev/zero",
         QStringLiteral("wrote more than 1000 bytes of text")},
        {"writes garbage without end", "exec cat /dev/zero",
         QStringLiteral("the reading process wrote no text it could be read from")},
        {"writes garbage", "echo 'Segmentation fault'",
         QStringLiteral("the reading process wrote no text it could be read from")},
        {"writes half a frame", "printf 'LORIVEX-EXTRACT 1\\nR 0 1\\n10\\nabc'",
         QStringLiteral("the reading process wrote no text it could be read from")},
        {"fails", "exit 3", QStringLiteral("the reading process failed (status 3)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseStandIn(c.body);
        const ex::Text text = ex::ExtractIsolated(File(), limits);
        EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
        EXPECT_EQ(text.reason, c.reason);
        EXPECT_TRUE(text.pages.isEmpty());
    }
    ExpectTheCallerGoesOn();
}

TEST_F(ExtractIsolatedTest, AProcessThatAllocatesWithoutEndMeetsTheMemoryLimit) {
    if (kSanitized) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    ex::Limits limits;
    limits.memoryBytes = 64ll << 20;
    limits.seconds = 20;
    // Doubling a string: bash gives up at the limit, long before 20 s.
    UseStandIn("s=x; while :; do s=\"$s$s\"; done");
    QElapsedTimer clock;
    clock.start();
    const ex::Text text = ex::ExtractIsolated(File(), limits);
    EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
    EXPECT_FALSE(text.reason.startsWith(QStringLiteral("did not finish")))
        << text.reason.toStdString();
    ExpectTheCallerGoesOn();
}

TEST_F(ExtractIsolatedTest, TheProcessRunsUnderItsLimitsAtALowerPriority) {
    // The stand-in says its limits as the reason of an unreadable frame.
    UseStandIn(
        "r=\"$(ulimit -v) $(ulimit -t) $(ulimit -c) $(nice) $OMP_THREAD_LIMIT\"\n"
        "printf 'LORIVEX-EXTRACT 1\\nU 0 1\\n%d\\n%sEND\\n' ${#r} \"$r\"");
    ex::Limits limits;
    limits.memoryBytes = 300ll << 20;
    limits.seconds = 7;
    const ex::Text text = ex::ExtractIsolated(File(), limits);
    ASSERT_EQ(text.outcome, ex::Outcome::Unreadable);
    const int niceness = std::min(19, getpriority(PRIO_PROCESS, 0) + 10);
    EXPECT_EQ(text.reason,
              QStringLiteral("%1 7 0 %2 1")
                  .arg(kSanitized ? QStringLiteral("unlimited") : QString::number(300 << 10))
                  .arg(niceness));
}

TEST_F(ExtractIsolatedTest, AMissingHelperMakesTheFileUnreadable) {
    ex::SetHelperProgram(m_dir.filePath(QStringLiteral("nowhere")));
    const ex::Text text = ex::ExtractIsolated(File());
    EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
    EXPECT_TRUE(text.reason.startsWith(QStringLiteral("the reading program ") +
                                       m_dir.filePath(QStringLiteral("nowhere")) +
                                       QStringLiteral(" did not start")))
        << text.reason.toStdString();
    ExpectTheCallerGoesOn();
}

TEST_F(ExtractIsolatedTest, CancelStopsAHangingProcessPromptly) {
    UseStandIn("exec sleep 600");
    ex::Limits limits;
    limits.seconds = 300;  // the wall-clock limit is far off
    std::atomic<bool> cancel = false;
    std::thread canceller([&] {
        QThread::msleep(200);
        cancel = true;
    });
    QElapsedTimer clock;
    clock.start();
    const ex::Text text = ex::ExtractIsolated(File(), limits, &cancel);
    canceller.join();
    EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
    EXPECT_EQ(text.reason, QStringLiteral("stopped"));
    EXPECT_LT(clock.elapsed(), 60'000);  // not the limit's 600 s
    ExpectTheCallerGoesOn();
}

TEST_F(ExtractIsolatedTest, SeveralThreadsReadAtOnce) {
    // Files of several kinds, each with a text of its own.
    std::vector<std::pair<QString, QString>> files;
    for (int i = 0; i < 12; ++i) {
        const QString word = QStringLiteral("文書%1番").arg(i);
        QString path;
        switch (i % 3) {
            case 0:
                path = m_dir.filePath(QStringLiteral("%1.txt").arg(i));
                docfiles::WriteFile(path, docfiles::Encode(word, "CP932"));
                break;
            case 1:
                path = m_dir.filePath(QStringLiteral("%1.docx").arg(i));
                docfiles::WriteZip(path, docfiles::Docx({word}));
                break;
            default:
                path = m_dir.filePath(QStringLiteral("%1.odt").arg(i));
                docfiles::WriteZip(path, docfiles::Odt({word}));
                break;
        }
        files.emplace_back(path, word);
    }
    std::vector<QString> got(files.size() * 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = t; i < got.size(); i += 8) {
                const ex::Text text = ex::ExtractIsolated(files[i % files.size()].first);
                got[i] = text.outcome == ex::Outcome::Read ? text.pages.join(QString()).trimmed()
                                                           : text.reason;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], files[i % files.size()].second) << i;
}

TEST(ExtractFrameTest, AFrameRoundTripsAndAnythingElseIsRefused) {
    ex::Text paged;
    paged.outcome = ex::Outcome::Read;
    paged.paged = true;
    paged.pages = {QStringLiteral("一頁\nEND\n"), QString(), QStringLiteral("三頁")};
    ex::Text unreadable;
    unreadable.outcome = ex::Outcome::Unreadable;
    unreadable.reason = QStringLiteral("damaged PDF");
    for (const ex::Text& text : {paged, unreadable, ex::Text{}}) {
        const std::optional<ex::Text> back = ex::DecodeFrame(ex::EncodeFrame(text));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->outcome, text.outcome);
        EXPECT_EQ(back->paged, text.paged);
        EXPECT_EQ(back->pages, text.pages);
        EXPECT_EQ(back->reason, text.reason);
    }
    const QByteArray whole = ex::EncodeFrame(paged);
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(ex::DecodeFrame(whole.left(n))) << "cut at " << n;
    EXPECT_FALSE(ex::DecodeFrame(whole + "x"));
    EXPECT_FALSE(ex::DecodeFrame("LORIVEX-EXTRACT 1\nU 0 2\n1\na1\nbEND\n"));
    EXPECT_FALSE(ex::DecodeFrame("LORIVEX-EXTRACT 1\nR 0 1\n-1\nEND\n"));
    EXPECT_FALSE(ex::DecodeFrame("LORIVEX-EXTRACT 1\nX 0 0\nEND\n"));
}

}  // namespace
