// The store of texts read out of files: what it keeps per document, its
// replacement when it is damaged or not of its mark, two writers at once,
// and the parallel search of its pages.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <thread>

#include "dbtest.h"
#include "platform/busy.h"
#include "platform/db/textstore.h"

using platform::db::CompileCriteria;
using platform::db::FindInTextStore;
using platform::db::kTextStoreTextColumn;
using platform::db::StoredDocument;
using platform::db::TextStore;
using platform::db::TextStoreHit;
using platform::db::TextStoreMark;

namespace {

constexpr TextStoreMark kMark{.applicationId = 0x12345678, .formatVersion = 3};

// Nothing is read from a real file: size is the name's length in UTF-16 units and sha256 merely
// its UTF-8 bytes, so "c.txt" gives size 5 and the same name gives the same record each time.
StoredDocument Doc(const QString& name, int outcome = 0, bool paged = false) {
    StoredDocument d;
    d.name = name;
    d.size = name.size();
    d.modified = 1000;
    d.sha256 = name.toUtf8();
    d.outcome = outcome;
    d.paged = paged;
    return d;
}

std::int64_t PragmaOf(const QString& path, const char* pragma) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = -1;
    if (sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    // The statement goes before the connection, since sqlite3_close refuses to close while one is
    // unfinalized. A null statement, left by a failed prepare, is a harmless no-op here.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

QStringList Names(const std::vector<StoredDocument>& documents) {
    QStringList names;
    for (const StoredDocument& d : documents) names << d.name;
    names.sort();
    return names;
}

// "name page what" per hit, sorted.
QStringList Listed(const std::vector<TextStoreHit>& hits) {
    QStringList out;
    for (const TextStoreHit& h : hits)
        out << QStringLiteral("%1 %2 %3").arg(h.name).arg(h.page).arg(h.what);
    out.sort();
    return out;
}

class TextStoreTest : public testsupport::TempDirTest {
protected:
    // The word is pasted into the pattern unescaped, so a quote or wildcard in it would change the
    // criterion. An empty optional means the search gave no answer, as the tests expect for a
    // missing or foreign store.
    std::optional<std::vector<TextStoreHit>> Find(const QString& word, int threads = 3) {
        const auto criteria = CompileCriteria(
            kTextStoreTextColumn + QStringLiteral(" Like '*") + word + QStringLiteral("*'"),
            {kTextStoreTextColumn});
        return FindInTextStore(
            store, kMark, criteria,
            [](std::string_view text) {
                // Decoding comes before the cut, so the six are UTF-16 units and no multi-byte
                // character is split: "WHALE 鯨" gives "WHALE " with its trailing space.
                return QString::fromUtf8(text.data(), qsizetype(text.size())).left(6);
            },
            never, threads);
    }
    QString store = path(QStringLiteral("kb.store"));
    const std::atomic<bool> never{false};
};

TEST_F(TextStoreTest, KeepsDocumentsAndFindsTheFirstMatchingPageOfEach) {
    {
        auto s = TextStore::Open(store, kMark);
        TextStore::Batch batch;
        batch.put.push_back(
            {Doc(QStringLiteral("a.pdf"), 0, true),
             {QStringLiteral("表紙"), QStringLiteral("鯨の話 Whale"), QStringLiteral("また鯨")}});
        batch.put.push_back({Doc(QStringLiteral("b.txt")), {QStringLiteral("WHALE 鯨")}});
        batch.put.push_back({Doc(QStringLiteral("c.txt")), {QStringLiteral("何もない")}});
        // A document may have an outcome but no pages. It still counts among the documents and is
        // looked up by its outcome 2 at the end.
        batch.put.push_back({Doc(QStringLiteral("d.bin"), 2), {}});
        s->Write(batch);
        // A document read again: its pages in place of the old ones; one
        // touched keeps its text; one removed goes with its pages.
        batch = {};
        batch.put.push_back({Doc(QStringLiteral("c.txt")), {QStringLiteral("今は鯨")}});
        StoredDocument touched = Doc(QStringLiteral("b.txt"));
        touched.modified = 2000;
        batch.touched.push_back(touched);
        batch.removed << QStringLiteral("a.pdf");
        s->Write(batch);
        const auto documents = s->Documents();
        EXPECT_EQ(Names(documents), (QStringList{"b.txt", "c.txt", "d.bin"}));
        for (const StoredDocument& d : documents) {
            if (d.name == QLatin1String("b.txt")) {
                EXPECT_EQ(d.modified, 2000);
            }
        }
    }
    EXPECT_EQ(PragmaOf(store, "PRAGMA application_id"), kMark.applicationId);
    EXPECT_EQ(PragmaOf(store, "PRAGMA user_version"), kMark.formatVersion);
    // The first batch wrote 3 + 1 + 1 + 0 = 5 pages. Removing a.pdf takes three and c.txt swaps
    // one for one, which leaves one each for b.txt and c.txt.
    EXPECT_EQ(PragmaOf(store, "SELECT count(*) FROM Page"), 2);
    for (int threads : {1, 4}) {
        const auto hits = Find(QStringLiteral("鯨"), threads);
        ASSERT_TRUE(hits);
        EXPECT_EQ(Listed(*hits), (QStringList{"b.txt 1 WHALE ", "c.txt 1 今は鯨"}));
    }
    // Folded as Like folds: letter case and width.
    ASSERT_TRUE(Find(QStringLiteral("ｗｈａｌｅ")));
    EXPECT_EQ(Listed(*Find(QStringLiteral("ｗｈａｌｅ"))), (QStringList{"b.txt 1 WHALE "}));

    auto s = TextStore::Open(store, kMark);
    TextStore::Batch batch;
    // Pages two and three both match; the hit must name page 2, counted from 1.
    batch.put.push_back(
        {Doc(QStringLiteral("e.pdf"), 0, true),
         {QStringLiteral("一"), QStringLiteral("二の鯨"), QStringLiteral("三の鯨")}});
    s->Write(batch);
    const auto hits = Find(QStringLiteral("鯨"));
    ASSERT_TRUE(hits);
    EXPECT_TRUE(Listed(*hits).contains(QStringLiteral("e.pdf 2 二の鯨")));
    EXPECT_EQ(Names(platform::db::StoredDocumentsWithOutcome(store, kMark, 2)),
              QStringList{"d.bin"});
}

TEST_F(TextStoreTest, ADamagedOrForeignFileIsMadeAnewAndNeverSearched) {
    const struct {
        const char* what;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"garbage", [](const QString& p) { testsupport::WriteAll(p, QByteArray(8192, 'x')); }},
        {"empty file", [](const QString& p) { testsupport::WriteAll(p, {}); }},
        {"another mark",
         [](const QString& p) { TextStore::Open(p, {.applicationId = 0x1, .formatVersion = 1}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(store);
        c.make(store);
        // The search comes before Open, which would replace the file and hide whether the search
        // itself turns it down.
        EXPECT_FALSE(Find(QStringLiteral("鯨")));
        auto s = TextStore::Open(store, kMark);
        EXPECT_TRUE(s->Documents().empty());
        s.reset();
        EXPECT_EQ(PragmaOf(store, "PRAGMA application_id"), kMark.applicationId);
    }
    QFile::remove(store);
    EXPECT_FALSE(Find(QStringLiteral("鯨")));
    EXPECT_TRUE(platform::db::StoredDocumentsWithOutcome(store, kMark, 2).empty());
}

TEST_F(TextStoreTest, TwoWritersAtOnceLoseNothing) {
    // Creates the store before the threads start, so that both writers open an existing file.
    TextStore::Open(store, kMark);
    auto writer = [&](const QString& prefix) {
        auto s = TextStore::Open(store, kMark);
        for (int b = 0; b < 20; ++b) {
            TextStore::Batch batch;
            for (int i = 0; i < 5; ++i)
                batch.put.push_back(
                    {Doc(prefix + QString::number(b * 5 + i)), {QStringLiteral("鯨 ") + prefix}});
            s->Write(batch);
        }
    };
    // An exception leaving a std::thread would end the program, so each thread keeps its own in a
    // separate slot, read only after the joins.
    std::exception_ptr failures[2];
    std::thread one([&] { failures[0] = platform::CaughtFailure([&] { writer("a"); }); });
    std::thread two([&] { failures[1] = platform::CaughtFailure([&] { writer("b"); }); });
    one.join();
    two.join();
    EXPECT_FALSE(failures[0]);
    EXPECT_FALSE(failures[1]);
    // Two writers times 20 batches times 5 documents; the names run from a0 to a99 and b0 to b99,
    // so none replaces another.
    EXPECT_EQ(TextStore::Open(store, kMark)->Documents().size(), 200u);
    const auto hits = Find(QStringLiteral("鯨"));
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->size(), 200u);
}

TEST_F(TextStoreTest, ACancelledSearchGivesNothing) {
    auto s = TextStore::Open(store, kMark);
    TextStore::Batch batch;
    batch.put.push_back({Doc(QStringLiteral("a")), {QStringLiteral("鯨")}});
    s->Write(batch);
    const std::atomic<bool> cancelled{true};
    const auto criteria = CompileCriteria(kTextStoreTextColumn + QStringLiteral(" Like '*鯨*'"),
                                          {kTextStoreTextColumn});
    // The stored page matches, so the empty result comes from the flag, which is set before the
    // search begins.
    EXPECT_FALSE(FindInTextStore(store, kMark, criteria, {}, cancelled));
}

}  // namespace
