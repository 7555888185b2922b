#pragma once
// A dynaset: an updatable view of the rows of one table, in rowid order, with
// one current record shared by everybody who holds the recordset.
//
// - A row deleted through any recordset disappears from every open recordset
//   of that table; a recordset standing on it has no current record until it
//   moves (reading a field then fails with 3021).
// - A row added through a recordset joins that recordset at its end. As in
//   DAO, the record that was current before AddNew stays current.
// - Every Update and Delete is committed at once, unless a Transaction is
//   open; after its rollback the recordsets show the rows on disk again.
// - What another connection committed is seen at the next look-up, walk or
//   list: a recordset over a whole table then holds the table's rows, one
//   opened through a filter keeps those of its rows that still exist. The
//   current record stays on its row, or has none when the row is gone.
// - FindFirst without a match leaves the current record where it was.
// - Field values are read from the table, so an edit through one recordset is
//   seen through every other.
// - A recordset over a whole table reads its rows at its first use, not when
//   it is opened; until then it stands on its first row.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::db {

class Database;
class TableState;

class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    const QString& table() const { return m_table; }
    const QStringList& columns() const;
    // Every row of its table, not a filtered set.
    bool wholeTable() const { return m_wholeTable; }

    // Navigation. MoveFirst/MoveLast on an empty set and MoveNext past the
    // end fail with 3021.
    void MoveFirst();
    void MoveNext();
    void MoveLast();
    bool Eof() const;
    bool Bof() const;
    // Exact at all times (DAO's was exact only after MoveLast).
    long RecordCount() const;

    // Makes the first matching row current; NoMatch() tells whether one was
    // found. Malformed criteria fail with 3075/3070.
    void FindFirst(const QString& criteria);
    bool NoMatch() const { return m_noMatch; }

    // Filter, then OpenRecordset: a new recordset of the rows of this one that
    // satisfy the filter. The filter stays set; rows and current record of
    // this recordset are not changed.
    void SetFilter(const QString& criteria) { m_filter = criteria; }
    const QString& Filter() const { return m_filter; }
    std::shared_ptr<Recordset> OpenRecordset();

    // The rows of this recordset whose field has no equal value in the given
    // field of any row of the other recordset's table (a NULL never
    // matches): the unclassified items, in one query.
    std::shared_ptr<Recordset> RowsWithoutMatch(int field, const Recordset& other,
                                                int otherField) const;

    // Walks every row of this recordset from the first, handing the texts of
    // the given fields ("" for NULL) to `row`, in one query over the table
    // rather than one per block of rows; the current record is left after
    // the last row, as a walk to the end leaves it. `row` must not change
    // the table meanwhile.
    void ReadTexts(const std::vector<int>& fields,
                   const std::function<void(const std::vector<QString>&)>& row);

    // For each key, the value of `field` in the first row of this recordset
    // whose `keyField` equals the key (as "keyField = 'key'" finds it), or
    // nullopt when no row has it: what a FindFirst per key would read, in
    // one pass, without moving the current record.
    std::vector<std::optional<QVariant>> LookUp(int keyField, int field,
                                                const QStringList& keys) const;

    // Fields of the current record, by 0-based position or by name (case-
    // insensitive). A NULL column is a null QVariant. 3021 without a current
    // record, 3265 for a position or name the table lacks. Between AddNew or
    // Edit and Update, the fields read the edit buffer, as in DAO.
    QVariant Value(int index) const;
    QVariant Value(const QString& name) const;
    // The value as text, "" for NULL.
    QString Text(int index) const;
    // The position of a field by name (case-insensitive); 3265 when none.
    int FieldIndex(const QString& name) const;
    int FieldCount() const;

    // Writing. AddNew starts a new row (every field NULL until assigned),
    // Edit a change of the current one; SetValue assigns in that buffer
    // (3020 outside it); Update writes it (3022 for a duplicate, 3163 for a
    // text longer than its column: nothing is stored then, and the buffer is
    // dropped). Delete removes the current row (3021 without one). Moving,
    // FindFirst, Delete or a new AddNew/Edit drop a pending buffer, as in DAO.
    void AddNew();
    void Edit();
    void SetValue(int index, const QVariant& value);
    void SetValue(const QString& name, const QVariant& value);
    void Update();
    void CancelUpdate();
    void Delete();

    // For the database layer: builds a recordset over the given rowids.
    static std::shared_ptr<Recordset> Make(std::shared_ptr<Database> db, const QString& table,
                                           std::vector<std::int64_t> rowids,
                                           bool wholeTable = false);
    // A recordset over the whole table whose rows are read at its first use.
    static std::shared_ptr<Recordset> MakeUnread(std::shared_ptr<Database> db,
                                                 const QString& table);
    // False while the rows of a recordset made unread are not read yet.
    bool RowsRead() const { return !m_unread; }
    // Called by the table state when a row vanishes or its values change,
    // or was added through a recordset.
    void RowDeleted(std::int64_t rowid);
    void RowAdded(std::int64_t rowid);
    void Invalidate();
    // The rowids now in the table, ascending. After a rollback, rows this
    // recordset dropped during the transaction come back.
    void Reconcile(const std::vector<std::int64_t>& present, bool rolledBack);

private:
    Recordset(std::shared_ptr<Database> db, QString table, std::vector<std::int64_t> rowids,
              bool wholeTable, bool unread);
    // Reads the rows of a recordset made unread; nothing once they are read.
    void Load() const;
    // ReadTexts of a recordset made unread: the rowids come with the texts,
    // in the one pass over the table.
    void ReadTextsWithRowids(const std::vector<int>& fields,
                             const std::function<void(const std::vector<QString>&)>& row);
    bool AddedElsewhere(std::int64_t rowid) const;
    bool HasCurrent() const;
    std::int64_t CurrentRowid() const;
    const QVariant& CachedValue(int index) const;
    void LoadBlock(int column, std::size_t pos) const;
    std::vector<std::int64_t> MatchingRowids(const QString& criteria) const;
    // ReadTexts of a long dense set on several threads; false (nothing
    // handed over) when it cannot be done so.
    bool ReadTextsInParallel(const QString& sql, std::size_t fields,
                             const std::function<void(const std::vector<QString>&)>& row) const;
    // The one pass of LookUp over a long table on several threads; false
    // (nothing found) when it cannot be done so.
    bool LookUpInParallel(const QString& sql,
                          const std::unordered_map<std::string, std::size_t>& wanted,
                          const std::function<bool(std::int64_t)>& mine,
                          std::vector<std::optional<QVariant>>& values) const;

    std::shared_ptr<Database> m_db;
    TableState* m_state;
    QString m_table;
    // Ascending; read at the first use while m_unread, which is why they,
    // and the position they set, change in const look-ups.
    mutable std::vector<std::int64_t> m_rowids;
    mutable bool m_unread = false;
    // Rows added through other recordsets while unread (ascending): not
    // among its rows, as a recordset opened before a row was added does not
    // hold it.
    mutable std::vector<std::int64_t> m_addedElsewhere;
    bool m_wholeTable;  // every row of the table, not a filtered set
    // Rows dropped during the transaction numbered m_droppedIn.
    std::vector<std::int64_t> m_dropped;
    std::uint64_t m_droppedIn = 0;
    // Position in m_rowids: -1 before the first row, size() after the last.
    // m_onDeleted: the row at m_pos was removed; m_pos names the row after it.
    mutable std::ptrdiff_t m_pos = -1;
    bool m_onDeleted = false;
    bool m_noMatch = false;
    QString m_filter;

    enum class EditMode { None, AddNew, Edit };
    EditMode m_editMode = EditMode::None;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_assigned;

    // Values are read in blocks of consecutive positions, one column at a
    // time, so that a walk reading two fields does not drag the long texts.
    struct Block {
        std::size_t first = 0;
        std::uint64_t version = 0;
        bool valid = false;
        std::vector<QVariant> values;
    };
    mutable std::vector<Block> m_blocks;  // one per column
    // Columns read since the last block load: the next load fetches them
    // together in one pass over the rows.
    mutable std::uint64_t m_hotColumns = 0;

    void EndEdit();
    void CheckIndex(int index) const;
    // Update's and Delete's writes, once the edit buffer is taken.
    void Write(EditMode mode, const std::vector<QVariant>& buffer,
               const std::vector<bool>& assigned);
    void DeleteCurrent();
};

}  // namespace platform::db
