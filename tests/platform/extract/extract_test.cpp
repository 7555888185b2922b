// The reading process and its limits: stand-ins for the helper program that
// hang, crash, write without end or allocate without end each make the file
// unreadable within their limit, and the caller goes on; a served process
// reads file after file as one process per file does, gives way to a new
// one after a hostile file, a number of files or too much memory, and is
// gone with its Reader.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "docfiles.h"
#include "platform/extract/extract.h"
#include "platform/extract/frame.h"
#include "platform/extract/readers.h"
#include "support/fixtures.h"

namespace ex = platform::extract;

namespace {

// A spinning process is stopped by whichever limit it meets first: on a
// loaded machine it may not get its second of processor time within the
// two seconds of the clock.
QString SpinReason(const QString& expected, const QString& actual) {
    // This text belongs to a limit of one second, which both tests that call this set. With
    // another value in limits.seconds the reading process would name another time, and the
    // comparison below would no longer match.
    const QString wall = QStringLiteral("did not finish within 2 s");
    // Only the pair of processor-time expected and wall-clock found is let through. Every other
    // mismatch hands back the expected text, so the caller's EXPECT_EQ still fails and prints both
    // reasons.
    return expected == QStringLiteral("used more than 1 s of processor time") && actual == wall
               ? wall
               : expected;
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves a huge range of address space for its shadow memory, so a bound on
// address space cannot hold there. Tests that rest on that bound skip themselves, skip a case or
// expect "unlimited".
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
        // There is one script per test directory, and each call overwrites it. A test that goes
        // through several bodies has just the latest in force, so it must be done with one before
        // it sets up the next.
        const QString path = m_dir.filePath(QStringLiteral("stand-in.sh"));
        ASSERT_TRUE(docfiles::WriteFile(path, "#!/bin/bash\n" + body + "\n"));
        // Without the owner's execute bit the script could not be started, and each case would end
        // with the reason for a program that did not start instead of its own.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ex::SetHelperProgram(path);
    }

    // The real helper still reads a file: whatever the stand-in did, the
    // caller goes on.
    void ExpectTheCallerGoesOn() {
        ex::SetHelperProgram(m_helper);
        const QString path = m_dir.filePath(QStringLiteral("after.txt"));
        ASSERT_TRUE(docfiles::WriteFile(path, QStringLiteral("その後").toUtf8()));
        // Default limits are used on purpose of the check: the tight ones of the test, such as
        // 1000 bytes of text or one second, play no part in whether the caller can go on.
        const ex::Text text = ex::ExtractIsolated(path);
        EXPECT_EQ(text.outcome, ex::Outcome::Read) << text.reason.toStdString();
        EXPECT_EQ(text.pages, QStringList{QStringLiteral("その後")});
    }

    // What a read gives when its `cancel` is set 200 ms in: it comes
    // promptly, far from any limit.
    template <typename Read>
    static ex::Text StoppedAfterAWhile(const Read& read) {
        // The flag lives in this stack frame while another thread writes to it, so it is atomic,
        // and the thread must be joined before the function returns. The read itself runs on the
        // calling thread and sees the flag through the pointer.
        std::atomic<bool> cancel = false;
        std::thread canceller([&] {
            QThread::msleep(200);
            cancel = true;
        });
        QElapsedTimer clock;
        clock.start();
        ex::Text text = read(&cancel);
        // Destroying a std::thread that was not joined ends the whole program. If the read comes
        // back before the 200 ms are over, this waits for the rest of them.
        canceller.join();
        EXPECT_LT(clock.elapsed(), 60'000);
        return text;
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
    // A frame is a header line, a line with a letter, a flag and a count, then for each text its
    // length in bytes and the bytes, and END. "Half a frame" promises 10 bytes and ends after 3.
    // Endless zeros count as too much text only after a valid frame start; without one they are no
    // frame at all. With exec the sleeping or writing program takes the shell's place, so stopping
    // the process leaves no child behind.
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
        EXPECT_EQ(text.reason, SpinReason(c.reason, text.reason));
        // Nothing of a partial answer may be passed on, not even from the case whose page had a
        // valid start and more than 1000 bytes behind it.
        EXPECT_TRUE(text.pages.isEmpty());
    }
    ExpectTheCallerGoesOn();
}

TEST_F(ExtractIsolatedTest, AProcessThatAllocatesWithoutEndMeetsTheMemoryLimit) {
    if (kSanitized) GTEST_SKIP() << "no address-space limit under AddressSanitizer";
    ex::Limits limits;
    // The string starts at one byte and doubles each round, so after 26 rounds it alone would take
    // 2^26 = 67108864 bytes, which is this whole limit. The shell therefore meets it after a few
    // dozen steps.
    limits.memoryBytes = 64ll << 20;
    limits.seconds = 20;
    // Doubling a string: bash gives up at the limit, long before 20 s.
    UseStandIn("s=x; while :; do s=\"$s$s\"; done");
    QElapsedTimer clock;
    clock.start();
    const ex::Text text = ex::ExtractIsolated(File(), limits);
    EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
    // How the shell ends when it gets no more memory is left open; what counts is that it was not
    // the clock that stopped it.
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
    // The shell's answer comes as one text with its length before it. The count of characters in r
    // equals its bytes because r holds only ASCII; a wrong length would make the frame invalid and
    // this reason would be lost.
    ASSERT_EQ(text.outcome, ex::Outcome::Unreadable);
    // The helper's niceness is added to that of the test process, and 19 is the highest Linux
    // allows. Started at 0 the test expects 10, started at 12 it expects 19 and not 22.
    const int niceness = std::min(19, getpriority(PRIO_PROCESS, 0) + 10);
    // In order these are address space, processor seconds, core file size, niceness and the OpenMP
    // thread limit. The shell counts address space in units of 1024 bytes, so 300 << 20 bytes show
    // as 300 << 10 = 307200. From niceness 0 the whole text is "307200 7 0 10 1".
    EXPECT_EQ(text.reason,
              QStringLiteral("%1 7 0 %2 1")
                  .arg(kSanitized ? QStringLiteral("unlimited") : QString::number(300 << 10))
                  .arg(niceness));
}

TEST_F(ExtractIsolatedTest, AMissingHelperMakesTheFileUnreadable) {
    ex::SetHelperProgram(m_dir.filePath(QStringLiteral("nowhere")));
    const ex::Text text = ex::ExtractIsolated(File());
    EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
    // Only the beginning is compared, which names the program that was tried; whatever follows it
    // is left open.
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
    const ex::Text text = StoppedAfterAWhile([&](const std::atomic<bool>* cancel) {
        return ex::ExtractIsolated(File(), limits, cancel);
    });
    EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
    // The exact word matters, since a caller can tell by it that the read was cancelled and not
    // ended by one of the limits.
    EXPECT_EQ(text.reason, QStringLiteral("stopped"));
    ExpectTheCallerGoesOn();
}

TEST_F(ExtractIsolatedTest, SeveralThreadsReadAtOnce) {
    // Files of several kinds, each with a text of its own.
    std::vector<std::pair<QString, QString>> files;
    for (int i = 0; i < 12; ++i) {
        // The number in each text makes it differ from the others, so an answer that reached the
        // wrong thread or belonged to another file would show up in the comparison at the end.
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
    // Twelve files give 48 slots, and slot i reads file i % 12, so each file is read four times.
    // The vector gets its full size before any thread starts and does not grow later, as that
    // would move the slots under the writers.
    std::vector<QString> got(files.size() * 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Thread t takes slots t, t + 8, t + 16 and so on, six for each of the eight threads.
            // No two threads write to the same slot, so no lock is needed.
            for (size_t i = t; i < got.size(); i += 8) {
                const ex::Text text = ex::ExtractIsolated(files[i % files.size()].first);
                // A failure is kept as its reason in place of the text, so the comparison after
                // the joins prints why the read went wrong. Trimming is needed because the DOCX
                // and ODT readers end a paragraph with a line break.
                got[i] = text.outcome == ex::Outcome::Read ? text.pages.join(QString()).trimmed()
                                                           : text.reason;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], files[i % files.size()].second) << i;
}

// Whether a process of this id exists (reaped, it does not).
bool Exists(qint64 pid) {
    // An ended process keeps its /proc entry until its parent has waited for it, so this also
    // checks the waiting. The test for a positive id makes 0, which a Reader gives when it has no
    // process, count as not existing.
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

class ReaderTest : public ExtractIsolatedTest {
protected:
    // Limits under which a process gives way only for what the test does:
    // a sanitized build's process soon holds more than the memory bound.
    static ex::Limits Kept() {
        ex::Limits limits;
        // 1 << 40 bytes is a tebibyte, out of reach for a reading process. All other limits keep
        // their defaults, so a test can tighten just the one it is about.
        limits.residentBytes = 1ll << 40;
        return limits;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        // The ASSERT macros return without a value and so cannot be used in a function that
        // returns one. On failure the path is still handed out and the test goes on.
        EXPECT_TRUE(docfiles::WriteFile(path, bytes));
        return path;
    }
    // A text file and the text it holds.
    std::pair<QString, QString> Plain(const QString& name) {
        // The name is part of the text, as in "after.txtの本文" for after.txt, so an answer meant for
        // the file before cannot pass for this one.
        const QString text = QStringLiteral("%1の本文").arg(name);
        return {Write(name, text.toUtf8()), text};
    }

    // A stand-in that serves as the helper does: each file by the real
    // helper in a process of its own, except those whose names begin with
    // what misbehaves.
    void UseServingStandIn() {
        // Paths come on standard input, each ended by a NUL byte; the empty IFS and -r keep blanks
        // and backslashes in them, and the loop ends when the input closes. Only the last part of
        // a path picks the case. The real helper gets /dev/null as input, as it could otherwise
        // swallow the paths still waiting. In the "lingers" case the answer is complete before the
        // shell waits for the .go file, and .done appears only after the extra line was written.
        UseStandIn(
            "helper='" + QFile::encodeName(m_helper) +
            "'\n"
            "while IFS= read -r -d '' path; do\n"
            "  case \"${path##*/}\" in\n"
            "    hangs*) exec sleep 600 ;;\n"
            "    spins*) while :; do :; done ;;\n"
            "    crashes*) kill -SEGV $$ ;;\n"
            "    spews*) printf 'LORIVEX-EXTRACT 1\\nR 0 1\\n99999999\\n'; exec cat /dev/zero ;;\n"
            "    garbles*) echo 'Segmentation fault' ;;\n"
            "    lingers*) \"$helper\" -- \"$path\" </dev/null\n"
            "      until [ -e \"$path.go\" ]; do sleep 0.01; done\n"
            "      echo more; touch \"$path.done\" ;;\n"
            "    allocates*) s=x; while :; do s=\"$s$s\"; done ;;\n"
            "    fails*) exit 3 ;;\n"
            "    *) \"$helper\" -- \"$path\" </dev/null ;;\n"
            "  esac\n"
            "done");
    }
};

TEST_F(ReaderTest, AServedProcessReadsFileAfterFileAsOneProcessPerFileDoes) {
    const QString paragraph = QStringLiteral("契約の条件について検討する。");
    QStringList files = {
        Write(QStringLiteral("sjis.txt"), docfiles::Encode(paragraph, "CP932")),
        Write(QStringLiteral("euc.txt"), docfiles::Encode(paragraph, "EUC-JP")),
        Write(QStringLiteral("page.html"),
              ("<html><body><p>" + paragraph + "</p><script>x</script></body></html>").toUtf8()),
        Write(QStringLiteral("data.dat"), "no reader reads this"),
    };
    for (const auto& [name, entries] :
         {std::pair{"a.docx", docfiles::Docx({paragraph, QStringLiteral("二段落")})},
          std::pair{"b.xlsx", docfiles::Xlsx({paragraph, QStringLiteral("セル")})},
          std::pair{"c.odt", docfiles::Odt({paragraph})}}) {
        files << m_dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(docfiles::WriteZip(files.back(), entries));
    }
    files << m_dir.filePath(QStringLiteral("d.pdf"));
    ASSERT_TRUE(docfiles::WritePdf(files.back(), {paragraph, QStringLiteral("二頁目")}));
    if (ex::CanReadImages()) {
        files << m_dir.filePath(QStringLiteral("scan.png"));
        ASSERT_TRUE(docfiles::WriteImage(files.back(), paragraph));
    }
    const QString broken = Write(QStringLiteral("broken.docx"), "PK\x03\x04 cut short");

    ex::Reader reader(Kept());
    qint64 served = 0;
    // Twice through, the damaged file between: the same texts from the
    // process that follows it.
    for (const QStringList& round : {files + QStringList{broken}, files}) {
        for (const QString& path : round) {
            SCOPED_TRACE(path.toStdString());
            // The expected result is taken from a fresh process for the same file, so the test
            // need not spell out the text of each format and holds whatever formats the list
            // contains.
            const ex::Text alone = ex::ExtractIsolated(path);
            const ex::Text text = reader.Read(path);
            EXPECT_EQ(text.outcome, alone.outcome);
            EXPECT_EQ(text.pages, alone.pages);
            EXPECT_EQ(text.paged, alone.paged);
            EXPECT_EQ(text.reason, alone.reason);
            // A damaged file costs the process that read it, and by the time Read returns that
            // process is gone. Clearing served lets the first file of the second round set the new
            // id, against which the rest of the round is checked.
            if (path == broken) {
                EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
                EXPECT_EQ(reader.ProcessId(), 0);
                EXPECT_FALSE(Exists(served));
                served = 0;
                continue;
            }
            // Every readable file by the same process.
            if (served == 0) served = reader.ProcessId();
            EXPECT_NE(served, 0);
            EXPECT_EQ(reader.ProcessId(), served);
        }
    }
    EXPECT_TRUE(Exists(served));
    reader.Close();
    EXPECT_EQ(reader.ProcessId(), 0);
    EXPECT_FALSE(Exists(served));
}

TEST_F(ReaderTest, AHostileFileIsUnreadableWithinItsLimitAndANewProcessReadsTheNext) {
    ex::Limits limits = Kept();
    limits.seconds = 1;
    limits.textBytes = 1000;
    // Room for the real helper under the stand-in, not for the string.
    limits.memoryBytes = 512ll << 20;
    UseServingStandIn();
    const struct {
        const char* name;
        QString reason;  // empty: any but the wall-clock limit's
    } cases[] = {
        {"hangs", QStringLiteral("did not finish within 2 s")},
        {"spins", QStringLiteral("used more than 1 s of processor time")},
        {"crashes", QStringLiteral("the reading process ended by signal 11 (Segmentation fault)")},
        {"spews", QStringLiteral("wrote more than 1000 bytes of text")},
        {"garbles", QStringLiteral("the reading process wrote no text it could be read from")},
        {"fails", QStringLiteral("the reading process failed (status 3)")},
        {"allocates", QString()},
    };
    // These names match none of the misbehaving patterns in the script, so the shell passes both
    // files to the real helper.
    const auto [before, beforeText] = Plain(QStringLiteral("before.txt"));
    const auto [after, afterText] = Plain(QStringLiteral("after.txt"));
    const QString docx = m_dir.filePath(QStringLiteral("after.docx"));
    ASSERT_TRUE(docfiles::WriteZip(docx, docfiles::Docx({QStringLiteral("文書の中身")})));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (kSanitized && c.reason.isEmpty()) continue;  // no address-space limit
        // Each case has a Reader of its own, and reading a good file first makes sure that there
        // is a served process for the hostile file to bring down.
        ex::Reader reader(limits);
        EXPECT_EQ(reader.Read(before).pages, QStringList{beforeText});
        const qint64 first = reader.ProcessId();

        const ex::Text text =
            reader.Read(Write(QString::fromUtf8(c.name) + QStringLiteral(".txt"), "text"));
        EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
        if (c.reason.isEmpty()) {
            EXPECT_FALSE(text.reason.startsWith(QStringLiteral("did not finish")))
                << text.reason.toStdString();
        } else {
            EXPECT_EQ(text.reason, SpinReason(c.reason, text.reason));
        }
        EXPECT_TRUE(text.pages.isEmpty());
        // Read must not return before the process is gone and waited for; the id is 0 and the old
        // process has no /proc entry at this point, without any waiting in the test.
        EXPECT_EQ(reader.ProcessId(), 0);
        EXPECT_FALSE(Exists(first));

        const ex::Text next = reader.Read(after);
        EXPECT_EQ(next.outcome, ex::Outcome::Read) << next.reason.toStdString();
        EXPECT_EQ(next.pages, QStringList{afterText});
        const qint64 second = reader.ProcessId();
        EXPECT_NE(second, 0);
        EXPECT_NE(second, first);
        // A second file through the same new process shows that it serves on and was not started
        // for a single read.
        EXPECT_EQ(reader.Read(docx).pages.join(QString()).trimmed(), QStringLiteral("文書の中身"));
        EXPECT_EQ(reader.ProcessId(), second);
    }
}

TEST_F(ReaderTest, CancelStopsAServedProcessPromptlyAndTheNextFileIsRead) {
    UseServingStandIn();
    ex::Limits limits;
    limits.seconds = 300;  // the wall-clock limit is far off
    ex::Reader reader(limits);
    const auto [after, afterText] = Plain(QStringLiteral("after.txt"));
    // This read starts the process, so that the cancel below meets one that has already served a
    // file and not one still starting.
    ASSERT_EQ(reader.Read(after).pages, QStringList{afterText});
    const qint64 first = reader.ProcessId();
    const QString hangs = Write(QStringLiteral("hangs.txt"), "text");
    const ex::Text text = StoppedAfterAWhile(
        [&](const std::atomic<bool>* cancel) { return reader.Read(hangs, cancel); });
    EXPECT_EQ(text.outcome, ex::Outcome::Unreadable);
    EXPECT_EQ(text.reason, QStringLiteral("stopped"));
    EXPECT_FALSE(Exists(first));
    // Set before the read: nothing is read, no process started.
    const std::atomic<bool> cancel = true;
    EXPECT_EQ(reader.Read(after, &cancel).reason, QStringLiteral("stopped"));
    EXPECT_EQ(reader.ProcessId(), 0);
    EXPECT_EQ(reader.Read(after).pages, QStringList{afterText});
}

TEST_F(ReaderTest, WhatAProcessWritesBetweenTwoFilesMakesANewOneReadTheNext) {
    UseServingStandIn();
    ex::Reader reader;
    const auto [lingers, lingersText] = Plain(QStringLiteral("lingers.txt"));
    ASSERT_EQ(reader.Read(lingers).pages, QStringList{lingersText});
    const qint64 first = reader.ProcessId();
    // Its answer taken, the process writes more.
    ASSERT_TRUE(docfiles::WriteFile(lingers + QStringLiteral(".go"), ""));
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(lingers + QStringLiteral(".done")) && clock.elapsed() < 30'000)
        QThread::msleep(10);
    const auto [after, afterText] = Plain(QStringLiteral("after.txt"));
    // If the stray line were taken for the start of the next answer, that answer would be no valid
    // frame and the file would come out unreadable. The right text shows that the old process was
    // dropped before the file was sent.
    EXPECT_EQ(reader.Read(after).pages, QStringList{afterText});
    EXPECT_NE(reader.ProcessId(), first);
    EXPECT_FALSE(Exists(first));
}

TEST_F(ReaderTest, TheProcessGivesWayAfterItsFilesOrItsMemoryAndEndsWithTheReader) {
    std::vector<std::pair<QString, QString>> files;
    for (int i = 0; i < 7; ++i) files.push_back(Plain(QStringLiteral("%1.txt").arg(i)));
    // The process that serves after each file, by letter; "-": none, the
    // one that read it has ended.
    const auto shapeOfReading = [&](const ex::Limits& limits) {
        QString shape;
        QHash<qint64, QChar> letters;
        qint64 last = 0;
        {
            ex::Reader reader(limits);
            for (const auto& [path, text] : files) {
                // The id is noted before the read because a process that gives way during it is
                // already reported as 0 afterwards. If there is none before the read either, last
                // keeps its earlier value.
                if (reader.ProcessId() != 0) last = reader.ProcessId();
                EXPECT_EQ(reader.Read(path).pages, QStringList{text});
                const qint64 pid = reader.ProcessId();
                if (pid == 0) {
                    EXPECT_FALSE(Exists(last));
                    shape += u'-';
                    continue;
                }
                if (!letters.contains(pid))
                    letters.insert(pid, QChar(char16_t(u'a' + letters.size())));
                shape += letters.value(pid);
                last = pid;
            }
        }
        // The inner block has closed by now, so the Reader's destructor has run and must have
        // ended the process that was still serving.
        EXPECT_FALSE(Exists(last)) << "left by the Reader";
        return shape;
    };
    ex::Limits three = Kept();
    three.filesPerProcess = 3;
    // The third file of a process is read by it, but the process ends with it, which gives the
    // dash: files 1 and 2 are "aa", file 3 "-", then "bb-", and the seventh starts process c.
    EXPECT_EQ(shapeOfReading(three), QStringLiteral("aa-bb-c"));
    ex::Limits small;
    small.residentBytes = 1;  // any process holds more
    EXPECT_EQ(shapeOfReading(small), QStringLiteral("-------"));
    EXPECT_EQ(shapeOfReading(Kept()), QStringLiteral("aaaaaaa"));
}

TEST_F(ReaderTest, EachFileHasItsOwnProcessorTime) {
    QStringList pages;
    for (int i = 0; i < 100; ++i)
        pages
            << QStringLiteral("第%1頁: 会議の資料と契約の条件について検討した結果である。").arg(i);
    const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(docfiles::WritePdf(pdf, pages));
    ex::Limits limits = Kept();
    limits.seconds = 1;
    ex::Reader reader(limits);
    ASSERT_EQ(reader.Read(pdf).pages.size(), 100);
    const qint64 pid = reader.ProcessId();
    // More than the limit in all, well under it each time.
    for (int i = 0; i < 200 && docfiles::ProcessorSeconds(pid) < 2.5; ++i) {
        const ex::Text text = reader.Read(pdf);
        ASSERT_EQ(text.outcome, ex::Outcome::Read) << i << " " << text.reason.toStdString();
        // The id has to stay the same, because a new process would start its processor time from
        // zero and the total would prove nothing.
        ASSERT_EQ(reader.ProcessId(), pid);
    }
    EXPECT_GE(docfiles::ProcessorSeconds(pid), 2.5);
}

TEST(ExtractFrameTest, AFrameRoundTripsAndAnythingElseIsRefused) {
    ex::Text paged;
    paged.outcome = ex::Outcome::Read;
    paged.paged = true;
    // The first page holds the frame's own end mark on a line of its own, and the second is empty.
    // Both come back whole only if the decoder goes by the lengths and does not search for END.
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
    // Every shorter piece, from nothing to all but the last byte, has to be refused, so that a
    // process that dies while writing is never taken for one that finished.
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_FALSE(ex::DecodeFrame(whole.left(n))) << "cut at " << n;
    EXPECT_FALSE(ex::DecodeFrame(whole + "x"));
    // An unreadable frame carries exactly one text, its reason, so a count of 2 is refused even
    // though both texts are well formed.
    EXPECT_FALSE(ex::DecodeFrame("LORIVEX-EXTRACT 1\nU 0 2\n1\na1\nbEND\n"));
    EXPECT_FALSE(ex::DecodeFrame("LORIVEX-EXTRACT 1\nR 0 1\n-1\nEND\n"));
    EXPECT_FALSE(ex::DecodeFrame("LORIVEX-EXTRACT 1\nX 0 0\nEND\n"));
}

}  // namespace
