// The link information window: its rows and count, showing both items of a
// link, deleting a link, sorting by a column and closing with Enter.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>

#include "app/globals.h"
#include "info/frmLinkList.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;
using testsupport::Rows;

namespace {

// Drives the link window through the main window's menu and the window's own buttons and menus,
// and compares its rows, its count label, the boxes and the stored Link table. A test calls Open
// with the links it needs and then OpenFromMenu, which returns the window found among the loaded
// forms. Boxes come up inside the command that raises them, so their answers are queued before it.
const QString kNoLinks = QStringLiteral("LORIVEX リンク情報管理部|リンクは存在しません。");

// Null when no such window is loaded. The closing tests rely on this, since the pointer they got
// on opening may no longer be valid by then.
frmLinkList* LinkWindow() {
    return qobject_cast<frmLinkList*>(ui::Forms::Find(QStringLiteral("frmLinkList")));
}

class LinkListTest : public RecordTest {
protected:
    // Names sort otherwise than the table's order.
    void Open(std::vector<QStringList> links) {
        Kb kb;
        // The item names run against the Object_IDs: kM1 is 用語B and kM2 is 用語A. A row that shows
        // the wrong item is therefore noticed.
        kb.main = {{QStringLiteral("用語B"), kM1, QStringLiteral("x")},
                   {QStringLiteral("用語A"), kM2, QStringLiteral("x")}};
        kb.refDoc = {{QStringLiteral("文献C"), kR1, QStringLiteral("x")}};
        kb.refFile = {{QStringLiteral("a.pdf"), kF1, QStringLiteral("a.pdf")}};
        kb.link = std::move(links);
        OpenKb(kb);
    }
    // With an empty Link table the trigger raises a box, so such a test queues AnswerOk before
    // calling this.
    frmLinkList* OpenFromMenu() {
        form->mnuInfoLink->trigger();
        return LinkWindow();
    }
};

TEST_F(LinkListTest, ListsEveryRowInTableOrderWithBothItemsAndTheCount) {
    Open({{kR1, kM1}, {kM2, kF1}});
    EXPECT_TRUE(form->mnuInfoLink->isEnabled());
    auto* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Caption(), QStringLiteral("リンク情報表示画面"));
    EXPECT_EQ(
        w->lsvLink->listModel()->headers(),
        (QStringList{QStringLiteral("リンク元-名称"), QStringLiteral("種別"),
                     QStringLiteral("リンク先-名称"), QStringLiteral("種別"),
                     QStringLiteral("リンク元-識別符号"), QStringLiteral("リンク先-識別符号")}));
    // The first ID of a stored link is the source. {kR1, kM1} gives 文献C and 文献 from kR1, 用語B and
    // 定義 from kM1, and then the two IDs themselves.
    EXPECT_EQ(Rows(w->lsvLink, 5),
              (QStringList{QStringLiteral("文献C|文献|用語B|定義|") + kR1 + u'|' + kM1,
                           QStringLiteral("用語A|定義|a.pdf|FILE|") + kM2 + u'|' + kF1}));
    EXPECT_EQ(w->lblCount->text(), QStringLiteral("現在の情報リンク総数 ：  2"));
    // The first row is current as soon as the list is filled, so deleting and showing work without
    // a click on a row.
    EXPECT_EQ(w->lsvLink->CurrentRow(), 0);
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(w->lsvLink->accessibleDescription(), QString());

    // Opened again: the same window, filled anew.
    form->mnuInfoLink->trigger();
    EXPECT_EQ(LinkWindow(), w);
    // Still 2 and not 4: the old rows are removed before the list is filled again.
    EXPECT_EQ(w->lsvLink->Count(), 2);
}

// A gone item keeps the kind of its Object_ID; a kind letter of no table is
// unknown as well.
TEST_F(LinkListTest, AnItemThatIsGoneIsNamedUnknown) {
    Open({{kM1, QStringLiteral("R-991231-009")}, {QStringLiteral("X-991231-001"), kM2}});
    auto* w = OpenFromMenu();
    EXPECT_EQ(Rows(w->lsvLink, 5),
              (QStringList{
                  QStringLiteral("用語B|定義|不明|文献|") + kM1 + QStringLiteral("|R-991231-009"),
                  QStringLiteral("不明|不明|用語A|定義|X-991231-001|") + kM2}));
}

TEST_F(LinkListTest, NoLinksSaysSoAndStaysOpenEmpty) {
    Open({});
    AnswerOk();
    auto* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Boxes(), QStringList{kNoLinks});
    EXPECT_EQ(w->lsvLink->Count(), 0);
    EXPECT_EQ(w->lblCount->text(), QStringLiteral("現在の情報リンク総数 ：  0"));

    // Deleting from the empty list.
    responder.clearRecords();
    AnswerOk();
    // No row is current in an empty list, so the command ends with this notice and asks no
    // question.
    w->cmdLinkDelete->click();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX|リンクが選択されていません。")});
}

TEST_F(LinkListTest, DeletingTheLastLinkAsksDeletesAndRefillsEmpty) {
    Open({{kM1, kR1}});
    auto* w = OpenFromMenu();
    // Three boxes in a fixed order: the question takes the Yes, then the report and the notice of
    // the empty table take the two OKs.
    responder.answerMsgBox(ui::mb::Yes);
    AnswerOk(2);  // the deletion report and the empty table
    w->cmdLinkDelete->click();
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    // Texts are compared exactly: the question has no blank between <文献C> and のリンク, the report
    // below has one.
    EXPECT_EQ(boxes[0].text, QStringLiteral("<用語B> と <文献C>のリンクを削除をしますか。"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX"));
    EXPECT_EQ(boxes[0].buttons, ui::mb::YesNo);
    EXPECT_EQ(boxes[1].title + u'|' + boxes[1].text,
              QStringLiteral("LORIVEX|<用語B> と <文献C> のリンクを削除しました。"));
    // This one comes from the refill after the deletion, which finds no link left.
    EXPECT_EQ(boxes[2].title + u'|' + boxes[2].text, kNoLinks);
    EXPECT_EQ(w->lsvLink->Count(), 0);
    EXPECT_EQ(w->lblCount->text(), QStringLiteral("現在の情報リンク総数 ：  0"));
    EXPECT_TRUE(Stored(QStringLiteral("Link")).empty());
}

TEST_F(LinkListTest, AnsweringNoChangesNothing) {
    Open({{kM1, kR1}, {kM2, kF1}});
    auto* w = OpenFromMenu();
    const QStringList before = Rows(w->lsvLink, 5);
    responder.answerMsgBox(ui::mb::No);
    w->mnuLinkDelete->trigger();
    EXPECT_EQ(Rows(w->lsvLink, 5), before);
    EXPECT_EQ(Stored(QStringLiteral("Link")).size(), 2u);
    // The question is the only box; after No there is neither a report nor a refill that could
    // raise one.
    EXPECT_EQ(responder.msgBoxes().size(), 1u);
}

TEST_F(LinkListTest, AClickedColumnSortsAndTheOrderSurvivesADeletion) {
    Open({{kM1, kR1}, {kR1, kM2}, {kF1, kM1}});
    auto* w = OpenFromMenu();
    // The header's signal is sent directly in place of a mouse click. Columns count from 0, so 2
    // is the third.
    Q_EMIT w->lsvLink->header()->sectionClicked(2);  // リンク先-名称
    QStringList targets;
    for (int i = 0; i < w->lsvLink->Count(); ++i) targets << w->lsvLink->SubItem(i, 2);
    EXPECT_EQ(targets, (QStringList{QStringLiteral("文献C"), QStringLiteral("用語A"),
                                    QStringLiteral("用語B")}));

    // The current row after sorting is the first shown: 用語B — 文献C.
    w->lsvLink->SetCurrentRow(0);
    responder.answerMsgBox(ui::mb::Yes);
    // One OK is enough here: two of the three links remain, so the notice of an empty table does
    // not follow the report.
    AnswerOk();
    w->mnuLinkDelete->trigger();
    EXPECT_EQ(Rows(w->lsvLink, 5),
              (QStringList{QStringLiteral("文献C|文献|用語A|定義|") + kR1 + u'|' + kM2,
                           QStringLiteral("a.pdf|FILE|用語B|定義|") + kF1 + u'|' + kM1}));
    EXPECT_EQ(w->lblCount->text(), QStringLiteral("現在の情報リンク総数 ：  2"));
}

// A file item is opened by ShowData itself (the file items' own concern).
TEST_F(LinkListTest, ShowOpensTheWindowsOfBothItems) {
    Open({{kR1, kM1}});
    auto* w = OpenFromMenu();
    w->mnuLinkShow->trigger();
    QStringList shown;
    // The list holds the other open forms too. A form of another type gives null in both casts and
    // is passed over, so shown gets just the IDs of the item windows.
    for (ui::Form* f : ui::Forms::All()) {
        if (auto* d = qobject_cast<frmMainData*>(f)) shown << d->ObjectID();
        if (auto* d = qobject_cast<frmRefDoc*>(f)) shown << d->ObjectID();
    }
    // The order in which the two windows open is not part of the check. Sorted, the M of kM1 comes
    // before the R of kR1.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{kM1, kR1}));
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(LinkListTest, ShowOnAnEmptyListDoesNothing) {
    Open({});
    AnswerOk();
    auto* w = OpenFromMenu();
    // Opening the empty list has already raised its notice; without clearing it the last check
    // could not tell whether the show command stayed silent.
    responder.clearRecords();
    const int windows = ui::Forms::Count();
    w->mnuLinkShow->trigger();
    EXPECT_EQ(ui::Forms::Count(), windows);
    EXPECT_TRUE(responder.records().empty());
}

TEST_F(LinkListTest, EnterPressedAndReleasedInTheWindowClosesIt) {
    Open({{kM1, kR1}});
    auto* w = OpenFromMenu();
    // A release whose press went elsewhere (it answered a box) keeps it.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    // Only the release is sent, with no press before it, and the window must stay.
    QCoreApplication::sendEvent(w->lsvLink, &release);
    EXPECT_TRUE(w->isLoaded());
    // Escape does not close this window, unlike the classification overview.
    QTest::keyClick(w->cmdLinkDelete, Qt::Key_Escape);
    EXPECT_TRUE(w->isLoaded());
    // keyClick sends the press and the release to the same list, the pair that closes the window.
    // From here w is not used again.
    QTest::keyClick(w->lsvLink, Qt::Key_Return);
    EXPECT_EQ(LinkWindow(), nullptr);
}

TEST_F(LinkListTest, CloseMenuClosesTheWindow) {
    Open({{kM1, kR1}});
    auto* w = OpenFromMenu();
    w->mnuLinkClose->trigger();
    EXPECT_EQ(LinkWindow(), nullptr);
}

}  // namespace
