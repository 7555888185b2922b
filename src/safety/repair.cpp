#include "safety/repair.h"

#include "app/globals.h"
#include "db/required.h"
#include "db/transaction.h"

namespace {

// The command's name in the history ("元に戻す(&U): 修復").
const QString kRepairCommand = QStringLiteral("修復");

// The rows of rs whose field matches the Object_ID of no item.
RecordsetPtr WithoutItem(const RecordsetPtr& rs, int field) {
    RecordsetPtr rows = rs;
    for (const RecordsetPtr& items : {grsMain, grsRefDoc, grsRefFile})
        rows = Required(rows).RowsWithoutMatch(field, Required(items), 1);
    return rows;
}

// Deletes every row of rs; a row deleted already through another recordset
// is no longer among them.
int DeleteAll(const RecordsetPtr& rs) {
    auto& rows = Required(rs);
    int deleted = 0;
    if (rows.RecordCount() == 0) return 0;
    for (rows.MoveFirst(); !rows.Eof(); rows.MoveNext()) {
        rows.Delete();
        ++deleted;
    }
    return deleted;
}

}  // namespace

std::optional<RepairCounts> RemoveDanglingRows(std::uint32_t checked) {
    RepairCounts counts;
    auto transaction = BeginTransaction(kRepairCommand);
    // The write lock is held: nobody commits until this transaction ends.
    if (Required(gdbData).FileVersion() != checked) return std::nullopt;
    const RecordsetPtr links[] = {WithoutItem(grsLink, 0), WithoutItem(grsLink, 1)};
    const RecordsetPtr classifications[] = {
        Required(grsCategory).RowsWithoutMatch(0, Required(grsCategory_ID), 0),
        WithoutItem(grsCategory, 1)};
    for (const RecordsetPtr& rows : links) counts.links += DeleteAll(rows);
    for (const RecordsetPtr& rows : classifications) counts.classifications += DeleteAll(rows);
    transaction.Commit();
    return counts;
}
