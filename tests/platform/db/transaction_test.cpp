// All or nothing: a transaction commits every row or none, nests, survives
// injected write failures with the file as before, and leaves the open
// recordsets showing what is on disk. A second connection on the same file
// sees what the first committed before its next look-up.

#include <sqlite3.h>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <QFile>
#include <csignal>

#include <chrono>
#include <thread>

#include "dbtest.h"
#include "platform/db/dberrors.h"
#include "platform/db/faults.h"
#include "platform/db/transaction.h"

using namespace dbtest;
using platform::db::Database;
using platform::db::Recordset;
using platform::db::Transaction;
namespace faults = platform::db::faults;

namespace {

class TransactionTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Fill("Main", {{"一", "M-1", "e1"}, {"二", "M-2", "e2"}, {"三", "M-3", "e3"}});
        m_rs = m_db->OpenRecordset("Main");
    }
    void TearDown() override { faults::Reset(); }

    // What a fresh connection reads from the file: the Object_IDs of Main
    // and of Link, in table order.
    QStringList OnDisk() const {
        auto other = Database::Open(m_path);
        QStringList out = Walk(*other->OpenRecordset("Main"));
        out << QStringLiteral("|") << Walk(*other->OpenRecordset("Link"));
        return out;
    }

    // A command of four writes: two rows added, one deleted, one edited.
    void Command() {
        Transaction t(*m_db);
        auto links = m_db->OpenRecordset("Link");
        Add(*links, {"M-1", "M-2"});
        Add(*m_rs, {"四", "M-4", "e4"});
        m_rs->FindFirst("Object_ID = 'M-2'");
        m_rs->Delete();
        m_rs->FindFirst("Object_ID = 'M-3'");
        m_rs->Edit();
        m_rs->SetValue(2, "changed");
        m_rs->Update();
        t.Commit();
    }

    std::shared_ptr<Recordset> m_rs;
};

TEST_F(TransactionTest, CommitStoresEveryRow) {
    Command();
    EXPECT_EQ(OnDisk(), QStringList({"M-1", "M-3", "M-4", "|", "M-2"}));
    EXPECT_EQ(Walk(*m_rs), QStringList({"M-1", "M-3", "M-4"}));
    EXPECT_EQ(Transaction::OpenCount(), 0);
}

TEST_F(TransactionTest, EveryInjectedFailureLeavesTheFileAndTheRecordsetsAsBefore) {
    faults::Reset();
    Command();
    const int writes = faults::Writes();
    EXPECT_EQ(writes, 6);  // BEGIN, four statements, COMMIT

    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE(n);
        TearDown();
        m_db.reset();
        m_rs.reset();
        QFile::remove(m_path);
        SetUp();
        auto filtered = [&] {
            m_rs->SetFilter("Object_ID Like 'M-*'");
            return m_rs->OpenRecordset();
        }();
        m_rs->FindFirst("Object_ID = 'M-2'");
        faults::FailWrite(n, SQLITE_FULL);
        EXPECT_EQ(FailureOf([&] { Command(); }), 3026);
        EXPECT_EQ(Transaction::OpenCount(), 0);
        EXPECT_EQ(OnDisk(), QStringList({"M-1", "M-2", "M-3", "|"}));
        // The rows of the rolled-back command are gone from every recordset,
        // the deleted one is back where a whole table is shown, and the
        // edited value reads as stored.
        EXPECT_EQ(Walk(*m_rs), QStringList({"M-1", "M-2", "M-3"}));
        EXPECT_EQ(Walk(*filtered), QStringList({"M-1", "M-2", "M-3"}));
        m_rs->FindFirst("Object_ID = 'M-3'");
        EXPECT_EQ(m_rs->Text(2), "e3");
        EXPECT_EQ(m_db->OpenRecordset("Link")->RecordCount(), 0);
    }
}

TEST_F(TransactionTest, TheCurrentRecordStaysOnItsRowOrHasNoneAfterARollback) {
    {
        Transaction t(*m_db);
        Add(*m_rs, {"四", "M-4", "e4"});
        m_rs->MoveLast();
        EXPECT_EQ(m_rs->Text(1), "M-4");
    }
    // The current row was rolled back: no current record, never a stale row.
    EXPECT_EQ(FailureOf([&] { m_rs->Text(1); }), 3021);
    m_rs->MoveNext();
    EXPECT_TRUE(m_rs->Eof());

    m_rs->FindFirst("Object_ID = 'M-2'");
    {
        Transaction t(*m_db);
        Add(*m_rs, {"四", "M-4", "e4"});
    }
    EXPECT_EQ(m_rs->Text(1), "M-2");
    EXPECT_EQ(m_rs->RecordCount(), 3);
}

TEST_F(TransactionTest, NestedScopesJoinTheOuterOne) {
    {
        Transaction outer(*m_db);
        {
            Transaction inner(*m_db);
            Add(*m_rs, {"四", "M-4", "e4"});
            inner.Commit();
        }
        EXPECT_EQ(Transaction::OpenCount(), 1);
        // Not on disk until the outer commit.
        EXPECT_EQ(OnDisk().size(), 4);
        outer.Commit();
    }
    EXPECT_EQ(OnDisk(), QStringList({"M-1", "M-2", "M-3", "M-4", "|"}));

    // An inner scope left without a commit undoes the whole command.
    {
        Transaction outer(*m_db);
        Add(*m_rs, {"五", "M-5", "e5"});
        { Transaction inner(*m_db); }
        EXPECT_EQ(FailureOf([&] { outer.Commit(); }), 3000);
    }
    EXPECT_EQ(OnDisk(), QStringList({"M-1", "M-2", "M-3", "M-4", "|"}));
    EXPECT_EQ(Walk(*m_rs), QStringList({"M-1", "M-2", "M-3", "M-4"}));
}

TEST_F(TransactionTest, AMovedTransactionCommitsOnce) {
    auto begin = [&] { return Transaction(*m_db); };
    Transaction t = begin();
    Add(*m_rs, {"四", "M-4", "e4"});
    Transaction moved(std::move(t));
    t.Commit();  // moved from: nothing
    EXPECT_EQ(Transaction::OpenCount(), 1);
    moved.Commit();
    EXPECT_EQ(Transaction::OpenCount(), 0);
    EXPECT_EQ(OnDisk().size(), 5);
}

TEST_F(TransactionTest, AWriteLockHeldElsewhereIsReportedAndChangesNothing) {
    auto other = Database::Open(m_path);
    Transaction holding(*other);
    Add(*other->OpenRecordset("Link"), {"M-1", "M-3"});
    EXPECT_EQ(FailureOf([&] { Transaction t(*m_db); }), 3218);
    EXPECT_EQ(Transaction::OpenCount(), 1);
    EXPECT_EQ(m_rs->RecordCount(), 3);
}

// The file may not grow beyond `bytes` while it lives, as under a
// file-size limit (ulimit -f): a write beyond it fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int);
};

// A command that needs the file to grow, and changes rows on its last pages.
class GrowingCommandTest : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        Transaction t(*m_db);
        for (int i = 0; i < 200; ++i) Add(*m_rs, {Row(i), QStringLiteral("X-%1").arg(i), Row(i)});
        t.Commit();
    }
    static QString Row(int i) { return QString(50, QChar(u'a' + i % 26)); }
    void Command() {
        Transaction t(*m_db);
        for (int i = 0; i < 200; ++i) Add(*m_rs, {Row(i), QStringLiteral("Y-%1").arg(i), Row(i)});
        m_rs->FindFirst("Object_ID = 'X-199'");
        m_rs->Edit();
        m_rs->SetValue(2, "changed");
        m_rs->Update();
        t.Commit();
    }
    QString Journal() const { return m_path + QStringLiteral("-journal"); }
};

// Where the file may not grow at all, the command fails as on a full disk
// and the file and its folder are as before at once.
TEST_F(GrowingCommandTest, AFileThatMayNotGrowIsAsBeforeAtOnce) {
    const QByteArray before = testsupport::ReadAll(m_path);
    {
        FileSizeLimit limit(rlim_t(before.size()));
        EXPECT_EQ(FailureOf([&] { Command(); }), 3026);
        EXPECT_EQ(testsupport::ReadAll(m_path), before);
        EXPECT_FALSE(QFile::exists(Journal()));
        EXPECT_EQ(m_db->WriteRefusal(), 0);
    }
    EXPECT_EQ(m_rs->RecordCount(), 203);
    Command();
    EXPECT_EQ(m_rs->RecordCount(), 403);
}

// Where even the rollback cannot write the file back (its last pages lie
// beyond the limit), the command says so, nothing more is written, and the
// first look once the file may be written again puts it back as it was.
TEST_F(GrowingCommandTest, ARollbackThatCannotCompleteRefusesWritesUntilTheFileIsBack) {
    const QByteArray before = testsupport::ReadAll(m_path);
    {
        FileSizeLimit limit(rlim_t(before.size() - 3 * 4096));
        EXPECT_EQ(FailureOf([&] { Command(); }), 3035);
        EXPECT_EQ(m_db->WriteRefusal(), 3035);
        const QByteArray halfWay = testsupport::ReadAll(m_path);
        EXPECT_EQ(FailureOf([&] { Command(); }), 3035);
        EXPECT_EQ(FailureOf([&] { Add(*m_db->OpenRecordset("Link"), {"M-1", "M-2"}); }), 3035);
        EXPECT_EQ(FailureOf([&] { m_db->Execute("CREATE TABLE X (A TEXT(1))"); }), 3035);
        EXPECT_EQ(testsupport::ReadAll(m_path), halfWay) << "written after the failure";
        // Reading fails for the same reason meanwhile.
        EXPECT_EQ(FailureOf([&] { m_rs->FindFirst("Object_ID = 'X-1'"); }), 3035);
    }
    m_rs->FindFirst("Object_ID = 'X-199'");
    EXPECT_EQ(m_rs->Text(2), Row(199));
    EXPECT_EQ(m_rs->RecordCount(), 203);
    EXPECT_EQ(testsupport::ReadAll(m_path), before);
    EXPECT_FALSE(QFile::exists(Journal()));
    EXPECT_EQ(m_db->WriteRefusal(), 0);
    Command();
    EXPECT_EQ(m_rs->RecordCount(), 403);
}

// Two instances of the program on one file.
class SecondConnectionTest : public TransactionTest {
protected:
    void SetUp() override {
        TransactionTest::SetUp();
        m_other = Database::Open(m_path);
        m_otherMain = m_other->OpenRecordset("Main");
    }
    std::shared_ptr<Database> m_other;
    std::shared_ptr<Recordset> m_otherMain;
};

TEST_F(SecondConnectionTest, RowsAddedElsewhereAreFoundListedAndWalked) {
    Add(*m_rs, {"四", "M-4", "e4"});
    m_otherMain->FindFirst("Object_ID = 'M-4'");
    ASSERT_FALSE(m_otherMain->NoMatch());
    EXPECT_EQ(m_otherMain->Text(0), "四");
    EXPECT_EQ(m_otherMain->RecordCount(), 4);
    m_otherMain->SetFilter("Name Like '*'");
    EXPECT_EQ(Walk(*m_otherMain->OpenRecordset()), QStringList({"M-1", "M-2", "M-3", "M-4"}));
    // A row of the same unique key is refused, as one this instance added.
    EXPECT_EQ(FailureOf([&] { Add(*m_otherMain, {"四", "M-4", "x"}); }), 3022);
}

TEST_F(SecondConnectionTest, RowsDeletedOrChangedElsewhereAreSeen) {
    m_otherMain->FindFirst("Object_ID = 'M-2'");
    m_rs->FindFirst("Object_ID = 'M-2'");
    m_rs->Delete();
    m_rs->FindFirst("Object_ID = 'M-3'");
    m_rs->Edit();
    m_rs->SetValue(2, "changed");
    m_rs->Update();

    // The cursor that stood on the deleted row has none.
    m_otherMain->FindFirst("Object_ID = 'M-9'");
    EXPECT_EQ(FailureOf([&] { m_otherMain->Text(1); }), 3021);
    m_otherMain->FindFirst("Object_ID = 'M-3'");
    EXPECT_EQ(m_otherMain->Text(2), "changed");
    EXPECT_EQ(Walk(*m_otherMain), QStringList({"M-1", "M-3"}));
}

TEST_F(SecondConnectionTest, AnUpdateOfARowDeletedElsewhereStoresNothing) {
    m_otherMain->FindFirst("Object_ID = 'M-2'");
    m_otherMain->Edit();
    m_otherMain->SetValue(2, "late");
    m_rs->FindFirst("Object_ID = 'M-2'");
    m_rs->Delete();
    EXPECT_EQ(FailureOf([&] { m_otherMain->Update(); }), 3021);
    EXPECT_EQ(OnDisk(), QStringList({"M-1", "M-3", "|"}));
}

}  // namespace

namespace {

// The other instance's command still holds the write lock when this one
// begins; its commit comes while this one waits for the lock. What the
// transaction then looks up must include it: its checks decide what it may
// write.
TEST_F(SecondConnectionTest, ATransactionSeesTheCommitItsLockWaitedFor) {
    EXPECT_EQ(m_rs->RecordCount(), 3);  // what this connection has seen so far
    m_rs->FindFirst("Object_ID = 'M-2'");
    // The other instance, as SQLite alone: its own thread may end it.
    sqlite3* elsewhere = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(m_path.toUtf8().constData(), &elsewhere, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(elsewhere,
                           "BEGIN IMMEDIATE; INSERT INTO Main VALUES ('四', 'M-4', 'e4'); "
                           "DELETE FROM Main WHERE Object_ID = 'M-2';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::thread committer([elsewhere] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(elsewhere, "COMMIT", nullptr, nullptr, nullptr);
    });
    {
        Transaction t(*m_db);
        m_rs->FindFirst("Object_ID = 'M-4'");
        EXPECT_FALSE(m_rs->NoMatch());
        EXPECT_EQ(Walk(*m_db->OpenRecordset("Main")), QStringList({"M-1", "M-3", "M-4"}));
        t.Commit();
    }
    committer.join();
    sqlite3_close(elsewhere);
}

}  // namespace
