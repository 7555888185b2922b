// The background reading of the stored files' texts into the index beside
// the knowledge base, through the main window as the program runs it: what
// it reads and when, what it drops, the index made again, its progress in
// the status panel, its stop and its continuation, a read-only folder and
// two readers of one knowledge base; the program's own reading processes,
// one per worker, gone when the reading ends or stops.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QTest>
#include <chrono>
#include <thread>

#include "app/globals.h"
#include "db/dbfile.h"
#include "filetext/filetext.h"
#include "filetext/reading.h"
#include "platform/ui/forms.h"
#include "records/frmRefFileEntry.h"
#include "support/recordtest.h"

namespace extract = platform::extract;
namespace ui = platform::ui;
using namespace recordtest;

namespace {

// The panel's text once kb.mdb is open and no reading runs. Tests compare it whole, so the
// trailing space counts.
const QString kOpened = QStringLiteral("データベース (kb.mdb)が展開されています｡ ");

// The names of the extractor's calls, in order.
struct Calls {
    // Several workers may call the extractor at once while the test thread takes the names, so
    // both go through this lock. The order is meaningful only with one worker.
    QMutex mutex;
    QStringList names;
    void Add(const QString& path) {
        const QMutexLocker lock(&mutex);
        names << QFileInfo(path).fileName();
    }
    // Hands over the names and empties the list under one lock, so a name belongs to one phase of
    // a test and none is lost between reading and clearing.
    QStringList Taken() {
        const QMutexLocker lock(&mutex);
        return std::exchange(names, {});
    }
};

// The processes this test program started that still run (or wait to be
// reaped).
QList<qint64> ChildProcesses() {
    QList<qint64> children;
    const QString self = QString::number(getpid());
    // An entry without a readable stat file is passed over: a folder that is no process, or a
    // process that ended after the listing.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // The command may itself hold spaces or brackets, so the split starts after the last ")".
        // For "77 (a) b) S 12" the rest is "S 12", and fields[1] is the parent 12.
        const QByteArray line = stat.readAll();
        // After the command's ")": the state, then the parent's id.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1()) children << entry.toLongLong();
    }
    return children;
}

// A test stores files, opens a knowledge base that names them, waits until form->fileTexts is idle
// and then looks at the index, the recorded calls and the panel. An extractor other than the
// default must be set before the open that is to use it.
class FileTextTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        gstrCurDir = dir();
        ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("RefFile")));
        UseExtractor();
    }

    // The stand-in reader, counted; "broken.txt" is unreadable.
    void UseExtractor(int threads = 0) {
        SetFileTextExtractor(
            [this](const QString& path, const std::atomic<bool>&) {
                // Recorded before the outcome is chosen, so a file that turns out unreadable
                // counts as a call too.
                calls.Add(path);
                if (path.endsWith(QLatin1String("broken.txt"))) {
                    extract::Text text;
                    text.outcome = extract::Outcome::Unreadable;
                    text.reason = QStringLiteral("damaged zip");
                    return text;
                }
                return extract::ExtractHere(path);
            },
            threads);
    }
    static void Store(const QString& name, const QString& text) {
        testsupport::WriteAll(RefFileFolder() + u'/' + name, text.toUtf8());
    }
    // A knowledge base of file items with these stored names, in this order.
    void OpenFiles(const QStringList& names, const QString& file = QStringLiteral("kb.mdb")) {
        Kb kb;
        // The position gives the number: index 0 becomes F-240101-001, index 3 F-240101-004. The
        // last name in the list is therefore the last registered, which the tests of the reading
        // order build on.
        for (qsizetype i = 0; i < names.size(); ++i)
            kb.refFile.push_back({names[i],
                                  QStringLiteral("F-240101-%1").arg(i + 1, 3, 10, QChar(u'0')),
                                  QStringLiteral("未入力")});
        OpenKb(kb, file);
    }
    void WaitIdle() {
        // The wait keeps the event loop running, so the window goes on working. A timeout fails
        // the test but returns only from this helper; the caller continues.
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->fileTexts.Idle(); }, 20000));
        QTest::qWait(200);  // the panel's last tick
    }
    QString Index(const QString& file = QStringLiteral("kb.mdb")) const {
        return TextIndexPathOf(path(file));
    }
    // Each hit as "name|page|around".
    QStringList Found(const QString& word, const QString& file = QStringLiteral("kb.mdb")) const {
        // The cancel flag stays false, so the search runs to its end.
        const std::atomic<bool> never{false};
        QStringList out;
        for (const FileTextHit& h : FindInFileTexts(Index(file), word, {}, never))
            out << QStringLiteral("%1|%2|%3").arg(h.name).arg(h.page).arg(h.around);
        return out;
    }
    // The index's files as "name|outcome".
    QStringList Indexed(const QString& file = QStringLiteral("kb.mdb")) const {
        // An index not made yet counts as holding no files, so a test can poll this while a
        // reading is still starting.
        if (!QFileInfo::exists(Index(file))) return {};
        // Outcome is 0 for a file whose text was read, 1 for a kind without a reader and 2 for an
        // unreadable file. The order by name makes the list independent of which worker finished
        // first.
        return testsupport::QueryFile(Index(file),
                                      "SELECT Name, Outcome FROM Document ORDER BY Name");
    }
    QString Panel() const { return form->sbStatus->Panel(QStringLiteral("Status"))->text(); }

    Calls calls;
};

TEST_F(FileTextTest, AnOpenReadsTheStoredFilesAndTheirTextIsFound) {
    Store(QStringLiteral("a.txt"), QStringLiteral("東京の会議で鯨の話をした。"));
    Store(QStringLiteral("b.txt"), QStringLiteral("鯨と Whale の図鑑"));
    Store(QStringLiteral("c.dat"), QStringLiteral("鯨 (a kind no reader reads)"));
    Store(QStringLiteral("broken.txt"), QStringLiteral("鯨"));
    Store(QStringLiteral("nobody.txt"), QStringLiteral("鯨 in a file no item names"));
    // gone.txt is an item without a stored file, and nobody.txt above is a stored file without an
    // item. Neither gets a row in the index.
    OpenFiles({"a.txt", "b.txt", "c.dat", "broken.txt", "gone.txt"});
    WaitIdle();

    EXPECT_EQ(Found(QStringLiteral("鯨")),
              (QStringList{"a.txt|0|東京の会議で鯨の話をした。", "b.txt|0|鯨と Whale の図鑑"}));
    EXPECT_EQ(Found(QStringLiteral("WHALE")), QStringList{"b.txt|0|鯨と Whale の図鑑"});
    // The stored text has 会議で, not 会議の: a word must occur as a whole run, and sharing its first
    // characters is not enough.
    EXPECT_TRUE(Found(QStringLiteral("会議の")).isEmpty());
    EXPECT_EQ(Indexed(), (QStringList{"a.txt|0", "b.txt|0", "broken.txt|2", "c.dat|1"}));
    const auto unreadable = UnreadableFileNames(Index());
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].name, QStringLiteral("broken.txt"));
    EXPECT_EQ(unreadable[0].reason, QStringLiteral("damaged zip"));
    EXPECT_EQ(testsupport::QueryFile(Index(), "PRAGMA application_id"),
              QStringList{QString::number(0x4C525654)});
    // An unreadable file is noted in the index alone: the panel returns to its usual text, and
    // there is neither a log line nor a message box.
    EXPECT_EQ(Panel(), kOpened);
    EXPECT_TRUE(testsupport::EventLogLines().isEmpty());
    EXPECT_TRUE(Boxes().isEmpty());
    // Nothing changed: the next open reads nothing.
    calls.Taken();
    ASSERT_TRUE(OpenDbFile(path(QStringLiteral("kb.mdb"))));
    WaitIdle();
    EXPECT_TRUE(calls.Taken().isEmpty());
}

TEST_F(FileTextTest, AChangedFileIsReadAgainAndAGoneOneIsDropped) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        Store(QString::fromLatin1(name), QStringLiteral("古い鯨"));
    OpenFiles({"a.txt", "b.txt", "c.txt", "d.txt"});
    WaitIdle();
    ASSERT_EQ(Found(QStringLiteral("鯨")).size(), 4);
    calls.Taken();

    // A minute ahead, so that the new time differs from the stored one however coarse the file
    // system's times are.
    const QDateTime later = QDateTime::currentDateTime().addSecs(60);
    Store(QStringLiteral("a.txt"), QStringLiteral("新しい海豚"));  // same name, new content
    QFile touched(RefFileFolder() + QStringLiteral("/d.txt"));     // a new time only
    // ReadWrite keeps the content, where WriteOnly would empty the file. The time can be set only
    // while the file is open.
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(later, QFileDevice::FileModificationTime));
    touched.close();
    QFile::remove(RefFileFolder() + QStringLiteral("/b.txt"));  // the stored file gone
    // The row goes straight out of the database while c.txt stays on disk, so its text must be
    // dropped because of the item, not the file.
    testsupport::QueryFile(path(QStringLiteral("kb.mdb")),      // the item gone
                           "DELETE FROM RefFile WHERE Name = 'c.txt'");
    ASSERT_TRUE(OpenDbFile(path(QStringLiteral("kb.mdb"))));
    WaitIdle();

    // d.txt has a new time but the old content: it is not extracted again and its text stays
    // findable. Only a.txt needs the extractor.
    EXPECT_EQ(calls.Taken(), QStringList{"a.txt"});
    EXPECT_EQ(Indexed(), (QStringList{"a.txt|0", "d.txt|0"}));
    EXPECT_EQ(Found(QStringLiteral("鯨")), QStringList{"d.txt|0|古い鯨"});
    EXPECT_EQ(Found(QStringLiteral("海豚")), QStringList{"a.txt|0|新しい海豚"});
}

TEST_F(FileTextTest, ADeletedOrDamagedIndexIsMadeAgainAtTheNextOpen) {
    Store(QStringLiteral("a.txt"), QStringLiteral("鯨の本"));
    // 30000 characters, 90000 bytes in UTF-8, give the index a good deal of content beyond the
    // part that the truncation below leaves.
    Store(QStringLiteral("b.txt"), QString(30000, u'鯨'));
    OpenFiles({"a.txt", "b.txt"});
    WaitIdle();
    ASSERT_EQ(Found(QStringLiteral("鯨の")), QStringList{"a.txt|0|鯨の本"});
    const struct {
        const char* what;
        std::function<void(const QString&)> harm;
    } cases[] = {
        {"deleted", [](const QString& p) { QFile::remove(p); }},
        {"garbage", [](const QString& p) { testsupport::WriteAll(p, QByteArray(5000, 'x')); }},
        {"truncated",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Leaves 12288 bytes. The database header at the start survives, so unlike the
             // garbage case the file still begins as a database.
             ASSERT_TRUE(f.resize(3 * 4096));
         }},
    };
    // Each round harms the index that the round before had made again, so a rebuilt index is shown
    // to be as recoverable as the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.harm(Index());
        // A search in a missing or damaged index finds nothing and does not fail; making it again
        // is left to the next open.
        EXPECT_TRUE(Found(QStringLiteral("鯨の")).isEmpty());
        ASSERT_TRUE(OpenDbFile(path(QStringLiteral("kb.mdb"))));
        WaitIdle();
        EXPECT_EQ(Found(QStringLiteral("鯨の")), QStringList{"a.txt|0|鯨の本"});
        EXPECT_EQ(Indexed(), (QStringList{"a.txt|0", "b.txt|0"}));
        EXPECT_EQ(testsupport::QueryFile(Index(), "PRAGMA integrity_check"), QStringList{"ok"});
    }
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_TRUE(testsupport::EventLogLines().isEmpty());
}

TEST_F(FileTextTest, TheLastRegisteredFilesAreReadFirstAndARegistrationIsRead) {
    // With a single worker the calls come one after another, so their order is the order in which
    // the files were chosen.
    UseExtractor(1);
    const QStringList names{"1.txt", "2.txt", "3.txt", "4.txt"};
    for (const QString& name : names) Store(name, QStringLiteral("鯨") + name);
    OpenFiles(names);
    WaitIdle();
    EXPECT_EQ(calls.Taken(), (QStringList{"4.txt", "3.txt", "2.txt", "1.txt"}));

    const QString outside = path(QStringLiteral("new.txt"));
    testsupport::WriteAll(outside, QStringLiteral("登録した鯨").toUtf8());
    form->mnuEntryRefFile->trigger();
    auto* w = static_cast<frmRefFileEntry*>(ui::Forms::Find(QStringLiteral("frmRefFileEntry")));
    ASSERT_NE(w, nullptr);
    w->txtFields[0].SetText(outside);
    AnswerOk();
    w->cmdEntry->click();
    WaitIdle();
    // Registering reads the new file alone; the four already in the index are not extracted again.
    EXPECT_EQ(calls.Taken(), QStringList{"new.txt"});
    EXPECT_TRUE(Found(QStringLiteral("登録した")).contains(QStringLiteral("new.txt|0|登録した鯨")));
}

TEST_F(FileTextTest, AnotherOpenStopsTheReadingAndTheNextOpenGoesOnFromThere) {
    // One worker that reads only as many files as it is allowed.
    std::atomic<int> allowed{2};
    SetFileTextExtractor(
        [&](const QString& path, const std::atomic<bool>& cancel) {
            // With nothing allowed the worker waits here, looking at the cancel flag every 5 ms so
            // that a stop gets through. From 2, the files 5.txt and 4.txt bring the count to 0 and
            // 3.txt waits.
            while (allowed.load() <= 0 && !cancel.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            extract::Text text;
            // A stopped call is not recorded, and its result must not reach the index: 3.txt has
            // no row afterwards, not even as unreadable, and so is still due at the next open.
            if (cancel.load()) {
                text.outcome = extract::Outcome::Unreadable;
                text.reason = QStringLiteral("stopped");
                return text;
            }
            --allowed;
            calls.Add(path);
            return extract::ExtractHere(path);
        },
        1);
    const QStringList names{"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"};
    for (const QString& name : names) Store(name, QStringLiteral("鯨"));
    OpenFiles(names);
    const QString progress = QStringLiteral("ファイルの内容を読み込み中です。 (2/5)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Panel() == progress; }, 10000))
        << Panel().toStdString();
    // The panel and the index are waited for separately, since a file counted as read need not be
    // written yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Indexed().size() == 2; }, 10000));
    // Commands go on meanwhile.
    form->mnuFindName->trigger();
    EXPECT_NE(ui::Forms::Find(QStringLiteral("frmFind")), nullptr);

    // Opening a knowledge base without items ends the blocked reading. The two finished files keep
    // their rows, and other.mdb gets no index, having nothing to read.
    OpenFiles({}, QStringLiteral("other.mdb"));
    WaitIdle();
    EXPECT_EQ(Panel(), QStringLiteral("データベース (other.mdb)が展開されています｡ "));
    EXPECT_EQ(Indexed(), (QStringList{"4.txt|0", "5.txt|0"}));
    EXPECT_FALSE(QFileInfo::exists(Index(QStringLiteral("other.mdb"))));
    EXPECT_EQ(calls.Taken(), (QStringList{"5.txt", "4.txt"}));

    // More than the three files left, so the worker no longer waits. Only those three are
    // extracted, which shows that the first two were kept.
    allowed = 100;
    ASSERT_TRUE(OpenDbFile(path(QStringLiteral("kb.mdb"))));
    WaitIdle();
    EXPECT_EQ(calls.Taken(), (QStringList{"3.txt", "2.txt", "1.txt"}));
    EXPECT_EQ(Found(QStringLiteral("鯨")).size(), 5);
    EXPECT_EQ(Panel(), kOpened);
}

TEST_F(FileTextTest, AReadOnlyFolderWorksWithoutAnIndex) {
    if (testsupport::RanAsUnprivilegedChild()) return;  // root would write the folder
    const QString folder = path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The stored file lies outside the read-only folder and can be read; only the place for the
    // index is closed to writing.
    Store(QStringLiteral("a.txt"), QStringLiteral("鯨"));
    testsupport::MakeKnowledgeBase(
        folder + QStringLiteral("/kb.mdb"),
        {{QStringLiteral("RefFile"),
          {{QStringLiteral("a.txt"), QStringLiteral("F-240101-001"), QStringLiteral("未入力")}}}});
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_TRUE(OpenDbFile(folder + QStringLiteral("/kb.mdb")));
    WaitIdle();
    // The second open again finds no index and must be as quiet as the first.
    ASSERT_TRUE(OpenDbFile(folder + QStringLiteral("/kb.mdb")));
    WaitIdle();
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_FALSE(QFileInfo::exists(TextIndexPathOf(folder + QStringLiteral("/kb.mdb"))));
    EXPECT_TRUE(Found(QStringLiteral("鯨"), QStringLiteral("ro/kb.mdb")).isEmpty());
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_TRUE(testsupport::EventLogLines().isEmpty());
}

TEST_F(FileTextTest, TwoReadersOfOneKnowledgeBaseKeepTheIndexWhole) {
    UseExtractor(2);
    QStringList names;
    for (int i = 0; i < 40; ++i) {
        names << QStringLiteral("%1.txt").arg(i);
        // The word with its closing space tells the files apart: "鯨 7 " is not part of "鯨 17 ". A
        // file gives one hit below, though its word stands there 2000 times.
        Store(names.back(), QStringLiteral("鯨 %1 ").arg(i).repeated(2000));
    }
    OpenFiles(names);
    // A second program's reading of the same knowledge base, at once.
    FileTextReading other;
    QStringList newestFirst = names;
    std::reverse(newestFirst.begin(), newestFirst.end());
    // Read takes the names in the order they are to be read. The reversed list matches the
    // window's own order, so both readers work on the same files at about the same time.
    other.Read(path(QStringLiteral("kb.mdb")), newestFirst, RefFileFolder());
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.Idle(); }, 20000));
    WaitIdle();
    EXPECT_EQ(Indexed().size(), 40);
    EXPECT_EQ(Found(QStringLiteral("鯨 7 ")).size(), 1);
    EXPECT_EQ(Found(QStringLiteral("鯨")).size(), 40);
    EXPECT_EQ(testsupport::QueryFile(Index(), "PRAGMA integrity_check"), QStringList{"ok"});
}

TEST_F(FileTextTest, TheProgramsOwnReadingProcessesEndWithTheReading) {
    // An empty extractor replaces the recording one from SetUp and selects the program's own
    // processes, here two.
    SetFileTextExtractor({}, 2);
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        names << QStringLiteral("%1.txt").arg(i);
        Store(names.back(), QStringLiteral("鯨の%1番").arg(i));
    }
    OpenFiles(names);
    WaitIdle();
    EXPECT_EQ(Found(QStringLiteral("鯨の7番")), QStringList{"7.txt|0|鯨の7番"});
    EXPECT_EQ(Indexed().size(), 12);
    // Processes that ended but were not reaped would be listed too, so the reading must also have
    // collected them.
    EXPECT_TRUE(ChildProcesses().isEmpty());

    // Processes that never answer, stopped: none is left.
    const QString helper = extract::HelperProgram();
    // Puts the real helper back on every way out, a failed assertion included, so later tests do
    // not start the script.
    const auto restore = qScopeGuard([&] { extract::SetHelperProgram(helper); });
    const QString standIn = path(QStringLiteral("hangs.sh"));
    // exec turns the shell into sleep, so each worker has exactly one process. Without it, ending
    // the shell could leave its sleep running, unseen by ChildProcesses.
    testsupport::WriteAll(standIn, "#!/bin/bash\nexec sleep 600\n");
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    extract::SetHelperProgram(standIn);
    // New content makes all twelve files due again; unchanged ones would start no process.
    for (const QString& name : names) Store(name, QStringLiteral("変わった"));
    ASSERT_TRUE(OpenDbFile(path(QStringLiteral("kb.mdb"))));
    ASSERT_TRUE(QTest::qWaitFor([] { return ChildProcesses().size() == 2; }, 10000));
    form->fileTexts.Stop();
    WaitIdle();  // long before the wall-clock limit
    EXPECT_TRUE(ChildProcesses().isEmpty());
    EXPECT_TRUE(Found(QStringLiteral("変わった")).isEmpty());
}

}  // namespace
