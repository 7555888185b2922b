// A worker's read-only look at a file: the rows of a range of texts and the
// count of rows without a match, with and without an index to find them by.

#include "platform/db/filereader.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QFile>
#include <atomic>

#include "support/fixtures.h"

using platform::db::FileReader;

namespace {

// Writes a small SQLite file with plain sqlite3 calls, then reads it back through a FileReader and
// compares the rows and counts with values worked out from the fixture. Make runs first in each
// test, because the reader is given the path of a finished file; cancel is shared with the reader
// and stays false throughout.
class FileReaderTest : public testsupport::TempDirTest {
protected:
    // Items i1..i6 (i6 NULL), of which i2, i4 and the NULL have no mark;
    // marks on texts across the ASCII and the Japanese range.
    QString Make(bool indexed) {
        // Two names, because one test builds both variants in turn and CREATE TABLE would fail in
        // a file that already has the tables.
        const QString file =
            path(indexed ? QStringLiteral("indexed.db") : QStringLiteral("plain.db"));
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        const QByteArray sql = QByteArray(
                                   "CREATE TABLE item (id TEXT);"
                                   "CREATE TABLE mark (k TEXT, id TEXT);"
                                   "INSERT INTO item VALUES ('i1'), ('i2'), ('i3'), ('i4'), "
                                   "('i5'), (NULL);"
                                   "INSERT INTO mark VALUES ('A', 'i1'), ('A-B', 'i3'), "
                                   "('B', 'i5'), ('日', 'i1'), ('日-本', 'i5'), ('C', NULL);") +
                               (indexed ? "CREATE INDEX mark_id ON mark (id);" : "");
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        return file;
    }
    // An atomic can't be copied, so the reader refers to this one; as a fixture member it outlives
    // the readers local to each test.
    std::atomic<bool> cancel{false};
};

TEST_F(FileReaderTest, ReadsTheRowsOfARangeOfTexts) {
    FileReader reader(Make(false), cancel);
    // The lower bound is included, the upper one is not, and an empty bound leaves that side open.
    // Rows come in insertion order, so "C" follows the Japanese texts. "A-" to "A." catches just
    // the texts starting with "A-", since '.' directly follows '-' in ASCII.
    const struct {
        QString from, to;
        QStringList keys;
    } cases[] = {
        {QString(), QString(), {"A", "A-B", "B", "日", "日-本", "C"}},
        {QString(), QStringLiteral("B"), {"A", "A-B"}},
        {QStringLiteral("B"), QStringLiteral("日"), {"B", "C"}},
        {QStringLiteral("日"), QString(), {"日", "日-本"}},
        {QStringLiteral("A-"), QStringLiteral("A."), {"A-B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from + u'…' + c.to).toStdString());
        QStringList keys;
        reader.ForEachRow(QStringLiteral("mark"), {QStringLiteral("k")},
                          {QStringLiteral("k"), c.from, c.to}, [&](const FileReader::Cells& row) {
                              // No k in the fixture is NULL, so the cell is dereferenced
                              // unchecked.
                              keys << QString::fromUtf8(row[0]->data(), qsizetype(row[0]->size()));
                          });
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(FileReaderTest, CountsTheRowsWithoutAMatchWithOrWithoutAnIndex) {
    for (bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "indexed" : "no index");
        FileReader reader(Make(indexed), cancel);
        const QString item = QStringLiteral("item"), mark = QStringLiteral("mark"),
                      id = QStringLiteral("id");
        // i2, i4 and the NULL item count. The mark with a NULL id must not disturb this: a NOT IN
        // over those ids would yield no rows.
        EXPECT_EQ(reader.CountWithoutMatch(item, id, mark, id), 3);
        const auto rowids = reader.RowidBounds(item);
        ASSERT_TRUE(rowids.has_value());
        EXPECT_EQ(*rowids, FileReader::Rowids(1, 6));
        // The two halves add up to the whole: i2 in rowids 1 to 3, i4 and the NULL in 4 to 6.
        EXPECT_EQ(reader.CountWithoutMatch(item, id, mark, id, FileReader::Rowids{1, 3}), 1);
        EXPECT_EQ(reader.CountWithoutMatch(item, id, mark, id, FileReader::Rowids{4, 6}), 2);
    }
}

}  // namespace
