/*
 * Builds SQLite knowledge base files of a requested shape and caches them on disk by that shape. A
 * missing file is created under a temporary name, given either the program's own schema or a plain
 * one without indexes, filled, and then renamed. Filling goes through one connection and one
 * transaction: items first, then categories, then the classifications and links that refer to
 * them. All content is computed from running numbers, with no random source, so the same shape
 * gives the same rows. SQLite failures while opening, preparing or inserting surface as
 * exceptions.
 */
#include "kbgen.h"

#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "db/dbfile.h"
#include "platform/db/database.h"

namespace {

// The seven tables as another tool makes them: the columns in the program's
// order, all plain TEXT.
const char* const kElsewhereSchema[] = {
    "CREATE TABLE Main (Name TEXT, Object_ID TEXT, Explanation TEXT)",
    "CREATE TABLE RefDoc (Name TEXT, Object_ID TEXT, Explanation TEXT)",
    "CREATE TABLE RefFile (Name TEXT, Object_ID TEXT, Explanation TEXT)",
    "CREATE TABLE OpenApp (AppName TEXT, Path TEXT)",
    "CREATE TABLE Link (Link_Object_ID TEXT, Object_ID TEXT)",
    "CREATE TABLE Category_ID (Category_ID TEXT, Name TEXT)",
    "CREATE TABLE Category (Category_ID TEXT, Object_ID TEXT)",
};

// Owns one connection, creating the file when it does not exist. Insert objects borrow the handle,
// so they must be gone before this is destroyed: sqlite3_close refuses to close while a statement
// is still prepared.
class Raw {
public:
    explicit Raw(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~Raw() { sqlite3_close(m_db); }
    // Accepts several statements separated by semicolons and stops at the first that fails.
    void Exec(const char* sql) {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    sqlite3* db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared INSERT, reused for many rows. Declare it after its Raw, so that it is finalized
// first.
class Insert {
public:
    Insert(Raw& raw, const char* sql) : m_db(raw.db()) {
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    // Values go to the placeholders in order and must match them in number: bindings survive a
    // reset, so a value left out would repeat the one from the row before.
    void Row(std::initializer_list<QString> values) {
        int i = 0;
        for (const QString& v : values) {
            const QByteArray bytes = v.toUtf8();
            sqlite3_bind_text(m_stmt, ++i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(m_stmt) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// About 2 KB of UTF-8 per document, a different cut of the text each time.
QString DocumentText(int i) {
    static const QString base = [] {
        const QString phrase = QStringLiteral(
            "知識ベースは、定義と文献とファイルを互いに結び付けて保存する仕組みである。"
            "分類の階層をたどれば、関連する資料がすぐに見つかる。");
        QString text;
        while (text.size() < 1400) text += phrase;
        return text;
    }();
    // The offset is at most 699, and 699 + 680 = 1379 lies within the 1400 or more characters of
    // base, so each cut has its full length. At three bytes a character that is 2040 bytes.
    return base.mid(i % 700, 680);
}

// Categories breadth first, eight children per node (more when five levels
// of eight do not hold them all), at most five levels.
std::vector<QString> CategoryIds(int count) {
    // The sum is 37,448. For 50,000 categories the tree takes twelve children per node, which has
    // room for 271,452 in five levels.
    const int children = count <= 8 + 64 + 512 + 4096 + 32768 ? 8 : 12;
    std::vector<QString> ids;
    // Serves as the queue of the breadth-first walk; the empty string stands for the root, which
    // gets no row. A count of 10 yields A to H, then A-A and A-B.
    std::vector<QString> parents{QString()};
    for (std::size_t p = 0; p < parents.size() && int(ids.size()) < count; ++p) {
        // This must be a copy: the push_back below can reallocate the vector and would leave a
        // reference dangling.
        const QString parent = parents[p];
        // The level is the number of dashes plus one: A-B has one dash and is at level 2.
        const int depth = parent.isEmpty() ? 0 : int(parent.count(u'-')) + 1;
        if (depth == 5) continue;
        for (int c = 0; c < children && int(ids.size()) < count; ++c) {
            const QChar code(u'A' + c);
            const QString id = parent.isEmpty() ? QString(code) : parent + u'-' + code;
            ids.push_back(id);
            parents.push_back(id);
        }
    }
    if (int(ids.size()) < count) throw std::runtime_error("too many categories for the shape");
    return ids;
}

// Expects the tables to exist already. The inserts name no columns, so both schemas must keep the
// same column order.
void Fill(const QString& path, const KbShape& s) {
    Raw raw(path);
    raw.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
    std::vector<QString> items;
    {
        Insert main(raw, "INSERT INTO Main VALUES (?, ?, ?)");
        for (int i = 0; i < s.definitions; ++i) {
            items.push_back(GeneratedObjectId('M', i));
            // Definitions 0, 20, 40 and so on get 未定義 as their explanation: 2,500 of 50,000.
            main.Row({QStringLiteral("用語%1").arg(i, 5, 10, QChar(u'0')), items.back(),
                      i % 20 == 0 ? QStringLiteral("未定義")
                                  : QStringLiteral("用語%1の短い定義文。").arg(i)});
        }
        Insert doc(raw, "INSERT INTO RefDoc VALUES (?, ?, ?)");
        for (int i = 0; i < s.documents; ++i) {
            items.push_back(GeneratedObjectId('R', i));
            doc.Row({QStringLiteral("文献%1").arg(i, 5, 10, QChar(u'0')), items.back(),
                     DocumentText(i)});
        }
        Insert file(raw, "INSERT INTO RefFile VALUES (?, ?, ?)");
        for (int i = 0; i < s.files; ++i) {
            items.push_back(GeneratedObjectId('F', i));
            const QString name = QStringLiteral("資料%1.pdf").arg(i, 5, 10, QChar(u'0'));
            file.Row({name, items.back(), name});
        }
    }
    const std::vector<QString> categories = CategoryIds(s.categories);
    {
        Insert category(raw, "INSERT INTO Category_ID VALUES (?, ?)");
        for (std::size_t i = 0; i < categories.size(); ++i)
            category.Row({categories[i], QStringLiteral("分類%1").arg(i)});
    }
    if (s.classifications > 0) {
        // Four items in five are classified, some of them twice; the fifth
        // stays unclassified.
        std::vector<const QString*> classified;
        // Counts through definitions, documents and files as one list and skips indexes 0, 5, 10
        // and so on. The pointers stay valid because items no longer grows.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (i % 5 != 0) classified.push_back(&items[i]);
        Insert classify(raw, "INSERT INTO Category VALUES (?, ?)");
        const int n = int(categories.size());
        for (int k = 0; k < s.classifications; ++k) {
            // Needs at least one classified item and one category, or the remainders divide by
            // zero. With 80,000 classified items and 150,000 classifications, round 0 covers them
            // all and round 1 the first 70,000.
            const int item = k % int(classified.size());
            const int round = k / int(classified.size());
            // The second term moves an item to another category in its next round: with 5,000
            // categories, item 100 gets 3100 in round 0 and 3104 in round 1.
            const int cat = (item * 31 + round * (1 + item % 97)) % n;
            classify.Row({categories[cat], *classified[item]});
        }
    }
    {
        // Spread over the documents and files; a prime step keeps the links
        // of one item apart.
        Insert link(raw, "INSERT INTO Link VALUES (?, ?)");
        // Also keeps the remainder below from dividing by zero. The product is taken in 64 bits,
        // since 500,000 × 7919 no longer fits an int.
        if (s.documents > 0)
            for (int i = 0; i < s.definitions; ++i)
                for (int j = 0; j < s.definitionLinks; ++j)
                    link.Row({GeneratedObjectId('M', i),
                              GeneratedObjectId('R', int((qint64(i) * s.definitionLinks + j) *
                                                         7919 % s.documents))});
        // Files are handed out in turn and wrap around: with 500 files and one link each, document
        // 500 links to file 0 again.
        if (s.files > 0)
            for (int i = 0; i < s.documents; ++i)
                for (int j = 0; j < s.documentLinks; ++j)
                    link.Row({GeneratedObjectId('R', i),
                              GeneratedObjectId('F', (i * s.documentLinks + j) % s.files)});
    }
    raw.Exec("COMMIT");
}

}  // namespace

// 999 items of a kind per day, so the days advance as the program's
// Object_IDs would.
QString GeneratedObjectId(char kind, int i) {
    // Index 0 of kind M gives M-000101-001, 998 gives M-000101-999 and 999 gives M-000102-001.
    const QDate day = QDate(2000, 1, 1).addDays(i / 999);
    return QStringLiteral("%1-%2-%3")
        .arg(QChar::fromLatin1(kind))
        .arg(day.toString(QStringLiteral("yyMMdd")))
        .arg(i % 999 + 1, 3, 10, QChar(u'0'));
}

// Each field of the shape is part of the file name, so a field added to KbShape must be added here
// too, or different shapes would share a file.
QString GeneratedKb(const KbShape& s) {
    const QString folder = QStringLiteral(LORIVEX_BENCH_KB_DIR);
    QDir().mkpath(folder);
    const QString path =
        folder + QStringLiteral("/kb-%1-%2-%3-%4-%5-%6-%7%8.mdb")
                     .arg(s.definitions)
                     .arg(s.documents)
                     .arg(s.files)
                     .arg(s.categories)
                     .arg(s.classifications)
                     .arg(s.definitionLinks)
                     .arg(s.documentLinks)
                     .arg(s.madeElsewhere ? QStringLiteral("-elsewhere") : QString());
    // Only the name is checked. After a change to the generated content, files already in the
    // folder must be deleted to be built anew.
    if (QFile::exists(path)) return path;

    std::fprintf(stderr, "generating %s\n", qPrintable(path));
    const QString partial = path + QStringLiteral(".partial");
    // Clears what an interrupted run left behind; its rows would otherwise mix with the new ones
    // or its tables clash.
    QFile::remove(partial);
    if (s.madeElsewhere) {
        Raw raw(partial);
        for (const char* statement : kElsewhereSchema) raw.Exec(statement);
    } else {
        // The schema exactly as a new file of the program gets it.
        auto database = platform::db::Database::Create(partial, kDbLocale);
        // The database object lives only in this block, so it is released before Fill opens its
        // own connection to the file.
        for (const char* statement : kCreateStatements)
            database->Execute(QString::fromUtf8(statement));
        database->Execute(QString::fromUtf8(kCategoryIndexStatement));
        database->Execute(QString::fromUtf8(kLinkIndexStatement));
    }
    Fill(partial, s);
    // The final name appears only after Fill has committed and closed its connection, so a
    // half-filled file is never taken for a cached one.
    QFile::rename(partial, path);
    return path;
}
