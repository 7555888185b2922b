#pragma once
// A read-only look at a whole database file from a worker thread, on a
// connection of its own: the engine's own check of the file and one pass
// over the rows of a table, all from one state of the file (a read
// transaction held from the first read to the end).

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::db {

namespace detail {
class ReadConnection;
}

class FileReader {
public:
    // Opens the file read-only; the reads begin at the first use. Setting
    // `cancel` stops the reads under way (they fail with 3000) and the wait
    // for another connection's write.
    FileReader(const QString& file, const std::atomic<bool>& cancel);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The engine's check of every page, table and index of the file: what
    // it found wrong, in its own words, none for a sound file (at most
    // `limit`). A file whose structure cannot be read at all gives that as
    // its one finding. `progress` is told the share done, 0 to 1, now and
    // then; `begun` is called once the reads have begun, before the check.
    QStringList CheckIntegrity(int limit, const std::function<void(double)>& progress,
                               const std::function<void()>& begun = {});

    // A mark of the committed state that the reads see: equal to
    // Database::FileVersion() while nobody has committed since.
    std::uint32_t FileVersion();

    // The tables of the file (its own ones not listed) and their columns.
    QStringList Tables();
    QStringList Columns(const QString& table);

    // One pass over every row of the table, in the engine's order: the
    // values of the columns as UTF-8 text, nullopt for NULL. The views last
    // until `row` returns.
    using Cells = std::vector<std::optional<std::string_view>>;
    void ForEachRow(const QString& table, const QStringList& columns,
                    const std::function<void(const Cells&)>& row);
    // The same over the rows whose text in `column` lies from `from` on
    // and before `to`, in the engine's binary order of texts (that of their
    // UTF-8 bytes); an empty bound leaves that side open. Separate ranges
    // let several readers share a table.
    struct TextRange {
        QString column;
        QString from;
        QString to;
    };
    void ForEachRow(const QString& table, const QStringList& columns, const TextRange& range,
                    const std::function<void(const Cells&)>& row);

    // The lowest and the highest rowid of the table; none when it is empty.
    using Rowids = std::pair<std::int64_t, std::int64_t>;
    std::optional<Rowids> RowidBounds(const QString& table);
    // How many rows of the table (of those whose rowids lie in `rowids`, both
    // ends included, when given) have a value in `column` that no row of
    // `other` holds in `otherColumn` (compared as the engine's = does; a
    // NULL matches nothing).
    std::int64_t CountWithoutMatch(const QString& table, const QString& column,
                                   const QString& other, const QString& otherColumn,
                                   std::optional<Rowids> rowids = std::nullopt);

private:
    void Begin();
    const std::atomic<bool>& m_cancel;
    std::unique_ptr<detail::ReadConnection> m_connection;
    bool m_reading = false;
    std::uint32_t m_stamp = 0;
};

}  // namespace platform::db
