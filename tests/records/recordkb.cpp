/*
 * Gives the record tests a known starting state and a way to look at the outcome. SetUp fixes the
 * title, the clock and the main window; OpenKb then builds a database file from the rows of a Kb
 * and opens it with OpenDbFile, so that the tests run on the recordsets the program itself uses.
 * Stored reads a table back, while AnswerOk and Boxes feed and read the dialog responder. TearDown
 * empties the globals, since they outlive a single test.
 */
#include "recordkb.h"

#include "app/globals.h"
#include "db/dbfile.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

namespace ui = platform::ui;

namespace recordtest {

namespace {

// Values go in by position, so a row has to follow the table's field order.
void Fill(platform::db::Database& db, const QString& table, const std::vector<QStringList>& rows) {
    auto rs = db.OpenRecordset(table);
    for (const QStringList& row : rows) {
        rs->AddNew();
        for (int i = 0; i < row.size(); ++i) rs->SetValue(i, row[i]);
        rs->Update();
    }
}

}  // namespace

void RecordTest::SetUp() {
    ui::SetApplicationTitle(QStringLiteral("LORIVEX"));
    platform::SetClock(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    main = ui::Forms::Instance<frmMainMenu>();
}

void RecordTest::TearDown() {
    // Windows go before the recordsets and the database, so none is left open over data that is
    // gone.
    ui::Forms::DestroyAll();
    for (RecordsetPtr* rs :
         {&grsMain, &grsRefDoc, &grsRefFile, &grsLink, &grsOpenApp, &grsCategory, &grsCategory_ID})
        rs->reset();
    gdbData.reset();
    gintDbState = 0;
    gblnLinkMode = false;
    gstrLinkID.clear();
    gstrLinkName.clear();
    platform::SetClock(QDateTime());
    EXPECT_TRUE(responder.unusedAnswers().isEmpty())
        << responder.unusedAnswers().join(u',').toStdString();
}

void RecordTest::OpenKb(const Kb& kb) {
    const QString file = path(QStringLiteral("kb.mdb"));
    {
        // This handle goes out of scope before OpenDbFile opens the same file.
        auto db = platform::db::Database::Create(file, kDbLocale);
        for (const char* statement : kCreateStatements) db->Execute(QString::fromUtf8(statement));
        db->Execute(QString::fromUtf8(kCategoryIndexStatement));
        db->Execute(QString::fromUtf8(kLinkIndexStatement));
        Fill(*db, QStringLiteral("Main"), kb.main);
        Fill(*db, QStringLiteral("RefDoc"), kb.refDoc);
        Fill(*db, QStringLiteral("RefFile"), kb.refFile);
        Fill(*db, QStringLiteral("Link"), kb.link);
        Fill(*db, QStringLiteral("Category_ID"), kb.categoryId);
        Fill(*db, QStringLiteral("Category"), kb.category);
    }
    const auto before = responder.records().size();
    // A failed ASSERT leaves OpenKb, not the calling test.
    ASSERT_TRUE(OpenDbFile(file));
    ASSERT_EQ(responder.records().size(), before) << "a box showed while opening";
}

std::vector<QStringList> RecordTest::Stored(const QString& table) const {
    std::vector<QStringList> rows;
    auto rs = gdbData->OpenRecordset(table);
    // An empty table has no first record to move to.
    if (rs->RecordCount() == 0) return rows;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList row;
        for (int i = 0; i < rs->FieldCount(); ++i) row << rs->Text(i);
        rows.push_back(row);
    }
    return rows;
}

void RecordTest::SelectNode(const QString& key) {
    main->tvwCategory->Select(key);
}

QStringList RecordTest::Boxes() const {
    QStringList boxes;
    for (const auto& box : responder.msgBoxes()) boxes << box.title + u'|' + box.text;
    return boxes;
}

void RecordTest::AnswerOk(int n) {
    for (int i = 0; i < n; ++i) responder.answerMsgBox(ui::mb::OK);
}

QString FullWidth(int n) {
    return QString(n, QChar(u'あ'));
}
QString HalfWidth(int n) {
    return QString(n, QLatin1Char('a'));
}

}  // namespace recordtest
