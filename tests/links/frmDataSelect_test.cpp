// The data selection window in both modes, the record windows' link commands
// that open it, removing a link from a record window and linking by a drop.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>

#include "app/globals.h"
#include "db/lookups.h"
#include "links/links.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/drag.h"
#include "platform/ui/forms.h"
#include "records/frmDataSelect.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;
using testsupport::Rows;

namespace {

const QString kLinkCaption = QStringLiteral("データ選択画面 - リンク先を選択してください。");
const QString kNotSelected = QStringLiteral("LORIVEX システム運用部|データが選択されていません。");
const QString kDataSelect = QStringLiteral("frmDataSelect");

// Status bar panels are numbered from 1, unlike list rows and columns, which start at 0.
QStringList Panels(const ui::StatusBar* bar) {
    QStringList panels;
    for (int i = 1; i <= bar->PanelCount(); ++i) panels << bar->Text(i);
    return panels;
}

// Column 2 holds the Object_ID. Looking rows up by it keeps the tests independent of the order the
// list is shown in.
int RowOf(const ui::ListView* list, const QString& id) {
    for (int i = 0; i < list->Count(); ++i)
        if (list->SubItem(i, 2) == id) return i;
    // ADD_FAILURE marks the test as failed but carries on, which a function with a return value
    // needs; the caller then gets -1, which is no row.
    ADD_FAILURE() << "no row " << id.toStdString();
    return -1;
}

// Null means that no selection window is loaded, which is how the tests confirm that it closed.
frmDataSelect* SelectWindow() {
    return qobject_cast<frmDataSelect*>(ui::Forms::Find(QStringLiteral("frmDataSelect")));
}

// All tests start from the same items and a single link. The fixture also catches drags, so that
// they can be checked without a real drop target.
class DataSelectTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        // Replaces the real drag with one that just notes its text. A real one would run its own
        // event loop and hold up the test.
        ui::SetDragStarter([this](QWidget*, const QString& text) { drags << text; });
    }
    void TearDown() override {
        RecordTest::TearDown();
        // The starter above holds a pointer to this fixture, so it must be taken out before the
        // fixture is destroyed, or a later drag would call into a dead object.
        ui::SetDragStarter(nullptr);
    }
    // Names sort otherwise than Object_IDs.
    void Open(bool withFile = true) {
        Kb kb;
        kb.main = {{QStringLiteral("用語1"), kM1, QStringLiteral("x")},
                   {QStringLiteral("用語2"), kM2, QStringLiteral("x")}};
        kb.refDoc = {{QStringLiteral("文献B"), kR1, QStringLiteral("x")},
                     {QStringLiteral("文献A"), kR2, QStringLiteral("x")},
                     {QStringLiteral("文献C"), kR3, QStringLiteral("x")}};
        // Without this row the file table is empty, which the test of a kind without items needs.
        if (withFile) kb.refFile = {{QStringLiteral("a.pdf"), kF1, QStringLiteral("a.pdf")}};
        // One link exists from the start, kM2 to kM1, so that linking the same pair again can be
        // tried.
        kb.link = {{kM2, kM1}};
        OpenKb(kb);
    }
    // The modal selection window chooses the row of id with the answer given
    // to the link question.
    void ChooseOnModal(const QString& id) {
        // This just registers the handler, which runs later, when a menu command opens the window.
        // The ID is therefore captured by value: the parameter is gone by then.
        responder.onModal(kDataSelect, [this, id](ui::Form* f) {
            auto* s = static_cast<frmDataSelect*>(f);
            s->lsvData->SetCurrentRow(RowOf(s->lsvData, id));
            // The answer must be queued before the click, because the link question appears while
            // click() is still running.
            responder.answerMsgBox(ui::mb::OK);
            s->cmdOK->click();
        });
    }
    // The texts of the drags started so far, in order.
    QStringList drags;
};

TEST_F(DataSelectTest, LinkModeListsTheKindModallyAndAChoiceLinksClosesAndRefreshes) {
    Open();
    auto* w = Shown<frmMainData>(kM1);
    ASSERT_NE(w, nullptr);
    QString caption;
    QStringList headers, rows, panels;
    // Starts at a value that is no row, so the later check for row 0 also fails if the handler
    // never ran.
    int current = -1;
    // What the window shows is copied into locals here, because it is closed by the time the menu
    // command returns. Capturing by reference works since the handler runs while the locals are
    // still alive.
    responder.onModal(kDataSelect, [&](ui::Form* f) {
        auto* s = static_cast<frmDataSelect*>(f);
        caption = s->Caption();
        headers = s->lsvData->listModel()->headers();
        rows = Rows(s->lsvData);
        panels = Panels(s->sbStatus);
        current = s->lsvData->CurrentRow();
        // Link mode and the link source travel in globals. They have to be checked while the
        // window is open, because link mode is off again once the link is made.
        EXPECT_TRUE(gblnLinkMode);
        EXPECT_EQ(gstrLinkID, kM1);
        EXPECT_EQ(gstrLinkName, QStringLiteral("用語1"));
        s->lsvData->SetCurrentRow(RowOf(s->lsvData, kR1));
        responder.answerMsgBox(ui::mb::OK);
        s->cmdOK->click();
    });
    // The command does not return until the modal window has closed, so everything below sees the
    // finished result.
    w->mnuLinkRefDoc->trigger();

    EXPECT_EQ(caption, kLinkCaption);
    EXPECT_EQ(headers, (QStringList{QStringLiteral("名称"), QStringLiteral("種別"),
                                    QStringLiteral("ＩＤ"), QStringLiteral("下位分類")}));
    // The rows are sorted by name, not by table order: 文献A has kR2 but comes before 文献B with kR1.
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("文献A|文献|") + kR2, QStringLiteral("文献B|文献|") + kR1,
                           QStringLiteral("文献C|文献|") + kR3}));
    EXPECT_EQ(panels, (QStringList{QStringLiteral("リンクモード"), QStringLiteral("表示情報"),
                                   QStringLiteral("表示データ数：3")}));
    EXPECT_EQ(current, 0);
    // The question names the chosen item first and the item of the record window second.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX|<文献B> と<用語1> をリンクしますか。")});
    EXPECT_FALSE(gblnLinkMode);
    EXPECT_EQ(SelectWindow(), nullptr);
    // The chosen item first, the link source second.
    EXPECT_EQ(Stored(QStringLiteral("Link")), (std::vector<QStringList>{{kM2, kM1}, {kR1, kM1}}));
    // The record window's own list is filled again without being reopened. Each row shows the
    // other item of a link, so the new one appears as 文献B.
    EXPECT_EQ(Rows(w->lsvLink), (QStringList{QStringLiteral("用語2|定義|") + kM2,
                                             QStringLiteral("文献B|文献|") + kR1}));
}

TEST_F(DataSelectTest, TheWindowStaysOpenUntilALinkIsMadeOrItIsClosed) {
    Open();
    auto* w = Shown<frmMainData>(kM1);
    ASSERT_NE(w, nullptr);
    // Four ways to close the window without making a link; the name tells in a failure message
    // which one was at work.
    const struct {
        const char* name;
        std::function<void(frmDataSelect*)> close;
    } routes[] = {
        {"Cancel", [](frmDataSelect* s) { s->cmdCancel->click(); }},
        {"閉じる(&C)", [](frmDataSelect* s) { s->mnuClose->trigger(); }},
        {"Esc in the list", [](frmDataSelect* s) { QTest::keyClick(s->lsvData, Qt::Key_Escape); }},
        {"close box", [](frmDataSelect* s) { s->close(); }},
    };
    // The passes share one record window and one database. That works because none of them makes a
    // link, so each starts from the same state.
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        responder.clearRecords();
        // Noted inside the handler, since the window no longer exists after the menu command
        // returns.
        bool stayedOpen = false;
        responder.onModal(kDataSelect, [&](ui::Form* f) {
            auto* s = static_cast<frmDataSelect*>(f);
            // Cancelling the question, then an existing link.
            s->lsvData->SetCurrentRow(RowOf(s->lsvData, kM1));
            // The first choice is the record window's own item. It is listed and the question is
            // asked for it as well; Cancel then leaves the selection window open.
            responder.answerMsgBox(ui::mb::Cancel);
            s->cmdOK->click();
            s->lsvData->SetCurrentRow(RowOf(s->lsvData, kM2));
            responder.answerMsgBox(ui::mb::OK);
            // Choosing kM2 needs two answers: OK to the question, then OK to the message that the
            // link already exists.
            AnswerOk();
            s->cmdOK->click();
            // This must come before the route closes the window, as it checks that neither the
            // refused question nor the duplicate link did so.
            stayedOpen = s->isLoaded() && gblnLinkMode;
            route.close(s);
        });
        w->mnuLinkMain->trigger();
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(Boxes(),
                  (QStringList{QStringLiteral("LORIVEX|<用語1> と<用語1> をリンクしますか。"),
                               QStringLiteral("LORIVEX|<用語2> と<用語1> をリンクしますか。"),
                               QStringLiteral("LORIVEX|既に同一のリンクが存在します。")}));
        EXPECT_FALSE(gblnLinkMode);
        EXPECT_EQ(SelectWindow(), nullptr);
        // The table still holds just the link it started with: the first choice was cancelled and
        // the second was a duplicate.
        EXPECT_EQ(Stored(QStringLiteral("Link")), (std::vector<QStringList>{{kM2, kM1}}));
    }
}

TEST_F(DataSelectTest, EnterDoubleClickAndViewEachChooseOnce) {
    Open();
    auto* w = Shown<frmMainData>(kM1);
    ASSERT_NE(w, nullptr);
    // Every route chooses a different document, because a second link to the same one would be
    // refused as a duplicate and raise another box.
    const struct {
        const char* name;
        QString id;
        std::function<void(frmDataSelect*, int row)> choose;
    } routes[] = {
        {"Enter in the list", kR2,
         [](frmDataSelect* s, int) { QTest::keyClick(s->lsvData, Qt::Key_Return); }},
        {"Enter on the OK button", kR1,
         [](frmDataSelect* s, int) { QTest::keyClick(s->cmdOK, Qt::Key_Return); }},
        {"double click", kR3,
         [](frmDataSelect* s, int row) {
             // A double click needs a real position: the centre of the row's first column, in the
             // coordinates of the viewport, which is where an item view receives its mouse events.
             const QPoint at = s->lsvData->visualRect(s->lsvData->model()->index(row, 0)).center();
             QTest::mouseDClick(s->lsvData->viewport(), Qt::LeftButton, {}, at);
         }},
    };
    // The expected table grows by one link with each pass, as the passes share the database.
    std::vector<QStringList> links{{kM2, kM1}};
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        responder.clearRecords();
        responder.onModal(kDataSelect, [&](ui::Form* f) {
            auto* s = static_cast<frmDataSelect*>(f);
            // The window is shown so that its rows are laid out and have a position to click on.
            s->show();
            const int row = RowOf(s->lsvData, route.id);
            s->lsvData->SetCurrentRow(row);
            responder.answerMsgBox(ui::mb::OK);
            route.choose(s, row);
        });
        w->mnuLinkRefDoc->trigger();
        // Exactly one question. If Enter were handled by both the list and the default button, the
        // choice would be made twice and a second box would appear.
        EXPECT_EQ(responder.msgBoxes().size(), 1u);
        EXPECT_EQ(SelectWindow(), nullptr);
        links.push_back({route.id, kM1});
        EXPECT_EQ(Stored(QStringLiteral("Link")), links);
    }
}

// Texts a user reads: the menu, the buttons and the tool tips of the panels;
// "表示(&V)" chooses as the OK button does.
TEST_F(DataSelectTest, TheMenuButtonsAndPanelsCarryTheirTextsAndViewChooses) {
    Open();
    auto* w = Shown<frmMainData>(kM1);
    ASSERT_NE(w, nullptr);
    QStringList menu, buttons, tips;
    bool okIsDefault = false;
    responder.onModal(kDataSelect, [&](ui::Form* f) {
        auto* s = static_cast<frmDataSelect*>(f);
        menu << s->mnuOpe->title();
        // The menu's title comes first and its entries follow in the order they are shown.
        for (const QAction* a : s->mnuOpe->actions()) menu << a->text();
        buttons << s->cmdOK->text() << s->cmdCancel->text();
        // Both buttons are checked, so that Enter is tied to OK and not to Cancel.
        okIsDefault = s->cmdOK->isDefault() && !s->cmdCancel->isDefault();
        for (int i = 1; i <= s->sbStatus->PanelCount(); ++i)
            tips << s->sbStatus->Panel(i)->toolTip();
        s->lsvData->SetCurrentRow(RowOf(s->lsvData, kR3));
        responder.answerMsgBox(ui::mb::OK);
        // The same menu entry opens the chosen item in display mode; in link mode it asks for the
        // link.
        s->mnuView->trigger();
    });
    w->mnuLinkRefDoc->trigger();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("データ(&D)"), QStringLiteral("表示(&V)"),
                                 QStringLiteral("削除(&F)"), QStringLiteral("閉じる(&C)")}));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    EXPECT_TRUE(okIsDefault);
    EXPECT_EQ(tips, (QStringList{QStringLiteral("現在の情報選択画面のモードを表示します。"),
                                 QStringLiteral("現在、表示している情報部。"),
                                 QStringLiteral("表示されている情報数を表示します。")}));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX|<文献C> と<用語1> をリンクしますか。")});
    EXPECT_EQ(SelectWindow(), nullptr);
    EXPECT_FALSE(gblnLinkMode);
    EXPECT_EQ(Stored(QStringLiteral("Link")), (std::vector<QStringList>{{kM2, kM1}, {kR3, kM1}}));
}

// In display mode Esc closes the results window, and a fresh window has its
// own caption again for the next link.
TEST_F(DataSelectTest, EscClosesTheResultsWindowAndTheNextLinkStartsFromTheFreshCaption) {
    Open();
    CreateDataList(grsRefDoc, false, false);
    frmDataSelect* s = SelectWindow();
    ASSERT_NE(s, nullptr);
    QTest::keyClick(s->lsvData, Qt::Key_Escape);
    EXPECT_EQ(SelectWindow(), nullptr);
    auto* w = Shown<frmMainData>(kM1);
    ASSERT_NE(w, nullptr);
    QStringList captions;
    // Two rounds, so that a caption built on one left over from the first would show up in the
    // second.
    for (int round = 0; round < 2; ++round) {
        responder.onModal(kDataSelect, [&](ui::Form* f) {
            captions << static_cast<frmDataSelect*>(f)->Caption();
            // Closing with Esc makes no link, which leaves the second round with the same starting
            // state.
            QTest::keyClick(static_cast<frmDataSelect*>(f)->lsvData, Qt::Key_Escape);
        });
        w->mnuLinkMain->trigger();
    }
    EXPECT_EQ(captions, (QStringList{kLinkCaption, kLinkCaption}));
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_FALSE(gblnLinkMode);
}

TEST_F(DataSelectTest, FileLinkAsksOutsideFileOrStoredFileItem) {
    Open();
    auto* w = Shown<frmRefDoc>(kR1);
    ASSERT_NE(w, nullptr);
    const QString question = QStringLiteral(
        "LORIVEX リンク情報管理部|外部のファイルとリンクする場合は【はい】を、"
        "登録済みのファイルデータとリンクする場合は【いいえ】を選択してください。");

    // An outside file: the file registration window (closed here without
    // registering), no selection window; link mode stays on.
    bool registrationShown = false;
    // The handler unloads the registration window, which ends its modal run and lets the menu
    // command return.
    responder.onModal(QStringLiteral("frmRefFileEntry"), [&](ui::Form* f) {
        registrationShown = true;
        f->Unload();
    });
    responder.answerMsgBox(ui::mb::Yes);
    w->mnuLinkRefFile->trigger();
    EXPECT_TRUE(registrationShown);
    EXPECT_EQ(Boxes(), QStringList{question});
    EXPECT_EQ(responder.msgBoxes().front().buttons, ui::mb::YesNo);
    EXPECT_EQ(responder.msgBoxes().front().icon, 0);
    EXPECT_TRUE(gblnLinkMode);
    // The second half starts with link mode still on and this source still set, so it also shows
    // that a new link command works from that state.
    EXPECT_EQ(gstrLinkID, kR1);
    EXPECT_EQ(SelectWindow(), nullptr);

    // A stored file item, chosen in the selection window.
    responder.clearRecords();
    // No is queued for the first question. The OK for the link question is queued later, by the
    // handler, so the answers come in the order No, OK.
    responder.answerMsgBox(ui::mb::No);
    ChooseOnModal(kF1);
    w->mnuLinkRefFile->trigger();
    EXPECT_EQ(
        Boxes(),
        (QStringList{question, QStringLiteral("LORIVEX|<a.pdf> と<文献B> をリンクしますか。")}));
    EXPECT_FALSE(gblnLinkMode);
    // Just the new link is listed: the one between kM2 and kM1 does not involve this document.
    EXPECT_EQ(Rows(w->lsvLink), QStringList{QStringLiteral("a.pdf|FILE|") + kF1});
    EXPECT_EQ(Stored(QStringLiteral("Link")), (std::vector<QStringList>{{kM2, kM1}, {kF1, kR1}}));
}

TEST_F(DataSelectTest, AKindWithoutItemsOpensEmptyAndCanOnlyBeClosed) {
    Open(false);
    auto* w = Shown<frmMainData>(kM1);
    ASSERT_NE(w, nullptr);
    responder.answerMsgBox(ui::mb::No);
    QStringList panels;
    responder.onModal(kDataSelect, [&](ui::Form* f) {
        auto* s = static_cast<frmDataSelect*>(f);
        panels = Panels(s->sbStatus);
        EXPECT_EQ(s->lsvData->Count(), 0);
        // Two answers for two messages: with no current row, OK and delete each report that
        // nothing is selected, and neither closes the window.
        AnswerOk(2);
        s->cmdOK->click();
        s->mnuDelete->trigger();
        s->cmdCancel->click();
    });
    w->mnuLinkRefFile->trigger();
    EXPECT_EQ(panels.last(), QStringLiteral("表示データ数：0"));
    // mid(1) leaves out the first box, the question whether to link an outside or a stored file.
    EXPECT_EQ(Boxes().mid(1), (QStringList{kNotSelected, kNotSelected}));
    EXPECT_FALSE(gblnLinkMode);
}

TEST_F(DataSelectTest, DisplayModeIsModelessAppendsAndOpensTheChosenItem) {
    Open();
    // The call returns while the window stays open, because in display mode it is modeless; the
    // result is 0 when there was something to list.
    EXPECT_EQ(CreateDataList(grsRefDoc, false, false), 0);
    frmDataSelect* s = SelectWindow();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isVisible());
    EXPECT_FALSE(s->isModal());
    EXPECT_FALSE(gblnLinkMode);
    EXPECT_EQ(s->Caption(), QStringLiteral("データ選択画面"));
    EXPECT_EQ(Panels(s->sbStatus),
              (QStringList{QStringLiteral("表示モード"), QStringLiteral("表示情報"),
                           QStringLiteral("表示データ数：3")}));

    // Another set is appended; the count is that of the last set alone.
    EXPECT_EQ(CreateDataList(grsMain, false, true), 0);
    // Three documents and two definitions make five rows, while the panel shows 2 for the set just
    // added.
    EXPECT_EQ(s->lsvData->Count(), 5);
    EXPECT_EQ(s->sbStatus->Text(3), QStringLiteral("表示データ数：2"));
    // The filter matches no name, which gives a recordset without rows.
    const RecordsetPtr none = GetFilterResult(grsMain, QStringLiteral("Name ='無い'"));
    // An empty set gives 3021 instead of 0. The five rows stay as they are, but the panel drops to
    // 0.
    EXPECT_EQ(CreateDataList(none, false, true), 3021);
    EXPECT_EQ(s->lsvData->Count(), 5);
    EXPECT_EQ(s->sbStatus->Text(3), QStringLiteral("表示データ数：0"));

    s->lsvData->SetCurrentRow(RowOf(s->lsvData, kR2));
    s->mnuView->trigger();
    // The window just opened is taken to be the last of all loaded forms; the cast gives null if
    // it is not a document window.
    auto* doc = qobject_cast<frmRefDoc*>(ui::Forms::All().back());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->ObjectID(), kR2);
    // Opening an item leaves the selection window in place, whereas a choice in link mode closes
    // it.
    EXPECT_EQ(SelectWindow(), s);
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(DataSelectTest, AnOpenSearchWindowIsTakenOverByLinkMode) {
    Open();
    // Leaves a modeless window with three documents open, which the link command below then finds.
    CreateDataList(grsRefDoc, false, false);
    auto* w = Shown<frmMainData>(kM1);
    ASSERT_NE(w, nullptr);
    QStringList rows;
    QString caption;
    responder.onModal(kDataSelect, [&](ui::Form* f) {
        auto* s = static_cast<frmDataSelect*>(f);
        rows = Rows(s->lsvData);
        caption = s->Caption();
        s->cmdCancel->click();
    });
    w->mnuLinkMain->trigger();
    EXPECT_EQ(caption, kLinkCaption);
    // Just the two definitions are listed. The three documents are gone, so link mode replaces the
    // old rows and does not append to them.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("用語1|定義|") + kM1,
                                 QStringLiteral("用語2|定義|") + kM2}));
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_FALSE(gblnLinkMode);
}

TEST_F(DataSelectTest, DeletingTheCurrentRowsItemAsksAndLowersTheCount) {
    Open();
    CreateDataList(grsRefDoc, false, false);
    frmDataSelect* s = SelectWindow();
    ASSERT_NE(s, nullptr);
    // Cancelled: row and count stay.
    responder.answerMsgBox(ui::mb::Cancel);
    // The delete command works on the current row, which is the first one after filling: 文献A, as
    // the rows are sorted by name.
    s->mnuDelete->trigger();
    EXPECT_EQ(s->lsvData->Count(), 3);
    EXPECT_EQ(s->sbStatus->Text(3), QStringLiteral("表示データ数：3"));
    // The menu, then the Delete key in the list, then the last row.
    for (const QString& name :
         {QStringLiteral("文献A"), QStringLiteral("文献B"), QStringLiteral("文献C")}) {
        // No pass selects a row. After a deletion the next row becomes current, which is why the
        // names come up in the order A, B, C.
        SCOPED_TRACE(name.toStdString());
        responder.answerMsgBox(ui::mb::OK);
        if (name == QStringLiteral("文献B"))
            QTest::keyClick(s->lsvData, Qt::Key_Delete);
        else
            s->mnuDelete->trigger();
        EXPECT_EQ(Boxes().last(),
                  QStringLiteral("LORIVEX|<") + name + QStringLiteral("> を削除しますか。"));
    }
    // Four questions in all, one cancelled and three confirmed; a completed deletion is not
    // reported in a box of its own.
    EXPECT_EQ(Boxes().size(), 4);
    EXPECT_EQ(s->lsvData->Count(), 0);
    EXPECT_EQ(s->sbStatus->Text(3), QStringLiteral("表示データ数：0"));
    EXPECT_TRUE(Stored(QStringLiteral("RefDoc")).empty());
}

TEST_F(DataSelectTest, ColumnClicksSortAscendingAndADragOfAnyButtonCarriesTheObjectId) {
    Open();
    CreateDataList(grsRefDoc, false, false);
    frmDataSelect* s = SelectWindow();
    ASSERT_NE(s, nullptr);
    s->show();
    QHeaderView* header = s->lsvData->header();
    // A point a few pixels inside the header of column 2, the Object_ID, at half the header's
    // height.
    const QPoint idHeader(header->sectionViewportPosition(2) + 5, header->height() / 2);
    // Names put kR2 first, so the first click changes the order. The second must give the same
    // result, as another click does not turn the order round.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, idHeader);
        QStringList ids;
        for (int i = 0; i < s->lsvData->Count(); ++i) ids << s->lsvData->SubItem(i, 2);
        EXPECT_EQ(ids, (QStringList{kR1, kR2, kR3}));
    }
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        drags.clear();
        QWidget* viewport = s->lsvData->viewport();
        // After the sort by ID, row 1 is kR2, which is the text the drag has to carry.
        const QPoint from = s->lsvData->visualRect(s->lsvData->model()->index(1, 0)).center();
        QTest::mousePress(viewport, button, {}, from);
        // Qt treats a press as a drag once the pointer has moved by startDragDistance(), so the
        // step goes a little beyond that.
        const QPoint step(QApplication::startDragDistance() + 5, 0);
        QTest::mouseMove(viewport, from + step);
        // A second move with the button still down must not start another drag; the check below
        // expects exactly one entry.
        QTest::mouseMove(viewport, from + step * 2);
        // The release ends this press, so the next button starts afresh.
        QTest::mouseRelease(viewport, button, {}, from);
        EXPECT_EQ(drags, QStringList{kR2});
    }
}

TEST_F(DataSelectTest, LinkDeleteRemovesTheSelectedRowsLinkFromEitherWindow) {
    Open();
    // The order of the passes matters: the definition's pass removes the link the table started
    // with, and the document's pass then makes two of its own.
    for (bool document : {false, true}) {
        SCOPED_TRACE(document ? "document" : "definition");
        // The cast gives both branches of the conditional the same type, which two pointers to
        // different window classes do not have.
        RecordWindow* w =
            document ? static_cast<RecordWindow*>(Shown<frmRefDoc>(kR1)) : Shown<frmMainData>(kM2);
        ASSERT_NE(w, nullptr);
        const QString own = document ? kR1 : kM2;
        const QString ownName = document ? QStringLiteral("文献B") : QStringLiteral("用語2");
        if (document) {
            // The document is the source of one link and the target of the other, so its list
            // holds links of both directions.
            LinkData(kR1, kF1, kLinkSilent);
            LinkData(kM1, kR1, kLinkSilent);
            // The window was already open when these links were made, so its list is filled again
            // before a row is looked up in it.
            SetLinkList(*w->lsvLink, own);
        }
        const QString other = document ? kF1 : kM1;
        const QString otherName = document ? QStringLiteral("a.pdf") : QStringLiteral("用語1");
        responder.clearRecords();
        w->lsvLink->SetCurrentRow(RowOf(w->lsvLink, other));
        // One OK for the report. Unlike the link information window, a record window removes the
        // link without asking first.
        AnswerOk();
        w->mnuLinkDelete->trigger();
        EXPECT_EQ(Boxes(),
                  QStringList{QStringLiteral("LORIVEX|<") + ownName + QStringLiteral("> と <") +
                              otherName + QStringLiteral("> のリンクを削除しました。")});
        for (int i = 0; i < w->lsvLink->Count(); ++i) EXPECT_NE(w->lsvLink->SubItem(i, 2), other);
    }
    // What is left is the link the second pass did not select; kM2 to kM1 went in the first pass
    // and kR1 to kF1 in the second.
    EXPECT_EQ(Stored(QStringLiteral("Link")), (std::vector<QStringList>{{kM1, kR1}}));
}

TEST_F(DataSelectTest, ADropLinksOnlyTheObjectIdOfAStoredItem) {
    Open();
    auto* w = Shown<frmMainData>(kM1);
    ASSERT_NE(w, nullptr);
    // The first four texts are ignored without a message: an ID cut short, one with a character
    // too many, twelve characters of plain text, and a well-formed ID whose letter belongs to no
    // table. The other three are IDs of stored items.
    const struct {
        QString text;
        QStringList boxes;
    } cases[] = {
        {kR1.left(11), {}},
        {kR1 + u'1', {}},
        {QStringLiteral("hello world!"), {}},
        {QStringLiteral("X-240101-001"), {}},
        {kR1, {QStringLiteral("LORIVEX|<用語1> と <文献B> をリンクしました。")}},
        {kM1, {QStringLiteral("LORIVEX|<用語1> と <用語1> をリンクしました。")}},
        {kM2, {QStringLiteral("LORIVEX|既に同一のリンクが存在します。")}},
    };
    // The cases run in order on one window and one table, so each link made stays for the cases
    // after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        responder.clearRecords();
        // As many answers as boxes are expected, which is none for the ignored texts.
        AnswerOk(static_cast<int>(c.boxes.size()));
        QMimeData data;
        data.setText(c.text);
        // A drop is preceded by a drag entering the widget, so both events are sent. They go to
        // the viewport, and the mime data must outlive them because they hold just a pointer to
        // it.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w->lsvLink->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(w->lsvLink->viewport(), &drop);
        EXPECT_EQ(Boxes(), c.boxes);
    }
    // A drop stores the window's own item first and the dropped one second, the reverse of a
    // choice in the selection window. Dropping kM2 would give {kM1, kM2}, yet it is refused
    // because of {kM2, kM1}: a pair counts as the same link in either direction.
    EXPECT_EQ(Stored(QStringLiteral("Link")),
              (std::vector<QStringList>{{kM2, kM1}, {kM1, kR1}, {kM1, kM1}}));
    // The link of 用語1 with itself adds one row, not two, though the item stands on both sides.
    EXPECT_EQ(Rows(w->lsvLink),
              (QStringList{QStringLiteral("用語2|定義|") + kM2, QStringLiteral("文献B|文献|") + kR1,
                           QStringLiteral("用語1|定義|") + kM1}));
}

}  // namespace
