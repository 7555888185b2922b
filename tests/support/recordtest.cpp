/*
 * Sets up record window tests on a knowledge base with known rows and a fixed clock, and turns
 * what the program shows or stores into plain strings to compare. OpenKb fills the file, the test
 * then acts on the windows, and Stored reads the tables again through the program's open database.
 */
#include "support/recordtest.h"

#include <QMenu>

#include "app/globals.h"
#include "platform/clock.h"
#include "platform/db/recordset.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

namespace recordtest {

void RecordTest::SetUp() {
    // Pinned before the base SetUp, so the main window is already created on this day. The date
    // must match kToday, "240506".
    platform::SetClock(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    ProgramTest::SetUp();
}

void RecordTest::TearDown() {
    ProgramTest::TearDown();
    // Checked after the windows are gone, so a box shown while they close can still use its
    // answer. The responder belongs to the fixture and outlives them.
    EXPECT_TRUE(responder.unusedAnswers().isEmpty())
        << responder.unusedAnswers().join(u',').toStdString();
}

void RecordTest::OpenKb(const Kb& kb, const QString& file) {
    OpenKnowledgeBase(path(file), {{QStringLiteral("Main"), kb.main},
                                   {QStringLiteral("RefDoc"), kb.refDoc},
                                   {QStringLiteral("RefFile"), kb.refFile},
                                   {QStringLiteral("Link"), kb.link},
                                   {QStringLiteral("Category_ID"), kb.categoryId},
                                   {QStringLiteral("Category"), kb.category}});
}

std::vector<QStringList> RecordTest::Stored(const QString& table) const {
    std::vector<QStringList> rows;
    auto rs = gdbData->OpenRecordset(table);
    // An empty table returns here, before MoveFirst would need a record to stand on.
    if (rs->RecordCount() == 0) return rows;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
        QStringList row;
        for (int i = 0; i < rs->FieldCount(); ++i) row << rs->Text(i);
        rows.push_back(row);
    }
    return rows;
}

void RecordTest::SelectNode(const QString& key) {
    form->tvwCategory->Select(key);
}

QStringList RecordTest::Boxes() const {
    QStringList boxes;
    for (const auto& box : responder.msgBoxes()) boxes << box.title + u'|' + box.text;
    return boxes;
}

void RecordTest::AnswerOk(int n) {
    // Script no more answers than boxes will show; one left over fails the test in TearDown.
    for (int i = 0; i < n; ++i) responder.answerMsgBox(ui::mb::OK);
}

QStringList MenuRows(const QMenuBar* bar) {
    QStringList rows;
    auto row = [](const QAction* a, const QString& indent) {
        const QString caption = a->isSeparator() ? QStringLiteral("-") : a->text();
        // An entry that opens a menu is named after that menu, other entries after their action.
        // Every entry of the bar itself must have a menu, since the loop below goes straight into
        // it.
        const QString name = a->menu() ? a->menu()->objectName() : a->objectName();
        return indent + name + u'|' + caption + u'|' + (a->isEnabled() ? u'1' : u'0');
    };
    for (const QAction* top : bar->actions()) {
        rows << row(top, QString());
        for (const QAction* item : top->menu()->actions()) rows << row(item, QStringLiteral("  "));
    }
    return rows;
}

// Same QString length as HalfWidth(n) but more bytes when encoded: for n = 3, nine bytes in UTF-8
// against three.
QString FullWidth(int n) {
    return QString(n, QChar(u'あ'));
}
QString HalfWidth(int n) {
    return QString(n, QLatin1Char('a'));
}

}  // namespace recordtest
