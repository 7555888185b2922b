// A second instance of the program on the same file: what it stored is seen
// by this one before the next Object_ID, deletion or list.

#include <gtest/gtest.h>

#include "app/globals.h"
#include "db/lookups.h"
#include "mainwin/datalist.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/dialogs.h"
#include "records/deletion.h"
#include "support/program.h"

namespace {

// The ids carry the day set in SetUp, 6 May 2024, so kM2 is the number that follows kM1 on that
// day.
const QString kM1 = QStringLiteral("M-240506-001");
const QString kM2 = QStringLiteral("M-240506-002");
const QString kR1 = QStringLiteral("R-240506-001");

// m_other is a second connection to the file that the program itself has open, and plays the other
// instance. Rows written through it bypass grsMain and the other shared recordsets.
class SecondInstanceTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        platform::SetClock(QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
        m_path = path(QStringLiteral("kb.mdb"));
        OpenKnowledgeBase(m_path, {{QStringLiteral("Main"), {{QStringLiteral("一"), kM1, "x"}}},
                                   {QStringLiteral("RefDoc"), {{QStringLiteral("文"), kR1, "y"}}}});
        m_other = platform::db::Database::Open(m_path);
    }
    void TearDown() override {
        // The second connection goes first, so the test no longer holds the file when the base
        // fixture is torn down.
        m_other.reset();
        ProgramTest::TearDown();
    }
    // Values are given in field order, and the recordset is closed again on return.
    void AddElsewhere(const QString& table, const QStringList& values) {
        auto rs = m_other->OpenRecordset(table);
        rs->AddNew();
        for (int i = 0; i < values.size(); ++i) rs->SetValue(i, values[i]);
        rs->Update();
    }
    QString m_path;
    std::shared_ptr<platform::db::Database> m_other;
};

TEST_F(SecondInstanceTest, TheNextObjectIdFollowsAnItemStoredElsewhere) {
    // The first answer is not stored, so 002 stays free until the other instance takes it; only
    // then is 003 right.
    EXPECT_EQ(CreateObject_ID(QStringLiteral("M")), kM2);
    AddElsewhere(QStringLiteral("Main"), {QStringLiteral("二"), kM2, "z"});
    EXPECT_EQ(CreateObject_ID(QStringLiteral("M")), QStringLiteral("M-240506-003"));
    EXPECT_EQ(GetDataName(kM2), QStringLiteral("二"));
}

TEST_F(SecondInstanceTest, ADeletionTakesTheLinksAndClassificationsMadeElsewhere) {
    AddElsewhere(QStringLiteral("Link"), {kM1, kR1});
    AddElsewhere(QStringLiteral("Category"), {QStringLiteral("A"), kM1});
    EXPECT_TRUE(DeleteData(kM1, kDeleteSilent));
    // The counts are read through the other connection, so they show what reached the file and not
    // just this instance's view.
    EXPECT_EQ(m_other->OpenRecordset(QStringLiteral("Link"))->RecordCount(), 0);
    EXPECT_EQ(m_other->OpenRecordset(QStringLiteral("Category"))->RecordCount(), 0);
    EXPECT_EQ(m_other->OpenRecordset(QStringLiteral("Main"))->RecordCount(), 0);
}

TEST_F(SecondInstanceTest, TheListShowsItemsStoredElsewhere) {
    AddElsewhere(QStringLiteral("Main"), {QStringLiteral("二"), kM2, "z"});
    CreateDataListMain(grsMain, false, QString());
    // One item from SetUp and one stored after grsMain was opened.
    ASSERT_EQ(form->lsvData->Count(), 2);
    EXPECT_EQ(form->lsvData->SubItem(1, 2), kM2);
}

}  // namespace
