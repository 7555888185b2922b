#pragma once
// A store of the texts read out of files: an SQLite file of its own that
// holds, per document (a name), what the document was when it was read (its
// size, modification time and SHA-256), what reading it gave (a code of the
// caller's, a reason, whether it has pages) and its text page by page. It is
// a cache: a damaged one, or one that is not of the caller's mark, is made
// anew, and the texts are searched in parallel through read-only
// connections of their own, while one writer adds to it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/db/criteria.h"

struct sqlite3;

namespace platform::db {

namespace detail {
class StatementCache;
}

// What marks a store as the caller's: a file of another mark is not one.
struct TextStoreMark {
    std::int32_t applicationId = 0;
    int formatVersion = 1;
};

// One document of the store, without its text.
struct StoredDocument {
    QString name;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // milliseconds since the epoch
    QByteArray sha256;
    int outcome = 0;  // the caller's code for what reading gave
    bool paged = false;
    QString reason;
};

// The page texts' column, for criteria over a store's pages. Inline: the
// program names its folded columns before main, with this among them.
inline const QString kTextStoreTextColumn = QStringLiteral("Text");

class TextStore {
public:
    // What one transaction writes: documents with their pages (in place of
    // what a document of the same name held), documents whose facts change
    // but not their text, and names that go.
    struct Batch {
        std::vector<std::pair<StoredDocument, QStringList>> put;
        std::vector<StoredDocument> touched;
        QStringList removed;
        bool empty() const { return put.empty() && touched.empty() && removed.empty(); }
    };

    // Opens the store, made complete under a name of its own first when
    // there is none; one whose schema cannot be read or that is not of the
    // mark is replaced. Throws the failure when none can be opened or made
    // (a read-only folder).
    static std::unique_ptr<TextStore> Open(const QString& path, TextStoreMark mark);
    // Removes the store's file: a damaged one met while in use.
    static void Discard(const QString& path);
    ~TextStore();
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    // Every document, in no particular order.
    std::vector<StoredDocument> Documents();
    // Writes the batch in one transaction; another connection's write is
    // waited for.
    void Write(const Batch& batch);

private:
    TextStore(sqlite3* db, QString path);
    sqlite3* m_db;
    QString m_path;
    std::unique_ptr<detail::StatementCache> m_cache;
};

// A document whose pages satisfy a criteria: the first such page.
struct TextStoreHit {
    QString name;
    int page = 0;  // from 1
    bool paged = false;
    QString what;  // what `describe` made of the page's text
};

// The documents of the store at `path` with a page that satisfies the
// criteria (compiled against kTextStoreTextColumn), each once with its
// first such page, in no particular order. Read by `threads` worker threads
// (0: one per core), each with a connection of its own; `describe` runs on
// them, with the UTF-8 text of each hit's page (valid during the call only).
// Nothing when the store is not there, not of the mark or cannot be read,
// and after `cancel` was set.
std::optional<std::vector<TextStoreHit>> FindInTextStore(
    const QString& path, TextStoreMark mark, const CompiledCriteria& criteria,
    const std::function<QString(std::string_view pageUtf8)>& describe,
    const std::atomic<bool>& cancel, int threads = 0);

// The documents of the store at `path` whose outcome is this code, in no
// particular order; none when the store cannot be read.
std::vector<StoredDocument> StoredDocumentsWithOutcome(const QString& path, TextStoreMark mark,
                                                       int outcome);

}  // namespace platform::db
