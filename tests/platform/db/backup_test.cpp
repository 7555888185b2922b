// Copies taken with the online backup API, whose writes reach the new file
// gathered into runs: a copy many runs long holds its source's pages where
// the source holds them, and a write that fails anywhere in the copy, the
// last run included, fails the copy and leaves no file.

#include "platform/db/backup.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <QFile>
#include <csignal>

#include "dbtest.h"

using dbtest::FailureOf;
using platform::db::CopyDatabase;
using testsupport::ReadAll;

namespace {

class BackupCopyTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        source = path(QStringLiteral("source.mdb"));
        target = path(QStringLiteral("copy.mdb"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &db), SQLITE_OK);
        // Rows, an index and overflow pages: a few megabytes, many runs.
        const char* sql =
            "CREATE TABLE Main (Name TEXT, Object_ID TEXT UNIQUE, Explanation TEXT);"
            "CREATE TABLE RefDoc (Name TEXT, Object_ID TEXT, Explanation MEMO);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO Main SELECT 'item' || i, printf('M-%06d', i), hex(randomblob(40)) "
            "FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
            "INSERT INTO RefDoc SELECT 'doc' || i, printf('R-%06d', i), hex(randomblob(3000)) "
            "FROM n;";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    const QStringList tables{QStringLiteral("Main"), QStringLiteral("RefDoc")};
    QString source;
    QString target;
};

// The file's bytes but for the header fields a copy renews: the change
// counter, the schema cookie and the version that goes with them.
QByteArray PagesOf(const QString& file) {
    QByteArray bytes = ReadAll(file);
    if (bytes.size() >= 100) {
        bytes.replace(24, 4, QByteArray(4, '\0'));
        bytes.replace(40, 4, QByteArray(4, '\0'));
        bytes.replace(92, 8, QByteArray(8, '\0'));
    }
    return bytes;
}

TEST_F(BackupCopyTest, HoldsEachPageOfItsSourceWhereTheSourceHoldsIt) {
    const auto facts = CopyDatabase(source, target, {tables, QString(), QString()});
    EXPECT_EQ(facts.counts, (std::vector<std::int64_t>{20000, 600}));
    const QByteArray copied = PagesOf(target);
    EXPECT_GT(copied.size(), 4 << 20);
    const QByteArray original = PagesOf(source);
    ASSERT_EQ(copied.size(), original.size());
    qsizetype differs = 0;
    while (differs < copied.size() && copied[differs] == original[differs]) ++differs;
    EXPECT_EQ(differs, copied.size()) << "the first byte that differs";
    platform::db::VerifyCopy(target, tables, facts.counts);
}

// The file system refuses to let the copy grow past a size, as a full disk
// would: at the first run, in the middle, within the last run.
TEST_F(BackupCopyTest, AWriteThatFailsFailsTheCopyAndLeavesNoFile) {
    const qint64 size = QFileInfo(source).size();
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    for (const qint64 limit : {qint64(4096), size / 2, size - 4096}) {
        SCOPED_TRACE(limit);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(limit);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const long failure = FailureOf([&] {
            CopyDatabase(source, target, {tables, QString(), QString()});
        });
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_NE(failure, 0);
        EXPECT_FALSE(QFile::exists(target));
        QFile::remove(target);
    }
    std::signal(SIGXFSZ, previous);
}

}  // namespace
