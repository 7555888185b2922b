// Category maintenance: new IDs, creating, renaming and deleting categories
// from the main window, and DeleteCategory with its classifications.

#include <gtest/gtest.h>

#include <QTest>

#include "app/globals.h"
#include "app/reporterror.h"
#include "categories/maintenance.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/responder.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

using Rows = std::vector<QStringList>;

// Shown when the tree has a node for which no Category_ID row is stored.
const QString kInconsistent = QStringLiteral(
    "LORIVEX|カテゴリ一覧フレームに不整合が確認されました。"
    "再度データベースを展開することをお勧めします｡ ");

// Row of the Category_ID table, category ID first and name second.
QStringList Cat(const char* id, const char* name) {
    return {QString::fromUtf8(id), QString::fromUtf8(name)};
}
// Row of the Category table, category ID first and item ID second.
QStringList Cls(const char* id, const char* item) {
    return {QString::fromUtf8(id), QString::fromUtf8(item)};
}

class MaintenanceTest : public RecordTest {
protected:
    // Picks the input boxes out of the responder's records as title, prompt and default text. An
    // empty default leaves a trailing bar, as in the check of the creating test; renaming puts the
    // old name there.
    QStringList InputBoxes() const {
        QStringList boxes;
        for (const auto& r : responder.records())
            if (r.kind == ui::BoxRecord::Kind::InputBox)
                boxes << r.title + u'|' + r.text + u'|' + r.defaultText;
        return boxes;
    }
    // Describes a node as parent, key and text, for example "CATEGORY>A|X". Nodes count from 1, so
    // an index of 0 means that the tree has no such key.
    QString Node(const QString& key) const {
        auto* tree = form->tvwCategory;
        if (tree->IndexOf(key) == 0) return QStringLiteral("(none)");
        return tree->ParentKey(key) + u'>' + key + u'|' + tree->Text(key);
    }
};

// --- New IDs -----------------------------------------------------------------

struct IdCase {
    const char* what;
    Rows categories;
    // Key of the node the new category is to go under.
    const char* under;
    // True asks for a top-level code, such as "B". False puts the code after the parent's ID, such
    // as "A-A".
    bool root;
    const char* expected;
};

class NewIdTest : public MaintenanceTest, public ::testing::WithParamInterface<IdCase> {};

// Only the ID is asked for here, so each case depends on nothing but the categories it lists.
TEST_P(NewIdTest, TakesTheFirstFreeCode) {
    const IdCase& c = GetParam();
    Kb kb;
    kb.categoryId = c.categories;
    OpenKb(kb);
    EXPECT_EQ(form->GetNewCategory_ID(QString::fromUtf8(c.under), c.root),
              QString::fromUtf8(c.expected));
}

// All 26 single-letter codes are taken, which forces the search beyond Z.
Rows Alphabet() {
    Rows rows;
    for (char c = 'A'; c <= 'Z'; ++c)
        rows.push_back({QString(QLatin1Char(c)), QStringLiteral("n")});
    return rows;
}

// In freedCodeReused, A-B and A-C are taken but A-A is not, so the gap is filled and the search
// does not go on to A-D. In pastZ the codes simply follow the character order, where "[" comes
// right after "Z".
INSTANTIATE_TEST_SUITE_P(
    Codes, NewIdTest,
    ::testing::Values(IdCase{"firstTopLevel", {}, "CATEGORY", true, "A"},
                      IdCase{"afterA", {Cat("A", "x")}, "CATEGORY", true, "B"},
                      IdCase{"firstUnderA", {Cat("A", "x")}, "A", false, "A-A"},
                      IdCase{"freedCodeReused",
                             {Cat("A", "x"), Cat("A-B", "y"), Cat("A-C", "z")},
                             "A",
                             false,
                             "A-A"},
                      IdCase{"deeper", {Cat("B", "x"), Cat("B-A", "y")}, "B-A", false, "B-A-A"},
                      IdCase{"pastZ", Alphabet(), "CATEGORY", true, "["}),
    [](const auto& info) { return std::string(info.param.what); });

// --- Creating ----------------------------------------------------------------

TEST_F(MaintenanceTest, CreatingFromAFixedNodeMakesTopLevelCategories) {
    OpenKb({});
    SelectNode(QStringLiteral("DIV"));
    // Both nodes are closed beforehand, so the checks at the end can tell which one the command
    // opens.
    form->tvwCategory->SetExpanded(QStringLiteral("DIV"), false);
    form->tvwCategory->SetExpanded(QStringLiteral("CATEGORY"), false);
    responder.answerMsgBox(ui::mb::OK);
    // The answers have to be queued before the command runs, because the question and the input
    // box both come up during the trigger.
    responder.answerInputBox(QStringLiteral("X"));
    form->mnuCategoryEntry->trigger();
    responder.answerMsgBox(ui::mb::OK);
    responder.answerInputBox(QStringLiteral("Y'"));
    form->mnuCategoryEntry->trigger();

    // The second category becomes B because A is stored by then. The quote in its name is kept as
    // typed.
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")), (Rows{Cat("A", "X"), Cat("B", "Y'")}));
    EXPECT_EQ(Node(QStringLiteral("A")), QStringLiteral("CATEGORY>A|X"));
    EXPECT_EQ(Node(QStringLiteral("B")), QStringLiteral("CATEGORY>B|Y'"));
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("LORIVEX|新規にカテゴリを登録しますか。"),
                                    QStringLiteral("LORIVEX|新規にカテゴリを登録しますか。")}));
    EXPECT_EQ(InputBoxes().front(), QStringLiteral("LORIVEX|カテゴリ名を入力してください。|"));
    EXPECT_EQ(responder.msgBoxes().front().buttons, ui::mb::OKCancel);
    // Creating leaves the selection where it was, which is why the second run started from DIV
    // again and also made a top-level category.
    EXPECT_EQ(form->tvwCategory->SelectedKey(), QStringLiteral("DIV"));
    // The selected node is the one that opens; the user's "分類別" stays shut.
    EXPECT_TRUE(form->tvwCategory->Expanded(QStringLiteral("DIV")));
    EXPECT_FALSE(form->tvwCategory->Expanded(QStringLiteral("CATEGORY")));
}

// A Ctrl+click on the selected node leaves the tree without a selected node:
// creating then has no place to start from and fails at once, before any
// question; deleting, which has no handler of its own, fails under its menu
// handler. Nothing is stored or added either way.
TEST_F(MaintenanceTest, WithoutASelectedNodeCreatingAndDeletingFailAtOnce) {
    OpenKb({});
    // The click below needs the position of a node on screen, so the window has to be shown first.
    form->Show();
    SelectNode(QStringLiteral("M_DIV"));
    auto* tree = form->tvwCategory;
    const QPoint at = tree->visualItemRect(tree->item(QStringLiteral("M_DIV"))).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // The cases only mean something if the selection is really gone.
    ASSERT_EQ(tree->SelectedKey(), QString());

    const struct {
        QAction* command;
        const char* location;
    } cases[] = {
        {form->mnuCategoryEntry, "mnuCategoryEntry_Click"},
        {form->mnuCategoryDelete, "mnuCategoryDelete_Click"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        // Clearing the records lets each command be checked for exactly one report of its own.
        responder.clearRecords();
        AnswerOk();
        c.command->trigger();
        // The two commands fail with the same error, and only the procedure named in the report
        // differs.
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX 障害対策部|") +
                                       ReportErrorText(platform::errnum::ObjectNotSet,
                                                       QString::fromLatin1(c.location))});
        EXPECT_TRUE(InputBoxes().isEmpty());
    }
    EXPECT_TRUE(Stored(QStringLiteral("Category_ID")).empty());
    // Nine nodes are the fixed part of the tree, without any category.
    EXPECT_EQ(tree->Count(), 9);
}

TEST_F(MaintenanceTest, ANameTooLongForTheFieldKeepsTheOldNameOnRename) {
    Kb kb;
    kb.categoryId = {Cat("A", "旧")};
    OpenKb(kb);
    SelectNode(QStringLiteral("A"));
    responder.answerMsgBox(ui::mb::OK);
    // The name is accepted by the input box and only refused when it is to be stored, so the row
    // and the node must both still show the old name.
    responder.answerInputBox(HalfWidth(51));
    AnswerOk();
    form->mnuCategoryRename->trigger();
    // The two boxes are the question and the failure report; the input box is not counted here.
    ASSERT_EQ(Boxes().size(), 2);
    EXPECT_TRUE(Boxes().back().contains(QStringLiteral("LOCATION : mnuCategoryRename_Click")));
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")), (Rows{Cat("A", "旧")}));
    EXPECT_EQ(Node(QStringLiteral("A")), QStringLiteral("CATEGORY>A|旧"));
}

TEST_F(MaintenanceTest, CreatingUnderACategoryAndAfterADeletion) {
    Kb kb;
    kb.categoryId = {Cat("A", "分類'A")};
    OpenKb(kb);
    SelectNode(QStringLiteral("A"));
    // A stays selected between the two runs. The first name gets A-A, and the second gets A-B
    // because A-A is taken by then.
    for (const char* name : {"一", "二"}) {
        responder.answerMsgBox(ui::mb::OK);
        responder.answerInputBox(QString::fromUtf8(name));
        form->mnuCategoryEntry->trigger();
    }
    EXPECT_EQ(Node(QStringLiteral("A-A")), QStringLiteral("A>A-A|一"));
    EXPECT_EQ(Node(QStringLiteral("A-B")), QStringLiteral("A>A-B|二"));
    EXPECT_EQ(Boxes().front(),
              QStringLiteral("LORIVEX|分類'Aの下に新規のカテゴリを登録しますか。"));
    EXPECT_TRUE(form->tvwCategory->Expanded(QStringLiteral("A")));
    EXPECT_EQ(form->tvwCategory->SelectedKey(), QStringLiteral("A"));

    // Deleting A-A frees its code while A-B remains, so the next category created under A has a
    // gap to fill.
    SelectNode(QStringLiteral("A-A"));
    responder.answerMsgBox(ui::mb::OK);
    form->mnuCategoryDelete->trigger();
    SelectNode(QStringLiteral("A"));
    responder.answerMsgBox(ui::mb::OK);
    responder.answerInputBox(QStringLiteral("三"));
    form->mnuCategoryEntry->trigger();
    // The code A-A is used again, but its row is a new one and therefore comes last, after A-B.
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")),
              (Rows{Cat("A", "分類'A"), Cat("A-B", "二"), Cat("A-A", "三")}));
    EXPECT_EQ(Node(QStringLiteral("A-A")), QStringLiteral("A>A-A|三"));
}

TEST_F(MaintenanceTest, CreatingStopsOnCancelAndOnAnEmptyName) {
    OpenKb({});
    SelectNode(QStringLiteral("CATEGORY"));
    responder.answerMsgBox(ui::mb::Cancel);
    form->mnuCategoryEntry->trigger();
    // Cancelling the question ends the command before a name is asked for.
    EXPECT_TRUE(InputBoxes().isEmpty());

    responder.answerMsgBox(ui::mb::OK);
    responder.answerInputBox(QString());  // also what Cancel gives
    // Answers the message that follows the empty name.
    AnswerOk();
    form->mnuCategoryEntry->trigger();
    EXPECT_EQ(Boxes().back(), QStringLiteral("LORIVEX|カテゴリ名を入力してください。"));
    EXPECT_EQ(responder.msgBoxes().back().buttons, ui::mb::OKOnly);
    // The empty name must leave both the table and the tree as they were, with just the nine fixed
    // nodes.
    EXPECT_TRUE(Stored(QStringLiteral("Category_ID")).empty());
    EXPECT_EQ(form->tvwCategory->Count(), 9);
}

TEST_F(MaintenanceTest, ANameTooLongForTheFieldIsReportedAndAddsNothing) {
    OpenKb({});
    SelectNode(QStringLiteral("DIV"));
    responder.answerMsgBox(ui::mb::OK);
    responder.answerInputBox(HalfWidth(51));
    // This answer is for the failure report, which comes after the question and the input box.
    AnswerOk();
    form->mnuCategoryEntry->trigger();
    EXPECT_TRUE(Boxes().back().contains(QStringLiteral("LOCATION : mnuCategoryEntry_Click")));
    EXPECT_TRUE(Stored(QStringLiteral("Category_ID")).empty());
    // The node must not be added when the row could not be stored, so the tree stays at nine
    // nodes.
    EXPECT_EQ(form->tvwCategory->Count(), 9);
}

// --- Renaming ----------------------------------------------------------------

TEST_F(MaintenanceTest, RenamingChangesTheRowAndTheNodeInPlace) {
    Kb kb;
    // The child shows that renaming its parent changes only a text: A-A must keep its key, its
    // name and its place under A.
    kb.categoryId = {Cat("A", "旧"), Cat("A-A", "下")};
    OpenKb(kb);
    SelectNode(QStringLiteral("A"));
    responder.answerMsgBox(ui::mb::OK);
    responder.answerInputBox(QStringLiteral("新'名"));
    form->mnuCategoryRename->trigger();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX|カテゴリ：旧の名称を変更しますか。")});
    // The input box opens with the old name already filled in.
    EXPECT_EQ(InputBoxes(),
              QStringList{QStringLiteral("LORIVEX|新しいカテゴリ名を入力して下さい。|旧")});
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")), (Rows{Cat("A", "新'名"), Cat("A-A", "下")}));
    EXPECT_EQ(Node(QStringLiteral("A")), QStringLiteral("CATEGORY>A|新'名"));
    EXPECT_EQ(Node(QStringLiteral("A-A")), QStringLiteral("A>A-A|下"));
}

// Each case states how far the command gets before it stops, and the test queues answers for just
// the boxes that come up by then.
struct RenameCase {
    const char* what;
    const char* node;
    int answer;           // to the question; 0: no question comes
    const char* newName;  // nullptr: no input box comes
    const char* message;  // the closing message, nullptr for none
};

class RenameRefusalTest : public MaintenanceTest,
                          public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameRefusalTest, ChangesNothing) {
    const RenameCase& c = GetParam();
    Kb kb;
    kb.categoryId = {Cat("A", "旧"), Cat("C-A", "孫")};  // C is a placeholder node
    OpenKb(kb);
    SelectNode(QString::fromUtf8(c.node));
    if (c.answer) responder.answerMsgBox(c.answer);
    if (c.newName) responder.answerInputBox(QString::fromUtf8(c.newName));
    if (c.message) AnswerOk();
    // The texts are read before the command runs, so the comparison also covers the placeholder C
    // without spelling out what it shows.
    const QStringList texts{form->tvwCategory->Text(QStringLiteral("A")),
                            form->tvwCategory->Text(QStringLiteral("C"))};
    form->mnuCategoryRename->trigger();
    // The cancelled case has no closing message and is judged by the table and the tree alone.
    if (c.message) {
        EXPECT_EQ(Boxes().back(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")), (Rows{Cat("A", "旧"), Cat("C-A", "孫")}));
    EXPECT_EQ((QStringList{form->tvwCategory->Text(QStringLiteral("A")),
                           form->tvwCategory->Text(QStringLiteral("C"))}),
              texts);
}

// The first two cases stop before the question, the third at the question and the fourth at the
// name. In the last one the question and the name both go through, and only then does it turn out
// that C has no row to rename.
INSTANTIATE_TEST_SUITE_P(
    Refusals, RenameRefusalTest,
    ::testing::Values(RenameCase{"fixedNode", "M_DIV", 0, nullptr,
                                 "LORIVEX|指定された項目はカテゴリではありません。"},
                      RenameCase{"categoryRoot", "CATEGORY", 0, nullptr,
                                 "LORIVEX|指定された項目はカテゴリではありません。"},
                      RenameCase{"cancelled", "A", ui::mb::Cancel, nullptr, nullptr},
                      RenameCase{"emptyName", "A", ui::mb::OK, "",
                                 "LORIVEX|カテゴリ名が入力されていません。"},
                      RenameCase{"placeholderWithoutRow", "C", ui::mb::OK, "新",
                                 "LORIVEX|カテゴリ一覧フレームに不整合が確認されました。"
                                 "再度データベースを展開することをお勧めします｡ "}),
    [](const auto& info) { return std::string(info.param.what); });

// --- Deleting ----------------------------------------------------------------

TEST_F(MaintenanceTest, DeletingRemovesTheCategoryAndItsClassifications) {
    Kb kb;
    kb.main = {{QStringLiteral("Alpha"), QStringLiteral("M-240101-001"), QStringLiteral("x")},
               {QStringLiteral("Beta"), QStringLiteral("M-240101-002"), QStringLiteral("y")}};
    kb.categoryId = {Cat("A", "親"), Cat("A-A", "子'"), Cat("B", "別")};
    // Alpha is classified only in A-A, Beta in A-A and in B. Deleting A-A must therefore leave
    // Alpha with no classification and Beta with one.
    kb.category = {Cls("A-A", "M-240101-001"), Cls("A-A", "M-240101-002"),
                   Cls("B", "M-240101-002")};
    OpenKb(kb);
    SelectNode(QStringLiteral("A-A"));
    responder.answerMsgBox(ui::mb::OK);
    form->mnuCategoryDelete->trigger();

    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX|<子'> を削除しますか。")});
    EXPECT_EQ(responder.msgBoxes().front().buttons, ui::mb::OKCancel);
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")), (Rows{Cat("A", "親"), Cat("B", "別")}));
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Cls("B", "M-240101-002")}));
    // An index of 0 means that the node is gone from the tree.
    EXPECT_EQ(form->tvwCategory->IndexOf(QStringLiteral("A-A")), 0);
    // The selection moves to the parent of the deleted node.
    EXPECT_EQ(form->tvwCategory->SelectedKey(), QStringLiteral("A"));

    // The item that was classified only there is unclassified now.
    SelectNode(QStringLiteral("M_DIV_NOCATEGORY"));
    form->SetDataList();
    // Beta is still classified in B, so Alpha is the only entry here.
    ASSERT_EQ(form->lsvData->Count(), 1);
    EXPECT_EQ(form->lsvData->Text(0), QStringLiteral("Alpha"));
}

// Each case shows exactly one box: either a refusal, or the question that is then cancelled.
struct DeleteRefusalCase {
    const char* what;
    const char* node;
    int answer;  // to the question; 0: a refusal message instead
    const char* message;
};

class DeleteRefusalTest : public MaintenanceTest,
                          public ::testing::WithParamInterface<DeleteRefusalCase> {};

TEST_P(DeleteRefusalTest, ChangesNothing) {
    const DeleteRefusalCase& c = GetParam();
    Kb kb;
    kb.categoryId = {Cat("A", "親"), Cat("A-A", "子")};
    kb.category = {Cls("A", "M-240101-001"), Cls("A-A", "M-240101-001")};
    OpenKb(kb);
    SelectNode(QString::fromUtf8(c.node));
    // Where the case gives 0, the one box is a refusal message and is closed with OK.
    responder.answerMsgBox(c.answer ? c.answer : ui::mb::OK);
    form->mnuCategoryDelete->trigger();
    EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")).size(), 2u);
    EXPECT_EQ(Stored(QStringLiteral("Category")).size(), 2u);
    // Eleven nodes are the nine fixed ones and the two categories, so none was removed.
    EXPECT_EQ(form->tvwCategory->Count(), 11);
}

// In hasSubCategory the command refuses A because of A-A without asking first. The cancelled case
// uses A-A, which has nothing below it and so gets as far as the question.
INSTANTIATE_TEST_SUITE_P(
    Refusals, DeleteRefusalTest,
    ::testing::Values(
        DeleteRefusalCase{"fixedNode", "R_DIV", 0, "LORIVEX|カテゴリが選択されていません。"},
        DeleteRefusalCase{"categoryRoot", "CATEGORY", 0, "LORIVEX|カテゴリが選択されていません。"},
        DeleteRefusalCase{"hasSubCategory", "A", 0,
                          "LORIVEX|サブカテゴリが存在します。先にサブカテゴリを削除して下さい。"},
        DeleteRefusalCase{"cancelled", "A-A", ui::mb::Cancel, "LORIVEX|<子> を削除しますか。"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MaintenanceTest, DeleteCategoryModesAndAMissingRow) {
    Kb kb;
    kb.categoryId = {Cat("Q'", "引用"), Cat("B", "別")};
    kb.category = {Cls("Q'", "M-240101-001"), Cls("B", "M-240101-001")};
    OpenKb(kb);

    AnswerOk();
    // Mode 2 finishes with a message naming the deleted category, while mode 0, used below, says
    // nothing. Both remove the category's row and its classifications.
    EXPECT_TRUE(DeleteCategory(QStringLiteral("Q'"), 2));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX|カテゴリ：引用を削除しました。")});
    // Only the classification in Q' is gone, although the same item is also classified in B.
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Cls("B", "M-240101-001")}));

    responder.clearRecords();
    EXPECT_TRUE(DeleteCategory(QStringLiteral("B"), 0));
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_TRUE(Stored(QStringLiteral("Category_ID")).empty());
    EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());

    // The tree may hold a node whose row is gone: the user is told.
    AnswerOk();
    // B was deleted a few lines above. A missing row still counts as success for the caller, and
    // even mode 0 shows the message about it.
    EXPECT_TRUE(DeleteCategory(QStringLiteral("B"), 0));
    EXPECT_EQ(Boxes(), QStringList{kInconsistent});
}

// The child's deletion leaves the category cursor on the row it deleted; the
// placeholder parent, which has no row of its own, is then asked about by
// the name of a category not stored and goes with the inconsistency message.
TEST_F(MaintenanceTest, APlaceholderGoesRightAfterItsChild) {
    Kb kb;
    kb.categoryId = {Cat("C", "別"), Cat("B-A", "子")};  // B is a placeholder node
    kb.category = {Cls("B-A", "M-240101-001")};
    OpenKb(kb);
    SelectNode(QStringLiteral("B-A"));
    AnswerOk();
    form->mnuCategoryDelete->trigger();
    // The first deletion has moved the selection to the parent. The second one starts from there,
    // with no SelectNode between them, so that it follows the first directly.
    ASSERT_EQ(form->tvwCategory->SelectedKey(), QStringLiteral("B"));

    responder.clearRecords();
    // One answer is for the question, the other for the inconsistency message.
    AnswerOk(2);
    form->mnuCategoryDelete->trigger();
    // B has no row and therefore no stored name, so the question calls it 不明 and must not show the
    // name of the child deleted before.
    EXPECT_EQ(Boxes(),
              (QStringList{QStringLiteral("LORIVEX|<不明> を削除しますか。"), kInconsistent}));
    // The placeholder is removed from the tree although there was no row to delete for it.
    EXPECT_EQ(Node(QStringLiteral("B")), QStringLiteral("(none)"));
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")), (Rows{Cat("C", "別")}));
    EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
}

TEST_F(MaintenanceTest, DeleteCategoryFailureIsReportedAndKeepsTheNode) {
    AnswerOk();  // no knowledge base open: the deletion cannot begin, one report
    // False is kept for a real failure; a row that is merely missing gives true, as the test of
    // the modes shows.
    EXPECT_FALSE(DeleteCategory(QStringLiteral("A"), 0));
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes().back().contains(QStringLiteral("LOCATION : DeleteCategory")));
}

TEST_F(MaintenanceTest, TreeKeysRunTheCategoryCommands) {
    OpenKb({});
    SelectNode(QStringLiteral("M_DIV"));
    // The answers are queued in the order of the keys: OK closes the refusal that Delete brings up
    // on a fixed node, and Cancel turns down the question that Insert asks.
    AnswerOk();
    QTest::keyClick(form->tvwCategory, Qt::Key_Delete);
    responder.answerMsgBox(ui::mb::Cancel);
    QTest::keyClick(form->tvwCategory, Qt::Key_Insert);
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("LORIVEX|カテゴリが選択されていません。"),
                                    QStringLiteral("LORIVEX|新規にカテゴリを登録しますか。")}));
}

}  // namespace
