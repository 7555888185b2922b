#include "support/program.h"

#include "app/globals.h"
#include "app/titles.h"
#include "db/dbfile.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

namespace ui = platform::ui;

namespace testsupport {

void MakeKnowledgeBase(const QString& path, const std::vector<TableRows>& tables) {
    auto db = platform::db::Database::Create(path, kDbLocale);
    for (const char* statement : kCreateStatements) db->Execute(QString::fromUtf8(statement));
    db->Execute(QString::fromUtf8(kCategoryIndexStatement));
    db->Execute(QString::fromUtf8(kLinkIndexStatement));
    for (const TableRows& t : tables) {
        auto rs = db->OpenRecordset(t.table);
        for (const QStringList& row : t.rows) {
            rs->AddNew();
            for (int i = 0; i < row.size(); ++i) rs->SetValue(i, row[i]);
            rs->Update();
        }
    }
}

QStringList Rows(const platform::ui::ListView* list, int subItems) {
    QStringList rows;
    for (int r = 0; r < list->Count(); ++r) {
        QStringList cells{list->Text(r)};
        for (int s = 1; s <= subItems; ++s) cells << list->SubItem(r, s);
        rows << cells.join(u'|');
    }
    return rows;
}

void ProgramTest::SetUp() {
    ui::SetApplicationTitle(title::Application);
    form = ui::Forms::Instance<frmMainMenu>();
}

// Windows first: they may still reach the recordsets while they go.
void ProgramTest::TearDown() {
    ui::Forms::DestroyAll();
    ResetProgramState();
    platform::SetClock(QDateTime());
}

void ProgramTest::OpenKnowledgeBase(const QString& path, const std::vector<TableRows>& tables) {
    MakeKnowledgeBase(path, tables);
    const auto before = responder.records().size();
    ASSERT_TRUE(OpenDbFile(path));
    ASSERT_EQ(responder.records().size(), before) << "a box showed while opening";
}

}  // namespace testsupport
