// Classifying through the category picker, removing a classification in a
// record window, and the main window's drop on the tree and its removal of
// classifications.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <functional>

#include "app/globals.h"
#include "app/reporterror.h"
#include "categories/classify.h"
#include "categories/frmCategory.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

using Rows = std::vector<QStringList>;

const QString kAlpha = QStringLiteral("M-240101-001");
const QString kBeta = QStringLiteral("M-240101-002");
const QString kGamma = QStringLiteral("M-240101-003");
const QString kDoc = QStringLiteral("R-240101-001");

// Row of the Category table, category ID first and item ID second.
QStringList Cls(const char* id, const QString& item) {
    return {QString::fromUtf8(id), item};
}

// The fixture leaves the Category table empty, and each test adds the classifications it needs.
// A-B lies under A so that the ancestor rule has something to act on, C is unrelated to both, and
// the quotes in Be'ta and 分類'AB have to pass through storage and messages unchanged.
Kb Fixture() {
    Kb kb;
    kb.main = {{QStringLiteral("Alpha"), kAlpha, QStringLiteral("a")},
               {QStringLiteral("Be'ta"), kBeta, QStringLiteral("b")},
               {QStringLiteral("Gamma"), kGamma, QStringLiteral("c")}};
    kb.refDoc = {{QStringLiteral("Doc"), kDoc, QStringLiteral("d")}};
    kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                     {QStringLiteral("A-B"), QStringLiteral("分類'AB")},
                     {QStringLiteral("C"), QStringLiteral("分類C")}};
    return kb;
}

class ClassifyCommandsTest : public RecordTest {
protected:
    // Takes the last of the loaded forms as the window that ShowData has just opened, so it has to
    // be read before another form is loaded.
    RecordWindow* Open(const QString& id) {
        ShowData(id);
        auto* w = qobject_cast<RecordWindow*>(ui::Forms::All().back());
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Selecting the node decides which items are listed; SetDataList then fills the list, which
    // the selection and drop tests work on.
    void ShowList(const QString& key) {
        SelectNode(key);
        form->SetDataList();
    }
    // Leaves exactly the rows with these names selected, since rows with other names are
    // deselected. A name listed twice selects both of its rows.
    void SelectRows(const QStringList& names) {
        for (int r = 0; r < form->lsvData->Count(); ++r)
            form->lsvData->SetSelected(r, names.contains(form->lsvData->Text(r)));
    }
    // Emits the tree's signal directly, so the test picks the target node by key and needs no
    // window on screen or pointer position.
    void Drop(const QString& text, const QString& key) {
        Q_EMIT form->tvwCategory->TextDropped(text, key);
    }
};

// --- The picker --------------------------------------------------------------

TEST_F(ClassifyCommandsTest, PickerOffersTheCategoryBranchAndClassifiesOnOk) {
    Kb kb = Fixture();
    // The document starts in A, an ancestor of the category picked below, so confirming has to
    // replace this row and not merely add one.
    kb.category = {Cls("A", kDoc)};
    OpenKb(kb);
    RecordWindow* w = Open(kDoc);
    // The checks on the picker sit inside the handler. Counting its calls keeps the test from
    // passing if the picker did not open.
    int shown = 0;
    responder.onModal(QStringLiteral("frmCategory"), [&](ui::Form* f) {
        ++shown;
        auto* picker = qobject_cast<frmCategory*>(f);
        ASSERT_NE(picker, nullptr);
        ui::TreeView* tree = picker->tvwCategory;
        EXPECT_EQ(picker->Caption(), QStringLiteral("カテゴリ選択画面"));
        EXPECT_EQ(picker->cmdCancel->text(), QStringLiteral("Cancel(&C)"));
        EXPECT_TRUE(picker->cmdOK->isDefault());
        // Four nodes are the root CATEGORY and the three categories A, A-B and C. Keys are counted
        // from 1, so the root is the first.
        ASSERT_EQ(tree->Count(), 4);
        EXPECT_EQ(tree->Key(1), QStringLiteral("CATEGORY"));
        EXPECT_EQ(tree->Text(QStringLiteral("CATEGORY")), QStringLiteral("分類別"));
        EXPECT_EQ(tree->ParentKey(QStringLiteral("A-B")), QStringLiteral("A"));
        EXPECT_EQ(tree->ParentKey(QStringLiteral("C")), QStringLiteral("CATEGORY"));
        EXPECT_TRUE(tree->Expanded(QStringLiteral("CATEGORY")));
        EXPECT_EQ(tree->SelectedKey(), QStringLiteral("CATEGORY"));
        // The root is no category: the picker stays open.
        AnswerOk();
        picker->cmdOK->click();
        EXPECT_TRUE(picker->isLoaded());
        tree->Select(QStringLiteral("A-B"));
        picker->cmdOK->click();
        EXPECT_FALSE(picker->isLoaded());
    });
    // The handler above runs during this call. When it returns, the picker is closed and its
    // choice has been applied.
    w->mnuCategoryEntry->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX|カテゴリを選択して下さい。")});
    // The picker hands its result over in these globals: a flag that a category was confirmed,
    // then its ID and its name.
    EXPECT_TRUE(gblnCategoryMode);
    EXPECT_EQ(gstrCategoryID, QStringLiteral("A-B"));
    EXPECT_EQ(gstrCategoryName, QStringLiteral("分類'AB"));
    // One row, not two: A was removed as an ancestor of A-B.
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Cls("A-B", kDoc)}));
    // The record window shows the new classification at once, without being opened again.
    EXPECT_EQ(testsupport::Rows(w->lsvCategory, 1), QStringList{QStringLiteral("分類'AB|A-B")});
}

TEST_F(ClassifyCommandsTest, EveryOtherWayOutOfThePickerClassifiesNothing) {
    OpenKb(Fixture());
    RecordWindow* w = Open(kAlpha);
    const std::vector<std::pair<const char*, std::function<void(frmCategory*)>>> ways{
        {"Cancel", [](frmCategory* p) { p->cmdCancel->click(); }},
        {"Esc", [](frmCategory* p) { QTest::keyClick(p->tvwCategory, Qt::Key_Escape); }},
        {"close box", [](frmCategory* p) { p->close(); }},
    };
    for (const auto& [what, leave] : ways) {
        SCOPED_TRACE(what);
        // An earlier run confirmed a category.
        gblnCategoryMode = true;
        gstrCategoryID = QStringLiteral("C");
        responder.onModal(QStringLiteral("frmCategory"), [&](ui::Form* f) {
            auto* picker = qobject_cast<frmCategory*>(f);
            // A real category is selected before leaving. If one of these ways counted as OK, the
            // item would be stored in A and the checks below would fail.
            picker->tvwCategory->Select(QStringLiteral("A"));
            leave(picker);
            EXPECT_FALSE(picker->isLoaded());
        });
        w->mnuCategoryEntry->trigger();
        // The flag was true when the picker opened, so false shows that leaving resets it and the
        // earlier choice of C is not applied again.
        EXPECT_FALSE(gblnCategoryMode);
        EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
        EXPECT_EQ(w->lsvCategory->Count(), 0);
    }
    EXPECT_TRUE(Boxes().isEmpty());
}

// Enter anywhere in the picker presses OK, once; a focused button takes Enter
// itself.
TEST_F(ClassifyCommandsTest, EnterInThePickerPressesTheFocusedButtonOrOk) {
    OpenKb(Fixture());
    RecordWindow* w = Open(kAlpha);
    // The cases share one knowledge base and run in order, so the expected rows build up: A-B
    // after the first, A-B and C after the second, and the same two after Cancel.
    const struct {
        const char* what;
        const char* node;
        std::function<QWidget*(frmCategory*)> focus;
        bool confirmed;
        Rows stored;
    } cases[] = {
        {"tree",
         "A-B",
         [](frmCategory* p) -> QWidget* { return p->tvwCategory; },
         true,
         {Cls("A-B", kAlpha)}},
        {"OK button",
         "C",
         [](frmCategory* p) -> QWidget* { return p->cmdOK; },
         true,
         {Cls("A-B", kAlpha), Cls("C", kAlpha)}},
        {"Cancel button",
         "A",
         [](frmCategory* p) -> QWidget* { return p->cmdCancel; },
         false,
         {Cls("A-B", kAlpha), Cls("C", kAlpha)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        responder.onModal(QStringLiteral("frmCategory"), [&](ui::Form* f) {
            auto* picker = qobject_cast<frmCategory*>(f);
            picker->show();
            picker->activateWindow();
            // Keyboard focus needs an active window; without this wait the focus check below could
            // fail for reasons outside the picker.
            ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
            picker->tvwCategory->Select(QString::fromLatin1(c.node));
            QWidget* target = c.focus(picker);
            target->setFocus();
            // Makes sure that the key goes to the widget which really has the focus, because the
            // outcome depends on it.
            ASSERT_EQ(QApplication::focusWidget(), target);
            // With the focus on Cancel, Enter must cancel although OK is the default button; with
            // the focus on the tree, it must reach OK.
            QTest::keyClick(target, Qt::Key_Return);
            EXPECT_FALSE(picker->isLoaded());
        });
        w->mnuCategoryEntry->trigger();
        EXPECT_EQ(gblnCategoryMode, c.confirmed);
        EXPECT_EQ(Stored(QStringLiteral("Category")), c.stored);
    }
    EXPECT_TRUE(Boxes().isEmpty());

    // On the root the one press of OK says so and the picker stays open.
    responder.onModal(QStringLiteral("frmCategory"), [&](ui::Form* f) {
        auto* picker = qobject_cast<frmCategory*>(f);
        picker->show();
        picker->tvwCategory->setFocus();
        AnswerOk();
        // Key_Enter is the key on the number pad, while the cases above use Key_Return. Both have
        // to press OK.
        QTest::keyClick(picker->tvwCategory, Qt::Key_Enter);
        EXPECT_TRUE(picker->isLoaded());
        // The picker is still open after the message and has to be left so that the menu command
        // can finish.
        picker->cmdCancel->click();
    });
    w->mnuCategoryEntry->trigger();
    // Exactly one message means that the one key press reached OK once.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX|カテゴリを選択して下さい。")});
}

// --- Removing in a record window ---------------------------------------------

TEST_F(ClassifyCommandsTest, RemovingTheSelectedRowsClassification) {
    Kb kb = Fixture();
    // Beta shares the category C with Alpha, so the deletion has to match the item as well as the
    // category.
    kb.category = {Cls("A", kAlpha), Cls("C", kAlpha), Cls("C", kBeta)};
    OpenKb(kb);
    RecordWindow* w = Open(kAlpha);
    ASSERT_EQ(testsupport::Rows(w->lsvCategory, 1),
              (QStringList{QStringLiteral("分類A|A"), QStringLiteral("分類C|C")}));
    // Rows count from 0, so row 1 is 分類C. It is made both the current and the selected row.
    w->lsvCategory->SetCurrentRow(1);
    w->lsvCategory->SetSelected(1, true);
    w->mnuCategoryDelete->trigger();
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Cls("A", kAlpha), Cls("C", kBeta)}));
    EXPECT_EQ(testsupport::Rows(w->lsvCategory, 1), QStringList{QStringLiteral("分類A|A")});

    // A row listed before the classification went elsewhere: nothing to
    // remove, and the list shows what is stored.
    w->lsvCategory->AddRow(QStringLiteral("古い"), {QStringLiteral("C")});
    // Row 0 is still 分類A, and the row added by hand is row 1. Its classification in C was removed
    // by the first deletion.
    w->lsvCategory->SetCurrentRow(1);
    w->lsvCategory->SetSelected(1, true);
    w->mnuCategoryDelete->trigger();
    EXPECT_EQ(Stored(QStringLiteral("Category")).size(), 2u);
    EXPECT_EQ(testsupport::Rows(w->lsvCategory, 1), QStringList{QStringLiteral("分類A|A")});
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(ClassifyCommandsTest, DeleteClassifyRemovesExactlyOneRowAndTakesQuotes) {
    Kb kb = Fixture();
    // Only the first row matches the pair deleted below. The second has the same category with
    // another item, the third the same item with another category.
    kb.category = {Cls("Q'", QStringLiteral("M-'")), Cls("Q'", kAlpha),
                   Cls("A", QStringLiteral("M-'"))};
    OpenKb(kb);
    DeleteClassify(QStringLiteral("Q'"), QStringLiteral("M-'"));
    // No such pair is stored, so the table must stay as it was.
    DeleteClassify(QStringLiteral("Z"), kAlpha);
    EXPECT_EQ(Stored(QStringLiteral("Category")),
              (Rows{Cls("Q'", kAlpha), Cls("A", QStringLiteral("M-'"))}));
}

// --- Dropping on the main window's tree ----------------------------------------

TEST_F(ClassifyCommandsTest, DroppingOnAFixedNodeClassifiesNothing) {
    OpenKb(Fixture());
    ShowList(QStringLiteral("M_DIV"));
    // One message is expected for each of these four keys. CATEGORY is among them: as the root of
    // the branch it is no category itself.
    for (const char* key : {"DIV", "M_DIV", "R_DIV_NOCATEGORY", "CATEGORY"}) {
        AnswerOk();
        Drop(kAlpha, QString::fromUtf8(key));
    }
    EXPECT_EQ(Boxes(),
              QStringList(4, QStringLiteral("LORIVEX|選択された項目はカテゴリではありません｡")));
    // A text that is no Object_ID: nothing at all.
    Drop(QStringLiteral("M-240101-0011"), QStringLiteral("A"));
    // Twelve characters that name no stored item: nothing either.
    Drop(QStringLiteral("M-991231-999"), QStringLiteral("A"));
    // This text is twelve characters long, as an Object_ID is, so its length alone does not rule
    // it out.
    Drop(QStringLiteral("hello world!"), QStringLiteral("A"));
    // The four messages are those of the fixed nodes; the three unusable texts added none.
    EXPECT_EQ(Boxes().size(), 4);
    EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
    EXPECT_TRUE(form->tvwCategory->DropHighlight().isEmpty());
}

// A drop below the last node is over no node: the failure of an object that
// is not there, reported once under the drop handler; nothing is classified
// and no node stays highlighted.
TEST_F(ClassifyCommandsTest, DroppingBesideEveryNodeIsReportedOnce) {
    OpenKb(Fixture());
    // The window has to be shown because the positions used below come from the laid-out tree.
    form->Show();
    ShowList(QStringLiteral("M_DIV"));
    auto* tree = form->tvwCategory;
    // Collapsing the tree frees space below its last node, where the drop is to land.
    tree->collapseAll();
    const QPoint onA = tree->visualItemRect(tree->item(QStringLiteral("CATEGORY"))).center();
    // Two pixels above the lower edge of the tree's visible area, in the middle of its width.
    const QPoint below(tree->viewport()->width() / 2, tree->viewport()->height() - 2);
    ASSERT_EQ(tree->KeyAt(below), QString());

    // The drag and drop events only point to this object, so it has to outlive all of them.
    QMimeData data;
    data.setText(kAlpha);
    QDragEnterEvent enter(onA, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent over(onA, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &over);
    // A node has to be highlighted first; otherwise the empty highlight at the end would prove
    // nothing.
    ASSERT_EQ(tree->DropHighlight(), QStringLiteral("CATEGORY"));
    QDragMoveEvent away(below, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &away);
    AnswerOk();
    QDropEvent drop(QPointF(below), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &drop);

    // Failure reports carry a caption of their own, unlike the plain messages. The text comes from
    // ReportErrorText, so the test fixes the error number and the procedure name, not the wording.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX 障害対策部|") +
                                   ReportErrorText(platform::errnum::ObjectNotSet,
                                                   QStringLiteral("tvwCategory_OLEDragDrop"))});
    EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
    EXPECT_EQ(tree->DropHighlight(), QString());
}

TEST_F(ClassifyCommandsTest, DroppingOneRowAsksAndClassifies) {
    Kb kb = Fixture();
    // Beta starts in A, so a confirmed drop on A-B has to move it there, while a cancelled one has
    // to leave it in A.
    kb.category = {Cls("A", kBeta)};
    OpenKb(kb);
    ShowList(QStringLiteral("M_DIV"));
    SelectRows({QStringLiteral("Be'ta")});
    responder.answerMsgBox(ui::mb::Cancel);
    Drop(kBeta, QStringLiteral("A-B"));
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Cls("A", kBeta)}));
    responder.answerMsgBox(ui::mb::OK);
    Drop(kBeta, QStringLiteral("A-B"));
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Cls("A-B", kBeta)}));
    // Already there: only the ancestor rule could change anything.
    responder.answerMsgBox(ui::mb::OK);
    Drop(kBeta, QStringLiteral("A-B"));
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Cls("A-B", kBeta)}));
    // Three drops give three identical questions: the cancelled one, the confirmed one, and the
    // repeat that changes nothing. Both names appear with their single quotes.
    EXPECT_EQ(Boxes(),
              QStringList(
                  3, QStringLiteral("LORIVEX|[ Be'ta ] を[ 分類'AB ]へ分類してもよろしいですか")));
    EXPECT_EQ(responder.msgBoxes().front().buttons, ui::mb::OKCancel);
}

TEST_F(ClassifyCommandsTest, DroppingSeveralSelectedRowsAsksOnceAndClassifiesThemAll) {
    OpenKb(Fixture());
    ShowList(QStringLiteral("M_DIV"));
    // Gamma, the item dropped below, is one of the selected rows, and this makes the drop count
    // for the whole selection.
    SelectRows({QStringLiteral("Alpha"), QStringLiteral("Be'ta"), QStringLiteral("Gamma")});
    responder.answerMsgBox(ui::mb::Cancel);
    Drop(kGamma, QStringLiteral("C"));
    EXPECT_TRUE(Stored(QStringLiteral("Category")).empty());
    responder.answerMsgBox(ui::mb::OK);
    Drop(kGamma, QStringLiteral("C"));
    Rows stored = Stored(QStringLiteral("Category"));
    // Sorting keeps the test independent of the order in which the selected rows are classified.
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (Rows{Cls("C", kAlpha), Cls("C", kBeta), Cls("C", kGamma)}));
    // Two questions for two drops: three selected rows still cause only one question each time,
    // and it names the category but not the items.
    EXPECT_EQ(Boxes(),
              QStringList(2, QStringLiteral("LORIVEX|選択された複数のデータを [ 分類C ] に分類して"
                                            "もよろしいですか。")));
}

TEST_F(ClassifyCommandsTest, AnItemDraggedFromElsewhereIsClassifiedAlone) {
    OpenKb(Fixture());
    ShowList(QStringLiteral("M_DIV"));
    // The dragged document is not among the selected rows, so Alpha and Gamma must stay
    // unclassified and the question must name the document alone.
    SelectRows({QStringLiteral("Alpha"), QStringLiteral("Gamma")});
    responder.answerMsgBox(ui::mb::OK);
    Drop(kDoc, QStringLiteral("A"));
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral("LORIVEX|[ Doc ] を[ 分類A ]へ分類してもよろしいですか")});
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Cls("A", kDoc)}));
}

// --- Removing from the main window's list --------------------------------------

TEST_F(ClassifyCommandsTest, RemovingFromTheListTakesOneClassificationPerSelectedRow) {
    Kb kb = Fixture();
    // Four of the five rows lie in A or below it. Beta's row in C is outside that branch and has
    // to survive.
    kb.category = {Cls("A", kAlpha), Cls("A-B", kAlpha), Cls("A-B", kBeta), Cls("A", kGamma),
                   Cls("C", kBeta)};
    OpenKb(kb);
    ShowList(QStringLiteral("A"));
    // One row per classification under A: Alpha is listed twice.
    ASSERT_EQ(form->lsvData->Count(), 4);
    // Selects three rows, because Alpha is listed once for A and once for A-B.
    SelectRows({QStringLiteral("Alpha"), QStringLiteral("Be'ta")});
    form->mnuDataCategoryDelete->trigger();
    // Each selected row removes the classification it stands for: Alpha loses A and A-B, Beta
    // loses A-B but keeps C, and Gamma was not selected.
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Cls("A", kGamma), Cls("C", kBeta)}));
    ASSERT_EQ(form->lsvData->Count(), 1);
    EXPECT_EQ(form->lsvData->Text(0), QStringLiteral("Gamma"));
    // The list and the count in the status bar are both brought up to date after the removal.
    EXPECT_EQ(form->sbStatus->Text(2), QStringLiteral("表示データ数 ： 1"));
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(ClassifyCommandsTest, RemovingFromTheListNeedsACategoryAndRows) {
    OpenKb(Fixture());
    // M_DIV is a fixed node, so the command stops at the missing category.
    ShowList(QStringLiteral("M_DIV"));
    AnswerOk();
    form->mnuDataCategoryDelete->trigger();
    // C is a category without classifications. Its list is empty, so this time the command gets
    // past the category and stops at the missing rows.
    ShowList(QStringLiteral("C"));
    AnswerOk();
    form->mnuDataCategoryDelete->trigger();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("LORIVEX|カテゴリが選択されていません。"),
                                    QStringLiteral("LORIVEX|データが選択されていません。")}));
}

}  // namespace
