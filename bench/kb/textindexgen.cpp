/*
 * Builds a text index of seeded random Japanese text and reads it back through raw SQLite. The
 * generator draws each text from one shared random engine, passes the texts to the text store in
 * batches and renames the finished file into place. The readers take the path of an index that
 * already exists, and each opens a read-only connection of its own for the length of the call.
 */
#include "kb/textindexgen.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string_view>

#include "filetext/textindex.h"
#include "platform/db/textstore.h"

namespace {

constexpr int kCharsPerFile = 17000;  // about 50 KB of UTF-8
// A text of exactly 17,000 characters gives ten pages; the usual overshoot of a few characters
// adds a short eleventh.
constexpr int kCharsPerPage = 1700;

QString GeneratedText(std::mt19937& random, bool withOneCharacter, int rareAt) {
    static const QStringList words = {
        QStringLiteral("知識"),   QStringLiteral("ベース"),   QStringLiteral("は"),
        QStringLiteral("定義"),   QStringLiteral("と"),       QStringLiteral("文献"),
        QStringLiteral("を"),     QStringLiteral("結び付け"), QStringLiteral("て"),
        QStringLiteral("保存"),   QStringLiteral("する"),     QStringLiteral("。"),
        QStringLiteral("分類"),   QStringLiteral("の"),       QStringLiteral("階層"),
        QStringLiteral("資料"),   QStringLiteral("が"),       QStringLiteral("見つかる"),
        QStringLiteral("研究"),   QStringLiteral("報告"),     QStringLiteral("、"),
        QStringLiteral("契約書"), QStringLiteral("に"),       QStringLiteral("関する"),
        QStringLiteral("説明"),   QStringLiteral("東京"),     QStringLiteral("大阪"),
        QStringLiteral("データ"), QStringLiteral("システム"), QStringLiteral("設計"),
        QStringLiteral("画面"),   QStringLiteral("検索"),     QStringLiteral("結果"),
        QStringLiteral("年度"),   QStringLiteral("予算"),     QStringLiteral("計画"),
        QStringLiteral("ページ"), QStringLiteral("表"),       QStringLiteral("図"),
        QStringLiteral("2024"),   QStringLiteral("lorivex"),  QStringLiteral(" ")};
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> common(0, 199);
    std::uniform_int_distribution<int> oneCharacter(0, 999);
    QString text;
    // The last round starts at 16,999 characters at most and adds up to 2 + 1 + 2 + 7 = 12, so 16
    // spare ones prevent a reallocation.
    text.reserve(kCharsPerFile + 16);
    while (text.size() < kCharsPerFile) {
        // Words average about 2.1 characters, so a text takes some 7,900 rounds and gets about 40
        // common words.
        if (common(random) == 0) text += kTextCommonWord;
        // The draw happens only for files that take this word, so changing which files do shifts
        // the random sequence for all text after it.
        if (withOneCharacter && oneCharacter(random) == 0) text += kTextOneCharacterWord;
        // The rare word goes in at the first word boundary at or past rareAt; resetting it to -1
        // prevents a second one.
        if (rareAt >= 0 && text.size() >= rareAt) {
            text += kTextRareWord;
            rareAt = -1;
        }
        text += words[pick(random)];
    }
    return text;
}

// A read-only connection to the index.
class RawIndex {
public:
    // Without SQLite's mutex, a connection must not be used by two threads at once.
    RawIndex(const QString& path, bool mapped) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the index");
        if (mapped) sqlite3_exec(m_db, "PRAGMA mmap_size = 4294967296", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses while a statement is open, so callers finalize theirs before the
    // RawIndex goes out of scope.
    ~RawIndex() { sqlite3_close(m_db); }
    RawIndex(const RawIndex&) = delete;
    RawIndex& operator=(const RawIndex&) = delete;
    // The caller owns the returned statement.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return stmt;
    }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace

void GenerateTextIndex(const QString& path, const QStringList& names, int rareEvery) {
    // An existing file is kept as it is: new names, words or rareEvery take effect only once it is
    // deleted.
    if (QFileInfo::exists(path)) return;
    std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    {
        // The store lives in this block so that it is released before the rename.
        auto store = platform::db::TextStore::Open(part, kTextIndexMark);
        std::mt19937 random(20270104);
        std::uniform_int_distribution<int> at(0, kCharsPerFile - 1);
        platform::db::TextStore::Batch batch;
        for (int i = 0; i < names.size(); ++i) {
            const bool paged = i % 3 == 0;
            // With rareEvery 100 these are files 77, 177, 277 and so on; rareEvery must not be
            // zero.
            const int rareAt = i % rareEvery == 777 % rareEvery ? at(random) : -1;
            const QString text = GeneratedText(random, i % 10 == 0, rareAt);
            platform::db::StoredDocument d;
            d.name = names[i];
            d.size = text.size() * 3;
            d.modified = 1700000000000 + i;
            // Not a digest, just a distinct value per document.
            d.sha256 = QByteArray::number(i);
            d.paged = paged;
            QStringList pages;
            if (paged)
                for (qsizetype p = 0; p < text.size(); p += kCharsPerPage)
                    pages << text.mid(p, kCharsPerPage);
            else
                pages << text;
            batch.put.emplace_back(std::move(d), std::move(pages));
            // Writing every 200 files keeps only about 7 MB of text in memory.
            if (batch.put.size() == 200) {
                store->Write(batch);
                batch = {};
            }
        }
        store->Write(batch);
    }
    QFile::rename(part, path);
}

std::set<std::int64_t> RawFindInTextIndex(const QString& path, const QString& word,
                                          std::int64_t first, std::int64_t last, bool mapped) {
    RawIndex index(path, mapped);
    sqlite3_stmt* stmt =
        index.Prepare("SELECT Document, Text FROM Page WHERE rowid BETWEEN ?1 AND ?2");
    sqlite3_bind_int64(stmt, 1, first);
    sqlite3_bind_int64(stmt, 2, last);
    // The pattern only points into these bytes, so they must outlive the loop.
    const QByteArray needle = word.toUtf8();
    const std::string_view pattern(needle.constData(), std::size_t(needle.size()));
    // A set, so a document with hits on several pages counts once.
    std::set<std::int64_t> hits;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The text is fetched before its length, so that the byte count is that of the UTF-8 form;
        // the pointer holds only until the next step.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const std::string_view page(text, std::size_t(sqlite3_column_bytes(stmt, 1)));
        if (page.find(pattern) != std::string_view::npos)
            hits.insert(sqlite3_column_int64(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return hits;
}

std::int64_t TextIndexPageRows(const QString& path) {
    RawIndex index(path, false);
    // An empty table still yields one row, holding NULL, which reads as 0.
    sqlite3_stmt* stmt = index.Prepare("SELECT max(rowid) FROM Page");
    sqlite3_step(stmt);
    const std::int64_t n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

std::map<std::int64_t, QString> TextIndexDocumentNames(const QString& path) {
    RawIndex index(path, false);
    sqlite3_stmt* stmt = index.Prepare("SELECT Id, Name FROM Document");
    std::map<std::int64_t, QString> names;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names[sqlite3_column_int64(stmt, 0)] =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    return names;
}
