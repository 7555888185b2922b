/*
 * Creates a database file from the shared create statements, then appends each table's rows
 * through a recordset, one AddNew and Update pair per row.
 */
#include "knowledgebase.h"

#include "db/dbfile.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

namespace testsupport {

void MakeKnowledgeBase(const QString& path, const std::vector<TableRows>& tables) {
    auto db = platform::db::Database::Create(path, kDbLocale);
    for (const char* statement : kCreateStatements) db->Execute(QString::fromUtf8(statement));
    for (const TableRows& t : tables) {
        auto rs = db->OpenRecordset(t.table);
        for (const QStringList& row : t.rows) {
            rs->AddNew();
            // Values go in by position, so a short row leaves its last columns unset.
            for (int i = 0; i < row.size(); ++i) rs->SetValue(i, row[i]);
            rs->Update();
        }
    }
}

}  // namespace testsupport
