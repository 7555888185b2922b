// The data list: the rows of every kind of tree node, the count, sorting, the
// tree events that refresh it, and failures on the way.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTest>

#include "app/globals.h"
#include "app/reporterror.h"
#include "app/titles.h"
#include "db/dbfile.h"
#include "mainwin/datalist.h"
#include "mainwin/frmMainMenu.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "support/program.h"

namespace ui = platform::ui;

namespace {

// Compares the data list with a table of expected rows for every kind of tree node, and the count
// in the status bar with the number of those rows. The tests select a node and call SetDataList
// through Show, or send the clicks, keys and file commands that lead to the same refresh. One set
// of tables serves nearly all of them, laid out so that classified, unclassified, repeated and
// vanished items all occur. Tests on recordset positions and failures change the global recordsets
// after the file is open, because opening sets them up.
const QString kCount = QStringLiteral("表示データ数 ： ");

// Alpha is classified into A and into its sub-category A-A; Doc1 into both
// A-A and A-B; File1 only into B's sub-category B-A; A-A also holds an item
// that no longer exists.
const std::vector<testsupport::TableRows> kTables{
    {QStringLiteral("Main"),
     {{QStringLiteral("Alpha"), QStringLiteral("M-000101-001"), QStringLiteral("未定義")},
      {QStringLiteral("Beta"), QStringLiteral("M-000101-002"), QStringLiteral("a term")},
      {QStringLiteral("Gamma"), QStringLiteral("M-000101-003"), QStringLiteral("未定義")}}},
    {QStringLiteral("RefDoc"),
     {{QStringLiteral("Doc1"), QStringLiteral("R-000101-001"), QStringLiteral("text")},
      {QStringLiteral("Doc2"), QStringLiteral("R-000101-002"), QStringLiteral("text")}}},
    {QStringLiteral("RefFile"),
     {{QStringLiteral("File1"), QStringLiteral("F-000101-001"), QStringLiteral("file1.txt")}}},
    {QStringLiteral("Category_ID"),
     {{QStringLiteral("A"), QStringLiteral("Science")},
      {QStringLiteral("A-A"), QStringLiteral("Physics")},
      {QStringLiteral("A-B"), QStringLiteral("Chemistry")},
      {QStringLiteral("B"), QStringLiteral("Art")},
      {QStringLiteral("B-A"), QStringLiteral("Painting")},
      {QStringLiteral("C"), QStringLiteral("Empty")},
      {QStringLiteral("Q'"), QStringLiteral("Quoted")}}},
    {QStringLiteral("Category"),
     {{QStringLiteral("A"), QStringLiteral("M-000101-001")},
      {QStringLiteral("A-A"), QStringLiteral("M-000101-001")},
      {QStringLiteral("A-A"), QStringLiteral("R-000101-001")},
      {QStringLiteral("A-B"), QStringLiteral("R-000101-001")},
      {QStringLiteral("A-A"), QStringLiteral("M-000101-009")},
      {QStringLiteral("B-A"), QStringLiteral("F-000101-001")},
      {QStringLiteral("Q'"), QStringLiteral("M-000101-002")}}},
};

// Display order is by name across all kinds, so Doc1 and File1 stand between Beta and Gamma. The
// last cell is empty because these rows do not come from a category.
const QStringList kAllItems{
    QStringLiteral("Alpha|定義|M-000101-001|"), QStringLiteral("Beta|定義|M-000101-002|"),
    QStringLiteral("Doc1|文献|R-000101-001|"),  QStringLiteral("Doc2|文献|R-000101-002|"),
    QStringLiteral("File1|FILE|F-000101-001|"), QStringLiteral("Gamma|定義|M-000101-003|"),
};

// The rows of every kind of node for the tables above, in display order.
struct NodeRows {
    // A category node has its Category_ID as its key, such as A-A. The other nodes have fixed
    // keys, such as M_DIV.
    QString key;
    QStringList rows;
};
// The last cell tells how a category's row was found: NO for its own classification, YES for one
// of a sub-category. Node A shows Alpha twice, with NO from A and YES from A-A, and Doc1 twice
// with YES from A-A and A-B. M_DIV_NODIF picks the definitions whose text is 未定義, which are Alpha
// and Gamma, whether they are classified or not.
const NodeRows kNodeRows[] = {
    {QStringLiteral("DIV"), kAllItems},
    {QStringLiteral("M_DIV"),
     {QStringLiteral("Alpha|定義|M-000101-001|"), QStringLiteral("Beta|定義|M-000101-002|"),
      QStringLiteral("Gamma|定義|M-000101-003|")}},
    {QStringLiteral("R_DIV"),
     {QStringLiteral("Doc1|文献|R-000101-001|"), QStringLiteral("Doc2|文献|R-000101-002|")}},
    {QStringLiteral("F_DIV"), {QStringLiteral("File1|FILE|F-000101-001|")}},
    {QStringLiteral("M_DIV_NOCATEGORY"), {QStringLiteral("Gamma|定義|M-000101-003|")}},
    {QStringLiteral("R_DIV_NOCATEGORY"), {QStringLiteral("Doc2|文献|R-000101-002|")}},
    {QStringLiteral("F_DIV_NOCATEGORY"), {}},
    {QStringLiteral("M_DIV_NODIF"),
     {QStringLiteral("Alpha|定義|M-000101-001|"), QStringLiteral("Gamma|定義|M-000101-003|")}},
    {QStringLiteral("CATEGORY"), {}},
    // Own classifications first, then those of every sub-category; one
    // item may come several times, a vanished one under "不明".
    {QStringLiteral("A"),
     {QStringLiteral("Alpha|定義|M-000101-001|NO"), QStringLiteral("Alpha|定義|M-000101-001|YES"),
      QStringLiteral("Doc1|文献|R-000101-001|YES"), QStringLiteral("Doc1|文献|R-000101-001|YES"),
      QStringLiteral("不明|定義|M-000101-009|YES")}},
    {QStringLiteral("A-A"),
     {QStringLiteral("Alpha|定義|M-000101-001|NO"), QStringLiteral("Doc1|文献|R-000101-001|NO"),
      QStringLiteral("不明|定義|M-000101-009|NO")}},
    {QStringLiteral("B"), {QStringLiteral("File1|FILE|F-000101-001|YES")}},
    {QStringLiteral("C"), {}},
    {QStringLiteral("Q'"), {QStringLiteral("Beta|定義|M-000101-002|NO")}},
};

class DataListTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        gstrCurDir = dir();
        form->Show();
    }

    void OpenFixture() { OpenKnowledgeBase(path(QStringLiteral("kb.mdb")), kTables); }

    // Each row as "name|kind|id|flag", in display order.
    QStringList Rows() const { return testsupport::Rows(form->lsvData, 3); }
    // The list keeps the first column as the text of the row and the others as sub-items counted
    // from 1, so column 0 needs a call of its own.
    QStringList Column(int index) const {
        QStringList cells;
        for (int r = 0; r < form->lsvData->Count(); ++r)
            cells << (index == 0 ? form->lsvData->Text(r) : form->lsvData->SubItem(r, index));
        return cells;
    }
    // The selection must be made first, as SetDataList works from the selected node.
    void Show(const QString& key) {
        form->tvwCategory->Select(key);
        form->SetDataList();
    }
    QString CountText() const { return form->sbStatus->Text(2); }
};

TEST_F(DataListTest, EachNodeListsItsRows) {
    OpenFixture();
    for (const auto& c : kNodeRows) {
        SCOPED_TRACE(c.key.toStdString());
        // Several nodes in a row have the same count, for example F_DIV and the two after it with
        // 1 each. The stale text makes sure that the count is written again for each node and not
        // just left standing.
        form->sbStatus->SetText(2, QStringLiteral("stale"));
        Show(c.key);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(CountText(), kCount + QString::number(c.rows.size()));
        // The progress bar belongs to the filling and must be hidden again afterwards, also for
        // nodes without rows.
        EXPECT_FALSE(form->pgbMain->isVisible());
    }
    EXPECT_TRUE(responder.records().empty());
}

// A file another tool made (plain TEXT columns, no index) lists the same
// rows, and opening and listing it leave every byte and its time as they were.
TEST_F(DataListTest, AFileMadeElsewhereListsTheSameRowsAndStaysUnchanged) {
    const QString file = path(QStringLiteral("elsewhere.mdb"));
    testsupport::MakeKnowledgeBaseElsewhere(file, kTables);
    const auto contents = [&] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    // The nanoseconds are compared along with the seconds, so that a rewrite within the same
    // second is noticed.
    const auto modified = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        return std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    // Both are taken before the file is opened, so that changes made by the opening count as well.
    const QByteArray bytes = contents();
    const auto time = modified();

    ASSERT_TRUE(OpenDbFile(file));
    for (const auto& c : kNodeRows) {
        SCOPED_TRACE(c.key.toStdString());
        Show(c.key);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(CountText(), kCount + QString::number(c.rows.size()));
    }
    EXPECT_TRUE(responder.records().empty());
    // Equal bytes rule out a changed content, and the equal time below rules out a rewrite with
    // the same content.
    EXPECT_EQ(contents(), bytes);
    EXPECT_EQ(modified(), time);
}

TEST_F(DataListTest, ProgressEndsAtTheRowCount) {
    OpenFixture();
    form->pgbMain->SetValue(form->pgbMain->Min());  // whatever the tree build left
    Show(QStringLiteral("M_DIV"));
    EXPECT_EQ(form->pgbMain->Min(), 0);
    // The range is set to the number of rows and not to a fixed scale, so for three definitions
    // the bar runs from 0 to 3.
    EXPECT_EQ(form->pgbMain->Max(), 3);
    EXPECT_EQ(form->pgbMain->Value(), 3);
}

TEST_F(DataListTest, UnclassifiedListsWithAnEmptyClassificationTable) {
    OpenFixture();
    while (grsCategory->RecordCount() > 0) {
        // Deleting needs a current record. Moving to the first one before each deletion provides
        // it, whatever position the previous deletion left behind.
        grsCategory->MoveFirst();
        grsCategory->Delete();
    }
    Show(QStringLiteral("M_DIV_NOCATEGORY"));
    // With no classifications left, Alpha and Beta count as unclassified too, where the full
    // tables give Gamma alone. An empty table also has no first row to go to, which the listing
    // has to cope with.
    EXPECT_EQ(Column(0), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                      QStringLiteral("Gamma")}));
    EXPECT_EQ(CountText(), kCount + QStringLiteral("3"));
}

TEST_F(DataListTest, UnclassifiedLeavesTheClassificationsOnTheirFirstRow) {
    OpenFixture();
    // Starting from the last row makes the move visible: the recordset could not be on its first
    // row unless the listing had put it there.
    grsCategory->MoveLast();
    Show(QStringLiteral("R_DIV_NOCATEGORY"));
    EXPECT_EQ(grsCategory->Text(0), QStringLiteral("A"));
    EXPECT_EQ(grsCategory->Text(1), QStringLiteral("M-000101-001"));
}

TEST_F(DataListTest, ColumnClickSortsByThatColumnAscending) {
    OpenFixture();
    Show(QStringLiteral("DIV"));
    QHeaderView* header = form->lsvData->header();
    const auto clickHeader = [&](int section) {
        // A few pixels into the section, clear of the border where a press would resize the column
        // instead of sorting.
        const QPoint at(header->sectionViewportPosition(section) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    const QStringList byId{QStringLiteral("F-000101-001"), QStringLiteral("M-000101-001"),
                           QStringLiteral("M-000101-002"), QStringLiteral("M-000101-003"),
                           QStringLiteral("R-000101-001"), QStringLiteral("R-000101-002")};
    clickHeader(2);
    // Columns count from 0, so the third one, the Object_ID, has sort key 2.
    EXPECT_EQ(form->lsvData->SortKey(), 2);
    EXPECT_EQ(Column(2), byId);
    clickHeader(2);  // still ascending
    EXPECT_EQ(Column(2), byId);

    // The sort column stays for the next refresh.
    Show(QStringLiteral("M_DIV"));
    // The three IDs from index 1 on are those of the definitions, between the one file and the two
    // documents.
    EXPECT_EQ(Column(2), byId.mid(1, 3));
    clickHeader(0);
    // Back on the name column, the refreshed list has the same order as at the start.
    Show(QStringLiteral("DIV"));
    EXPECT_EQ(Rows(), kAllItems);
}

TEST_F(DataListTest, TreeClickAndNavigationKeysRefreshTheList) {
    OpenFixture();
    ui::TreeView* tree = form->tvwCategory;
    const QRect node = tree->visualItemRect(tree->item(QStringLiteral("CATEGORY")));
    // CATEGORY has no rows of its own, so a list emptied by the click proves the refresh.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, node.center());
    EXPECT_EQ(tree->SelectedKey(), QStringLiteral("CATEGORY"));
    EXPECT_EQ(form->lsvData->Count(), 0);
    EXPECT_EQ(CountText(), kCount + QStringLiteral("0"));

    // The keys marked true refresh the list when they are released; the page keys, letters and
    // Return leave it alone.
    const struct {
        Qt::Key key;
        bool refreshes;
    } keys[] = {
        {Qt::Key_Left, true}, {Qt::Key_Up, true},        {Qt::Key_Right, true},
        {Qt::Key_Down, true}, {Qt::Key_Space, true},     {Qt::Key_End, true},
        {Qt::Key_Home, true}, {Qt::Key_PageDown, false}, {Qt::Key_PageUp, false},
        {Qt::Key_A, false},   {Qt::Key_Return, false},
    };
    tree->Select(QStringLiteral("M_DIV"));
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        // An emptied list and a stale count tell a refresh from no refresh, which equal contents
        // before and after could not.
        form->lsvData->Clear();
        form->sbStatus->SetText(2, QStringLiteral("stale"));
        // Only the release is sent. The tree moves its selection on the press, so M_DIV stays
        // selected throughout and each refreshing key gives the same three rows.
        QTest::keyRelease(tree, k.key);
        if (k.refreshes) {
            EXPECT_EQ(form->lsvData->Count(), 3);
            EXPECT_EQ(CountText(), kCount + QStringLiteral("3"));
        } else {
            EXPECT_EQ(form->lsvData->Count(), 0);
            EXPECT_EQ(CountText(), QStringLiteral("stale"));
        }
    }
}

TEST_F(DataListTest, WithoutADatabaseTheTreeChangesNothing) {
    ASSERT_EQ(form->tvwCategory->Count(), 0);
    QTest::keyRelease(form->tvwCategory, Qt::Key_Down);
    form->SetDataList();
    // Without a database the panel keeps its label with no number behind it, which differs from
    // the "0" of an empty node.
    EXPECT_EQ(CountText(), kCount);
    EXPECT_EQ(form->lsvData->Count(), 0);
    EXPECT_TRUE(responder.records().empty());
}

TEST_F(DataListTest, OpenListsEveryItem) {
    const QString file = path(QStringLiteral("kb.mdb"));
    testsupport::MakeKnowledgeBase(file, kTables);
    // The answer has to be queued before the command is triggered, because the dialog is shown
    // during that call.
    responder.answerFileDialog(file);
    form->mnuFileOpen->trigger();
    // No node is selected by the test: opening a file fills the list with all items by itself.
    EXPECT_EQ(Rows(), kAllItems);
    EXPECT_EQ(CountText(), kCount + QStringLiteral("6"));
    EXPECT_EQ(form->sbStatus->Text(QStringLiteral("Status")),
              QStringLiteral("データベース (kb.mdb)が展開されています｡ "));
    EXPECT_EQ(responder.msgBoxes().size(), 0u);
}

// Both file commands open a file, which empties the list before anything else;
// the count then tells what the list holds, not what the last file had.
TEST_F(DataListTest, TheCountFollowsTheListAfterEveryFileCommand) {
    const QString other = path(QStringLiteral("other.mdb"));
    testsupport::MakeKnowledgeBase(
        other, {{QStringLiteral("Main"),
                 {{QStringLiteral("Solo"), QStringLiteral("M-000101-001"), QStringLiteral("x")}}}});
    const QString junk = path(QStringLiteral("junk.mdb"));
    // The file exists and can be read but has no database format, so the failure comes from
    // opening it as one and not from a missing file.
    testsupport::WriteAll(junk, QByteArray("not a knowledge base\r\n"));
    const struct {
        const char* name;
        bool create;  // the new command, else the open command
        QString chosen;
        QStringList boxes;  // titles of the boxes shown, in order
        QStringList rows;
    } cases[] = {
        {"new database", true, path(QStringLiteral("new.mdb")), {QStringLiteral("LORIVEX")}, {}},
        {"another knowledge base", false, other, {}, {QStringLiteral("Solo|定義|M-000101-001|")}},
        {"a file that is no database", false, junk, {title::Failure}, {}},
    };
    const QString kb = path(QStringLiteral("kb.mdb"));
    testsupport::MakeKnowledgeBase(kb, kTables);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same open file with six items, so a count left over from it
        // would read 6 and be caught.
        responder.answerFileDialog(kb);
        form->mnuFileOpen->trigger();
        ASSERT_EQ(CountText(), kCount + QStringLiteral("6"));

        responder.clearRecords();
        responder.answerFileDialog(c.chosen);
        // One OK for each box the case expects, none for the case that opens another knowledge
        // base.
        for (qsizetype i = 0; i < c.boxes.size(); ++i) responder.answerMsgBox(ui::mb::OK);
        (c.create ? form->mnuFileNew : form->mnuFileOpen)->trigger();

        QStringList titles;
        for (const ui::BoxRecord& b : responder.msgBoxes()) titles << b.title;
        EXPECT_EQ(titles, c.boxes);
        // Answers left over would mean that a dialog or box expected by the case was not shown.
        EXPECT_TRUE(responder.unusedAnswers().isEmpty());
        // After the failed opening the list is empty and does not show the previous file again.
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(CountText(), kCount + QString::number(c.rows.size()));
    }
}

TEST_F(DataListTest, FailuresAreReportedUnderTheProcedureAndTheListGoesOn) {
    OpenFixture();
    // Both are dropped only after the opening, which needs them. The recordsets of documents and
    // files stay, so part of a list can still be built.
    grsMain = nullptr;
    grsCategory = nullptr;
    const QString filter = QStringLiteral("GetFilterResult");
    const QString byId = QStringLiteral("AddDataListByID");
    // DIV loses its definitions but goes on with two documents and one file, hence 3 rows after
    // one report. Node A searches twice, for its own classifications and for those of its
    // sub-categories, and each search gives a report from the look-up and one from
    // AddDataListByID.
    const struct {
        QString key;
        QStringList locations;  // reports in order
        int rows;               // what the list holds afterwards
    } cases[] = {
        {QStringLiteral("M_DIV"), {QStringLiteral("CreateDataListMain")}, 0},
        {QStringLiteral("DIV"), {QStringLiteral("CreateDataListMain")}, 3},
        {QStringLiteral("M_DIV_NOCATEGORY"), {QStringLiteral("CreateNoCategoryList")}, 0},
        {QStringLiteral("M_DIV_NODIF"), {filter, byId}, 0},
        {QStringLiteral("A"), {filter, byId, filter, byId}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        responder.clearRecords();
        // Each expected report is a box of its own that needs an answer, four of them for node A.
        for (qsizetype i = 0; i < c.locations.size(); ++i) responder.answerMsgBox(ui::mb::OK);
        Show(c.key);
        const auto boxes = responder.msgBoxes();
        // The size is checked with a stop before the boxes are read by index.
        ASSERT_EQ(boxes.size(), static_cast<size_t>(c.locations.size()));
        for (qsizetype i = 0; i < c.locations.size(); ++i)
            EXPECT_EQ(boxes[i].text,
                      ReportErrorText(platform::errnum::ObjectNotSet, c.locations[i]));
        EXPECT_EQ(form->lsvData->Count(), c.rows);
        // The count follows the rows that did arrive, so after a failure it still agrees with the
        // list.
        EXPECT_EQ(CountText(), kCount + QString::number(c.rows));
        // A failure on the way must not leave the progress bar on screen.
        EXPECT_FALSE(form->pgbMain->isVisible());
    }
}

}  // namespace
