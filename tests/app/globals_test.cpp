/*
 * Gives the program-wide variables values that differ from their start values, calls
 * ResetProgramState once and checks that they are back. The database and the recordsets are real
 * ones in a temporary folder, so the test also shows that what the variables held is let go.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/globals.h"
#include "platform/db/database.h"

namespace {

// Every program-wide variable set as a run leaves it, then put back: a
// variable that ResetProgramState forgets shows here.
TEST(ProgramStateTest, ResetPutsEveryVariableBackToItsStartValue) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    gdbData = platform::db::Database::Create(dir.filePath(QStringLiteral("kb.mdb")), QString());
    const struct {
        RecordsetPtr* variable;
        const char* table;
    } recordsets[] = {{&grsMain, "Main"},
                      {&grsRefDoc, "RefDoc"},
                      {&grsRefFile, "RefFile"},
                      {&grsLink, "Link"},
                      {&grsOpenApp, "OpenApp"},
                      {&grsCategory, "Category"},
                      {&grsCategory_ID, "Category_ID"}};
    // Any table will do: the variables only hold the recordsets.
    for (const auto& r : recordsets) {
        // A table has to exist before a recordset can be opened on it, so each is created just
        // ahead of its use.
        const QString table = QString::fromLatin1(r.table);
        gdbData->Execute(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (Name TEXT)"));
        *r.variable = gdbData->OpenRecordset(table);
    }
    // A weak pointer does not keep the database alive. It expires only when the last owner is
    // gone, so an owner left behind is caught even when gdbData itself is null.
    const std::weak_ptr<platform::db::Database> database = gdbData;
    gstrCurDir = dir.path();
    // Any value but 0 will do: a variable left at its start value here would pass without being
    // reset.
    gintSystemMode = 1;
    gintDbState = 2;
    gblnLinkMode = true;
    gstrLinkID = QStringLiteral("M-010209-001");
    gstrLinkName = QStringLiteral("用語");
    gblnCategoryMode = true;
    gstrCategoryID = QStringLiteral("B-A");
    gstrCategoryName = QStringLiteral("分類");

    ResetProgramState();

    for (const auto& r : recordsets) EXPECT_EQ(*r.variable, nullptr) << r.table;
    EXPECT_EQ(gdbData, nullptr);
    EXPECT_TRUE(database.expired()) << "the database is still held open";
    EXPECT_EQ(gstrCurDir, QString());
    EXPECT_EQ(gintSystemMode, 0);
    EXPECT_EQ(gintDbState, 0);
    EXPECT_FALSE(gblnLinkMode);
    EXPECT_EQ(gstrLinkID, QString());
    EXPECT_EQ(gstrLinkName, QString());
    EXPECT_FALSE(gblnCategoryMode);
    EXPECT_EQ(gstrCategoryID, QString());
    EXPECT_EQ(gstrCategoryName, QString());
}

}  // namespace
