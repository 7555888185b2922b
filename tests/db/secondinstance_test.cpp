// A second instance of the program on the same file: what it stored is seen
// by this one before the next Object_ID, deletion or list; what it deleted is
// never pointed at by a row this one writes; an Object_ID or a category code
// it took meanwhile is not taken twice.

#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QTest>
#include <functional>

#include "app/globals.h"
#include "categories/frmCategory.h"
#include "db/lookups.h"
#include "mainwin/datalist.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/dialogs.h"
#include "records/deletion.h"
#include "records/frmDataSelect.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/frmRefFileEntry.h"
#include "records/recordforms.h"
#include "support/program.h"
#include "support/recordtest.h"

namespace ui = platform::ui;

namespace {

// Plain kM1, kM2 and kR1 are these three, because this file has no using-directive for recordtest,
// whose constants share two of the names and are written with their namespace below. The middle
// part matches the day the fixture sets on the clock: 6 May 2024 gives 240506.
const QString kM1 = QStringLiteral("M-240506-001");
const QString kM2 = QStringLiteral("M-240506-002");
const QString kR1 = QStringLiteral("R-240506-001");

// Works below the windows. The program's own connection and m_other are open on the same file, so
// each test stores something through m_other and then calls a program function that has to notice
// it.
class SecondInstanceTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The clock is set before any Object_ID is made, since the tests compare with IDs of this
        // exact day.
        platform::SetClock(QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
        m_path = path(QStringLiteral("kb.mdb"));
        OpenKnowledgeBase(m_path, {{QStringLiteral("Main"), {{QStringLiteral("一"), kM1, "x"}}},
                                   {QStringLiteral("RefDoc"), {{QStringLiteral("文"), kR1, "y"}}}});
        // Opened after the program has its file, as a second connection on the same path. What is
        // written through it does not pass through the program's own connection.
        m_other = platform::db::Database::Open(m_path);
    }
    // This fixture's hold on the second connection goes first, so that it does not outlast what
    // the base class takes down.
    void TearDown() override {
        m_other.reset();
        ProgramTest::TearDown();
    }
    // Values go in by column position, so their order must be that of the table: name, Object_ID,
    // text for Main and code, Object_ID for Category. The row is stored only by Update; until then
    // it is a pending new record.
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
    // Asking for an ID stores nothing. With 001 in the file the answer is 002, and it would stay
    // 002 until somebody stores that item.
    EXPECT_EQ(CreateObject_ID(QStringLiteral("M")), kM2);
    AddElsewhere(QStringLiteral("Main"), {QStringLiteral("二"), kM2, "z"});
    // The same call now has to answer 003. A number remembered from the first call, or taken from
    // rows read before the other instance's write, would give 002 a second time.
    EXPECT_EQ(CreateObject_ID(QStringLiteral("M")), QStringLiteral("M-240506-003"));
    EXPECT_EQ(GetDataName(kM2), QStringLiteral("二"));
}

TEST_F(SecondInstanceTest, ADeletionTakesTheLinksAndClassificationsMadeElsewhere) {
    AddElsewhere(QStringLiteral("Link"), {kM1, kR1});
    AddElsewhere(QStringLiteral("Category"), {QStringLiteral("A"), kM1});
    // The Link and Category rows were added after the program opened the file, so the deletion
    // must find them in the file and not in anything it read earlier.
    EXPECT_TRUE(DeleteData(kM1, kDeleteSilent));
    // Counted through the other connection, which shows that the rows left the file itself and not
    // just the view of the connection that deleted them.
    EXPECT_EQ(m_other->OpenRecordset(QStringLiteral("Link"))->RecordCount(), 0);
    EXPECT_EQ(m_other->OpenRecordset(QStringLiteral("Category"))->RecordCount(), 0);
    EXPECT_EQ(m_other->OpenRecordset(QStringLiteral("Main"))->RecordCount(), 0);
}

TEST_F(SecondInstanceTest, TheListShowsItemsStoredElsewhere) {
    AddElsewhere(QStringLiteral("Main"), {QStringLiteral("二"), kM2, "z"});
    // Fills the list from the program's own recordset, although the second item came in through
    // the other connection. Row 1 is then that item, with its Object_ID in subitem 2.
    CreateDataListMain(grsMain, false, QString());
    ASSERT_EQ(form->lsvData->Count(), 2);
    EXPECT_EQ(form->lsvData->SubItem(1, 2), kM2);
}

// --- Through the windows, with the other instance's connection --------------

const QString kTerm = recordtest::kM1;
const QString kDoc = recordtest::kR1;
using Rows = std::vector<QStringList>;

// The text alone. Each expectation puts the box title and "|" before it, and the title tells which
// side was missing: 定義 for the window's own item, 文献 for the chosen document.
const QString kNotFound = QStringLiteral("指定されたデータが見つかりませんでした。");
// The ID a new definition is expected to get here. It ends in 001 although kTerm is already
// stored, so kTerm does not count among the numbers of this day.
const QString kNewM = QStringLiteral("M-240506-001");

// Drives the record windows, the category tree and the registration windows while m_other changes
// the file behind them. SetUp prepares only the folder; each case calls OpenFresh for a file, a
// main window and a second connection of its own.
class TwoInstancesTest : public recordtest::RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        gstrCurDir = dir();
        ASSERT_TRUE(QDir(dir()).mkpath(QStringLiteral("RefFile")));
        // The source lies beside the RefFile folder and not in it, so a file found in RefFile can
        // only be a copy made by a registration.
        m_source = path(QStringLiteral("見積.xls"));
        testsupport::WriteAll(m_source, "contents");
    }
    void TearDown() override {
        m_other.reset();
        RecordTest::TearDown();
    }
    // The file of every case anew, and the other instance on it.
    void OpenFresh() {
        // Destroys the main window too, so form has to be set again at once; until then it points
        // at a destroyed window.
        ui::Forms::DestroyAll();
        form = ui::Forms::Instance<frmMainMenu>();
        recordtest::Kb kb;
        kb.main = {{QStringLiteral("甲用語"), kTerm, QStringLiteral("定義")}};
        kb.refDoc = {{QStringLiteral("文献一"), kDoc, QStringLiteral("本文")}};
        kb.categoryId = {{QStringLiteral("B"), QStringLiteral("数学")}};
        // Counts up as kb0.mdb, kb1.mdb and so on. The connection of the previous case is replaced
        // only after the new file is open, so a reused name would meet a file that is still held.
        const QString file = QStringLiteral("kb%1.mdb").arg(m_files++);
        OpenKb(kb, file);
        m_other = platform::db::Database::Open(path(file));
        // Leaves in Boxes() only what the case itself brings up, not what opening the file may
        // have shown.
        responder.clearRecords();
    }
    void AddElsewhere(const QString& table, const QStringList& values) {
        auto rs = m_other->OpenRecordset(table);
        rs->AddNew();
        for (int i = 0; i < values.size(); ++i) rs->SetValue(i, values[i]);
        rs->Update();
    }
    // Removes the first row that matches, and no rows of other tables that refer to it. The
    // assertion leaves only this helper when nothing matches: the test is marked failed, but the
    // caller goes on.
    void DeleteElsewhere(const QString& table, const QString& criteria) {
        auto rs = m_other->OpenRecordset(table);
        rs->FindFirst(criteria);
        ASSERT_FALSE(rs->NoMatch());
        rs->Delete();
    }
    // Link, Category, RefFile and the RefFile folder, as the file holds them.
    QStringList References() const {
        // A flat picture to compare before and after an action. The table names stand between the
        // rows, so a row moving from one table to another would also show.
        QStringList out;
        for (const char* table : {"Link", "Category", "RefFile"}) {
            out << QString::fromLatin1(table);
            for (const QStringList& row : Stored(QString::fromLatin1(table))) out << row.join(u'|');
        }
        // Hidden files count as well, so a half-finished copy left under a hidden name makes the
        // comparison fail. OpenFresh does not empty this folder, which is why the tests compare
        // two pictures and do not expect an empty one.
        out << QDir(RefFileFolder()).entryList(QDir::Files | QDir::Hidden);
        return out;
    }
    // The file registration window of a record window's new file link,
    // registering m_source; the user gives up when it is refused.
    void RegisterTheFileWhenAsked() {
        // Yes answers the question whether the file is an outside one, which comes before the
        // window opens. The OK for the next box is scripted later, inside the handler, so the two
        // are used in that order.
        responder.answerMsgBox(ui::mb::Yes);
        responder.onModal(QStringLiteral("frmRefFileEntry"), [this](ui::Form* f) {
            // A successful registration closes the window and may destroy it during the click. The
            // guarded pointer turns null then, and w is touched again only if the window is still
            // there.
            QPointer<ui::Form> entry(f);
            auto* w = static_cast<frmRefFileEntry*>(f);
            w->txtFields[0].SetText(m_source);
            AnswerOk();
            w->cmdEntry->click();
            if (entry && entry->isLoaded()) w->cmdCancel->click();
        });
    }

    std::shared_ptr<platform::db::Database> m_other;
    QString m_source;

private:
    // Starts at 0 in every test, since the framework builds a new fixture object for each.
    int m_files = 0;
};

// Meant to run from a modal handler: it looks the picker up by name, so the window must be open
// already.
void PickCategoryB() {
    auto* picker = qobject_cast<frmCategory*>(ui::Forms::Find(QStringLiteral("frmCategory")));
    picker->tvwCategory->Select(QStringLiteral("B"));
    picker->cmdOK->click();
}

void ChooseTheFirstRow(ui::Form* f) {
    auto* select = static_cast<frmDataSelect*>(f);
    select->lsvData->SetCurrentRow(0);
    select->cmdOK->click();
    // A refused choice leaves the window open. Cancelling it ends the modal call, so that the menu
    // action which opened it can return.
    if (select->isLoaded()) select->cmdCancel->click();
}

// Each case opens the item's window first, lets the other instance delete the item, and then acts
// from the window that still shows it. The action must bring up the expected boxes and leave the
// references as they were.
TEST_F(TwoInstancesTest, AWindowWhoseItemTheOtherDeletedWritesNothing) {
    const struct {
        const char* name;
        std::function<void(frmMainData*)> act;
        QStringList boxes;  // "title|text"
    } cases[] = {
        {"分類 › カテゴリに分類",
         [this](frmMainData* w) {
             responder.onModal(QStringLiteral("frmCategory"), [](ui::Form*) { PickCategoryB(); });
             w->mnuCategoryEntry->trigger();
         },
         {QStringLiteral("定義|") + kNotFound}},
        {"リンク › 文献データ",
         [this](frmMainData* w) {
             responder.onModal(QStringLiteral("frmDataSelect"), ChooseTheFirstRow);
             w->mnuLinkRefDoc->trigger();
         },
         {QStringLiteral("定義|") + kNotFound}},
        {"a document dropped on the link list",
         [](frmMainData* w) { w->lsvLink_OLEDragDrop(kDoc); },
         {QStringLiteral("定義|") + kNotFound}},
        {"リンク › ファイルデータ, a new file",
         [this](frmMainData* w) {
             RegisterTheFileWhenAsked();
             w->mnuLinkRefFile->trigger();
         },
         {QStringLiteral(
              "LORIVEX リンク情報管理部|外部のファイルとリンクする場合は【はい】を、"
              "登録済みのファイルデータとリンクする場合は【いいえ】を選択してください。"),
          QStringLiteral("定義|") + kNotFound}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFresh();
        auto* w = Shown<frmMainData>(kTerm);
        ASSERT_NE(w, nullptr);
        // Taken before the deletion. Main is not part of the picture, so removing the item's own
        // row does not disturb the comparison.
        const QStringList before = References();
        DeleteElsewhere(QStringLiteral("Main"), QStringLiteral("Object_ID = '") + kTerm + u'\'');
        // The file case expects two boxes and scripts its own answers, Yes and then OK. An OK
        // scripted here would come before that Yes and answer the wrong question.
        if (c.boxes.size() == 1) AnswerOk();  // the not-found message
        c.act(w);
        EXPECT_EQ(Boxes(), c.boxes);
        EXPECT_EQ(References(), before);
    }
}

TEST_F(TwoInstancesTest, ALinkTargetOrACategoryTheOtherDeletedIsNotWritten) {
    const QString inSurvey = QStringLiteral("LORIVEX データ調査分析部|") + kNotFound;
    {
        SCOPED_TRACE("the document chosen in the selection window");
        OpenFresh();
        auto* w = Shown<frmMainData>(kTerm);
        ASSERT_NE(w, nullptr);
        responder.onModal(QStringLiteral("frmDataSelect"), [this](ui::Form* f) {
            // Deleted inside the handler, when the selection window has already listed the
            // document. Deleted any earlier, it might not be there to choose.
            DeleteElsewhere(QStringLiteral("RefDoc"),
                            QStringLiteral("Object_ID = '") + kDoc + u'\'');
            AnswerOk();
            ChooseTheFirstRow(f);
        });
        w->mnuLinkRefDoc->trigger();
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("文献|") + kNotFound});
        EXPECT_TRUE(Stored(QStringLiteral("Link")).empty());
    }
    {
        SCOPED_TRACE("a drop on a category the other deleted");
        OpenFresh();
        DeleteElsewhere(QStringLiteral("Category_ID"), QStringLiteral("Category_ID = 'B'"));
        // Two boxes follow, so two answers are scripted in order: OK to the classification
        // question, then OK to the message that the category is gone.
        responder.answerMsgBox(ui::mb::OK);  // the question
        AnswerOk();
        // Emits the tree's drop signal directly instead of dragging with the mouse. The tree was
        // filled before the deletion and still has the node B.
        Q_EMIT form->tvwCategory->TextDropped(kTerm, QStringLiteral("B"));
        EXPECT_EQ(
            Boxes(),
            (QStringList{QStringLiteral("LORIVEX|[ 甲用語 ] を[ 数学 ]へ分類してもよろしいですか"),
                         inSurvey}));
        EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
    }
    {
        SCOPED_TRACE("a registration into a category the other deleted");
        OpenFresh();
        // The node selected when the registration window opens becomes its first category, hence
        // the one row asserted below. The deletion must come after that.
        SelectNode(QStringLiteral("B"));
        CreateRegisterForm(QStringLiteral("M"));
        frmMainData* entry = SharedMainDataForm();
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->lsvCategory->Count(), 1);
        entry->txtFields[0].SetText(QStringLiteral("乙用語"));
        entry->txtFields[2].SetText(QStringLiteral("乙の定義"));
        DeleteElsewhere(QStringLiteral("Category_ID"), QStringLiteral("Category_ID = 'B'"));
        AnswerOk();
        entry->mnuDataEntry->trigger();
        EXPECT_EQ(Boxes(), QStringList{inSurvey});
        // Only 甲用語 is stored: the item is refused together with its classification, not stored
        // without it.
        EXPECT_EQ(Stored(QStringLiteral("Main")).size(), 1u);
        EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
        // The list no longer offers it: the next try stores the item alone.
        EXPECT_EQ(entry->lsvCategory->Count(), 0);
        AnswerOk();
        entry->mnuDataEntry->trigger();
        // The second try gets the first number of the day, so the refused one used up none.
        EXPECT_EQ(Stored(QStringLiteral("Main")).back(),
                  (QStringList{QStringLiteral("乙用語"), kNewM, QStringLiteral("乙の定義")}));
        EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
    }
}

// The registration window was opened with an Object_ID the other instance
// stores first: the item takes the next free one, and the window shows it.
TEST_F(TwoInstancesTest, AnObjectIdTakenElsewhereMeanwhileGivesWayToTheNextFreeOne) {
    const struct {
        const char* kind;
        const char* table;
        std::function<void()> fillAndRegister;
        // What the window shows afterwards; empty when it closed.
        std::function<QString()> shown;
    } cases[] = {
        {"M", "Main",
         [this] {
             frmMainData* w = SharedMainDataForm();
             w->txtFields[0].SetText(QStringLiteral("新用語"));
             w->txtFields[2].SetText(QStringLiteral("新定義"));
             AnswerOk();
             w->mnuDataEntry->trigger();
         },
         [] { return SharedMainDataForm()->ObjectID(); }},
        {"R", "RefDoc",
         [] {
             frmRefDoc* w = SharedRefDocForm();
             w->txtFields[0].SetText(QStringLiteral("新用語"));
             w->txtFields[2].SetText(QStringLiteral("新定義"));
             w->mnuDataEntry->trigger();
         },
         [] { return SharedRefDocForm()->ObjectID(); }},
        {"F", "RefFile",
         [this] {
             auto* w =
                 static_cast<frmRefFileEntry*>(ui::Forms::Find(QStringLiteral("frmRefFileEntry")));
             w->txtFields[0].SetText(m_source);
             AnswerOk();
             w->cmdEntry->click();
         },
         [] { return QString(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        OpenFresh();
        const QString kind = QString::fromLatin1(c.kind);
        const QString table = QString::fromLatin1(c.table);
        const QString first = kind + QStringLiteral("-240506-001");
        const QString second = kind + QStringLiteral("-240506-002");
        CreateRegisterForm(kind);
        // Must follow the opening of the window, which by then shows 001. The other instance
        // stores 001, and the registration has to end up with 002.
        AddElsewhere(table, {QStringLiteral("他方の項目"), first, QStringLiteral("x")});
        c.fillAndRegister();
        const auto boxes = responder.msgBoxes();
        for (const auto& box : boxes) EXPECT_NE(box.title, QStringLiteral("LORIVEX 障害対策部"));
        const Rows rows = Stored(table);
        ASSERT_FALSE(rows.empty());
        // Column 1 is the Object_ID, and the last row is the one this instance has just
        // registered.
        EXPECT_EQ(rows.back()[1], second);
        EXPECT_EQ(rows[rows.size() - 2][1], first);
        if (const QString id = c.shown(); !id.isNull())
            EXPECT_EQ(id, second);
        else
            EXPECT_EQ(ui::Forms::Find(QStringLiteral("frmRefFileEntry")), nullptr);
    }
}

// New categories take their codes from the file, whatever this tree shows,
// and the tree shows the other instance's categories once the user acts on it.
TEST_F(TwoInstancesTest, ANewCategoryTakesACodeNeitherInstanceHasTaken) {
    OpenFresh();
    // This tree was filled when only B existed. The file now holds A, B and B-A, so the next free
    // codes are C at the top level and B-B below B.
    AddElsewhere(QStringLiteral("Category_ID"),
                 {QStringLiteral("A"), QStringLiteral("他方の分類")});
    AddElsewhere(QStringLiteral("Category_ID"),
                 {QStringLiteral("B-A"), QStringLiteral("他方の下位")});
    SelectNode(QStringLiteral("CATEGORY"));
    // Both answers are scripted before the menu action, which runs its boxes to the end before it
    // returns: first OK to a message, then the name.
    responder.answerMsgBox(ui::mb::OK);
    responder.answerInputBox(QStringLiteral("物理"));
    form->mnuCategoryEntry->trigger();
    SelectNode(QStringLiteral("B"));
    responder.answerMsgBox(ui::mb::OK);
    responder.answerInputBox(QStringLiteral("代数"));
    form->mnuCategoryEntry->trigger();
    for (const auto& box : responder.msgBoxes())
        EXPECT_NE(box.title, QStringLiteral("LORIVEX 障害対策部")) << box.text.toStdString();
    // Compares the whole table in stored order, so it also shows that the other instance's rows
    // were neither overwritten nor renamed.
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")),
              (Rows{{QStringLiteral("B"), QStringLiteral("数学")},
                    {QStringLiteral("A"), QStringLiteral("他方の分類")},
                    {QStringLiteral("B-A"), QStringLiteral("他方の下位")},
                    {QStringLiteral("C"), QStringLiteral("物理")},
                    {QStringLiteral("B-B"), QStringLiteral("代数")}}));
    auto* tree = form->tvwCategory;
    EXPECT_EQ(tree->Text(QStringLiteral("A")), QStringLiteral("他方の分類"));
    EXPECT_EQ(tree->ParentKey(QStringLiteral("B-A")), QStringLiteral("B"));
    EXPECT_EQ(tree->Text(QStringLiteral("C")), QStringLiteral("物理"));
    EXPECT_EQ(tree->ParentKey(QStringLiteral("B-B")), QStringLiteral("B"));
    // Bringing in the new nodes must not lose the user's place in the tree.
    EXPECT_EQ(tree->SelectedKey(), QStringLiteral("B"));

    // A category the other adds now shows at the next click on the tree.
    AddElsewhere(QStringLiteral("Category_ID"), {QStringLiteral("D"), QStringLiteral("後の分類")});
    // 0 means that the key is not in the tree, as positions count from 1. The other instance's
    // write alone does not change what is shown.
    EXPECT_EQ(tree->IndexOf(QStringLiteral("D")), 0);
    // The window is shown first so that the tree is laid out and the node's rectangle is a real
    // place to click.
    form->Show();
    const QPoint at = tree->visualItemRect(tree->item(QStringLiteral("B"))).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(tree->Text(QStringLiteral("D")), QStringLiteral("後の分類"));
    EXPECT_EQ(tree->SelectedKey(), QStringLiteral("B"));
    // The click reads the categories anew, and B has to stay open as well as selected.
    EXPECT_TRUE(tree->Expanded(QStringLiteral("B")));
}

}  // namespace
