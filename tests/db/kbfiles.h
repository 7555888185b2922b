#pragma once
// Knowledge-base files built by the tests themselves: older (without the
// category tables) and half-converted ones, filled and inspected with raw
// SQLite; and the fixture every test of src/db runs in.

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ui/responder.h"
#include "support/program.h"

namespace kbtest {

// Positions of the tables in kCreateStatements.
enum Table { Main, RefDoc, RefFile, OpenApp, Link, CategoryId, Category };
inline const std::vector<int> kAllTables = {Main, RefDoc,     RefFile, OpenApp,
                                            Link, CategoryId, Category};
inline const std::vector<int> kOlderTables = {Main, RefDoc, RefFile, OpenApp, Link};

// A file with only these tables, made by the program's engine layer.
void MakeKb(const QString& path, const std::vector<int>& tables = kAllTables);

// Raw SQLite on a file that no recordset holds open. Exec makes the file
// when there is none (another program's database).
void Exec(const QString& path, const QString& sql);
void Insert(const QString& path, const QString& table, const std::vector<QStringList>& rows);
QStringList Query(const QString& path, const QString& sql);  // first column of each row
QStringList Tables(const QString& path);
QStringList Columns(const QString& path, const QString& table);
QStringList Indexes(const QString& path);

// The failure report of ReportError under this location.
void ExpectFailureReport(const platform::ui::BoxRecord& box, const QString& location);

class KbTest : public testsupport::ProgramTest {
protected:
    QString Status() const;
    // Every file of the test folder, hidden ones included.
    QStringList FolderEntries() const;
};

}  // namespace kbtest
