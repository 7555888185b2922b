#pragma once
// The fixture of the tests that run the program itself: its main window, a
// knowledge base made by the test code, and every program-wide variable put
// back to its start value afterwards.

#include <QString>
#include <QStringList>
#include <vector>

#include "mainwin/frmMainMenu.h"
#include "platform/ui/listview.h"
#include "platform/ui/responder.h"
#include "support/fixtures.h"

namespace testsupport {

struct TableRows {
    QString table;
    std::vector<QStringList> rows;  // field values in column order
};

// A new file as the program makes one, seven tables and their indexes,
// holding these rows.
void MakeKnowledgeBase(const QString& path, const std::vector<TableRows>& tables = {});

// The same rows in a file another tool made: the seven tables with every
// column plain TEXT, no constraint, no index and no mark of the program.
void MakeKnowledgeBaseElsewhere(const QString& path, const std::vector<TableRows>& tables = {});

// Each row of a list as "text|sub-item 1|...|sub-item n", in display order.
QStringList Rows(const platform::ui::ListView* list, int subItems = 2);

// Rows of a query on a file, through a connection of its own (read and
// write: the first connection after a kill rolls a hot journal back), fields
// joined by '|'; the engine's message in place of the rows it could not give.
QStringList QueryFile(const QString& path, const char* sql);

class ProgramTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the file with these rows and opens it with OpenDbFile; no box
    // may show.
    void OpenKnowledgeBase(const QString& path, const std::vector<TableRows>& tables = {});

    platform::ui::Responder responder;
    frmMainMenu* form = nullptr;
};

}  // namespace testsupport
