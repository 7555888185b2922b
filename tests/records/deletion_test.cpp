// Deleting items: DeleteData in its four modes with the links and
// classifications that go with an item, the main window's delete command and
// the record windows' "削除(&D)".

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/globals.h"
#include "app/reporterror.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/deletion.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// SetUp puts this ID into one Link row, opposite kM3, and one Category row under B, so a test can
// see those leftovers go even though the record look-up fails.
const QString kGone = QStringLiteral("M-240101-009");  // no record, but a link and a class

// Expected boxes are spelled title|text, the form Boxes() returns.
const QString kNotFound =
    QStringLiteral("LORIVEX データ調査分析部|指定されたデータが見つかりませんでした。");
const QString kNotSelected = QStringLiteral("LORIVEX|データが選択されていません。");

// The title is the same for each kind of item: for 用語B the result is "LORIVEX|<用語B> を削除しますか。".
QString Ask(const QString& name) {
    return QStringLiteral("LORIVEX|<") + name + QStringLiteral("> を削除しますか。");
}
// The title differs by kind of item, so the caller passes it. The blanks inside "< name >" belong
// to the text and have no counterpart in the question.
QString Reported(const QString& title, const QString& name) {
    return title + QStringLiteral("|< ") + name + QStringLiteral(" >を削除しました。");
}

// Runs several rounds because an event handled in one round may post another. Closing windows and
// refilled lists are looked at only after this.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Each test starts from three definitions, one document and one file that are linked and
// classified across each other. The helpers read the stored tables back and drive the main
// window's list, so a test can compare what is stored with what is shown.
class DeletionTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        gstrCurDir = dir();
        // The folder is made before the file is written into it. The file gives the kF1 record
        // something on disk to compare after its deletion.
        QDir(dir()).mkdir(QStringLiteral("RefFile"));
        testsupport::WriteAll(RefFileFolder() + QStringLiteral("/file.txt"), "contents");
        Kb kb;
        kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")},
                   {QStringLiteral("用語B"), kM2, QStringLiteral("定義B")},
                   {QStringLiteral("用語C"), kM3, QStringLiteral("定義C")}};
        kb.refDoc = {{QStringLiteral("文献A"), kR1, QStringLiteral("本文")}};
        kb.refFile = {{QStringLiteral("file.txt"), kF1, QStringLiteral("file.txt")}};
        // M1 is linked to three items, in both orientations; M2-R1 does not
        // involve it.
        kb.link = {{kM1, kR1}, {kM2, kM1}, {kF1, kM1}, {kM2, kR1}, {kGone, kM3}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                         {QStringLiteral("A-B"), QStringLiteral("分類AB")},
                         {QStringLiteral("B"), QStringLiteral("分類B")}};
        // kM1 is in two categories, and B holds kGone as well, so removing by item differs from
        // removing by category: without kM1 the rows A|kM2 and B|kGone are left.
        kb.category = {{QStringLiteral("A-B"), kM1},
                       {QStringLiteral("A"), kM2},
                       {QStringLiteral("B"), kM1},
                       {QStringLiteral("B"), kGone}};
        OpenKb(kb);
    }

    // The Object_IDs of a data table, in table order.
    QStringList Ids(const QString& table) const {
        QStringList ids;
        // Main, RefDoc and RefFile share one column order: name, Object_ID, then the text or file
        // name.
        for (const QStringList& row : Stored(table)) ids << row[1];
        return ids;
    }
    // Rows of Link or Category as "a|b".
    QStringList Pairs(const QString& table) const {
        QStringList pairs;
        // The columns keep their stored order, so a link saved as kM2, kM1 reads "kM2|kM1" and is
        // not turned round.
        for (const QStringList& row : Stored(table)) pairs << row.join(u'|');
        return pairs;
    }
    // The names come in row order, so an index into the result is also a row of the list; RowOf
    // depends on this.
    QStringList ListNames() const {
        QStringList names;
        for (int r = 0; r < form->lsvData->Count(); ++r) names << form->lsvData->Text(r);
        return names;
    }
    // A missing name is recorded as a failure but does not stop the test; the caller then gets -1.
    int RowOf(const QString& name) const {
        const int row = ListNames().indexOf(name);
        EXPECT_GE(row, 0) << name.toStdString();
        return row;
    }
    // The list is filled by a direct call once the node is selected, and pending events run before
    // the caller looks at it.
    void ShowList(const QString& key) {
        SelectNode(key);
        form->SetDataList();
        Settle();
    }
    // Compares addresses only and does not dereference w, so it can be asked about a window that
    // has already been destroyed.
    static bool StillOpen(const ui::Form* w) {
        for (const ui::Form* f : ui::Forms::All())
            if (f == w) return true;
        return false;
    }
};

// --- DeleteData ----------------------------------------------------------------

TEST_F(DeletionTest, TheItemGoesWithItsLinksAndClassificationsAndNothingElse) {
    EXPECT_TRUE(DeleteData(kM1, kDeleteSilent));
    EXPECT_TRUE(responder.records().empty());  // mode 0 shows nothing
    EXPECT_EQ(Ids(QStringLiteral("Main")), (QStringList{kM2, kM3}));
    EXPECT_EQ(Ids(QStringLiteral("RefDoc")), QStringList{kR1});
    EXPECT_EQ(Ids(QStringLiteral("RefFile")), QStringList{kF1});
    // Three of the five links name kM1, twice as the second partner and once as the first. The two
    // that do not name it stay, in their old order.
    EXPECT_EQ(Pairs(QStringLiteral("Link")), (QStringList{kM2 + u'|' + kR1, kGone + u'|' + kM3}));
    EXPECT_EQ(Pairs(QStringLiteral("Category")),
              (QStringList{QStringLiteral("A|") + kM2, QStringLiteral("B|") + kGone}));
    // Category_ID defines the categories themselves, so all three stay although A-B has lost its
    // only item.
    EXPECT_EQ(Stored(QStringLiteral("Category_ID")).size(), 3u);
}

// The modes combine two choices: 1 adds the question, 2 adds the report, 3 has both and 0 neither.
// The cases share one knowledge base, and each deletes a different item so that none depends on an
// earlier one.
TEST_F(DeletionTest, TheModeDecidesWhetherToAskAndWhetherToReport) {
    const struct {
        const char* name;
        QString id;
        int mode;
        QStringList boxes;
    } cases[] = {
        {"0: neither", kM1, 0, {}},
        {"1: asks", kM2, 1, {Ask(QStringLiteral("用語B"))}},
        {"2: reports",
         kM3,
         2,
         {Reported(QStringLiteral("LORIVEX 定義データ管理部"), QStringLiteral("用語C"))}},
        {"3: both, document",
         kR1,
         3,
         {Ask(QStringLiteral("文献A")),
          Reported(QStringLiteral("LORIVEX 文献データ管理部"), QStringLiteral("文献A"))}},
        {"3: both, file",
         kF1,
         3,
         {Ask(QStringLiteral("file.txt")),
          Reported(QStringLiteral("LORIVEX ファイルデータ管理部"), QStringLiteral("file.txt"))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        responder.clearRecords();
        // One OK is queued for each expected box, so none for mode 0 and two for mode 3.
        AnswerOk(c.boxes.size());
        EXPECT_TRUE(DeleteData(c.id, c.mode));
        EXPECT_EQ(Boxes(), c.boxes);
        // The ending of the text tells a question from a report: a question offers OK and Cancel,
        // a report only OK.
        for (const auto& box : responder.msgBoxes())
            EXPECT_EQ(box.buttons, box.text.endsWith(QStringLiteral("しますか。"))
                                       ? ui::mb::OKCancel
                                       : ui::mb::OKOnly);
        // A case does not say which table held its item, so all three are checked.
        EXPECT_FALSE(Ids(QStringLiteral("Main")).contains(c.id));
        EXPECT_FALSE(Ids(QStringLiteral("RefDoc")).contains(c.id));
        EXPECT_FALSE(Ids(QStringLiteral("RefFile")).contains(c.id));
    }
}

// Only modes 1 and 3 ask, so only they can be cancelled. Both rounds can use kM1 because the first
// must leave it in place.
TEST_F(DeletionTest, CancellingTheQuestionDeletesNothingAtAll) {
    const auto links = Pairs(QStringLiteral("Link"));
    const auto classes = Pairs(QStringLiteral("Category"));
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        responder.clearRecords();
        responder.answerMsgBox(ui::mb::Cancel);
        EXPECT_FALSE(DeleteData(kM1, mode));
        // In mode 3 the single box also shows that no deletion is reported after a cancel.
        EXPECT_EQ(Boxes(), QStringList{Ask(QStringLiteral("用語A"))});
        EXPECT_EQ(Ids(QStringLiteral("Main")), (QStringList{kM1, kM2, kM3}));
        EXPECT_EQ(Pairs(QStringLiteral("Link")), links);
        EXPECT_EQ(Pairs(QStringLiteral("Category")), classes);
    }
}

// The result is false although the leftovers are removed. The link and the classification of kGone
// go in the mode 0 round; the later rounds start without them and must still give the same
// message.
TEST_F(DeletionTest, AnItemNotStoredIsSaidInEveryModeAndWhatItLeftIsRemoved) {
    for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        responder.clearRecords();
        const bool asks = mode == 1 || mode == 3;
        AnswerOk(asks ? 2 : 1);
        EXPECT_FALSE(DeleteData(kGone, mode));
        // The question names the item as GetDataName does for one not stored.
        QStringList expected{kNotFound};
        // The question comes before the look-up that fails, so modes 1 and 3 show two boxes and
        // modes 0 and 2 one.
        if (asks) expected.prepend(Ask(QStringLiteral("不明")));
        EXPECT_EQ(Boxes(), expected);
        EXPECT_EQ(responder.msgBoxes().back().buttons, ui::mb::OKOnly);
        EXPECT_FALSE(Pairs(QStringLiteral("Link")).join(u',').contains(kGone));
        EXPECT_FALSE(Pairs(QStringLiteral("Category")).join(u',').contains(kGone));
        EXPECT_EQ(Ids(QStringLiteral("Main")), (QStringList{kM1, kM2, kM3}));
    }
}

TEST_F(DeletionTest, AFileItemLosesItsRecordOnlyItsFileStays) {
    EXPECT_TRUE(DeleteData(kF1, kDeleteSilent));
    EXPECT_TRUE(Ids(QStringLiteral("RefFile")).isEmpty());
    // Both the contents and the folder listing are compared, so the file must be neither changed,
    // renamed nor joined by another.
    EXPECT_EQ(testsupport::ReadAll(RefFileFolder() + QStringLiteral("/file.txt")), "contents");
    EXPECT_EQ(QDir(RefFileFolder()).entryList(QDir::Files),
              QStringList{QStringLiteral("file.txt")});
    EXPECT_FALSE(Pairs(QStringLiteral("Link")).join(u',').contains(kF1));
}

TEST_F(DeletionTest, AFailureIsReportedUnderTheFailingProceduresName) {
    // An Object_ID of no kind has no data table: nothing is touched.
    const auto links = Pairs(QStringLiteral("Link"));
    AnswerOk();
    EXPECT_FALSE(DeleteData(QStringLiteral("X-240101-001"), kDeleteSilent));
    // The failure does not reach the caller as an exception: it becomes one box naming the
    // procedure, and the result is false.
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX 障害対策部|") +
                                   ReportErrorText(platform::errnum::ObjectNotSet,
                                                   QStringLiteral("DeleteData"))});
    EXPECT_EQ(Pairs(QStringLiteral("Link")), links);

    // All or nothing: when its links cannot be removed the record stays,
    // with its classifications, and the one report names the look-up that
    // failed.
    responder.clearRecords();
    const auto categories = Pairs(QStringLiteral("Category"));
    // Taking the link recordset away makes the link look-up fail. kM1 has links and
    // classifications, so a deletion carried out halfway would show in the tables compared below.
    grsLink = nullptr;
    AnswerOk();
    EXPECT_FALSE(DeleteData(kM1, kDeleteReport));
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("LORIVEX 障害対策部|") +
                                    ReportErrorText(platform::errnum::ObjectNotSet,
                                                    QStringLiteral("GetFilterResult"))}));
    EXPECT_EQ(Ids(QStringLiteral("Main")), (QStringList{kM1, kM2, kM3}));
    EXPECT_EQ(Pairs(QStringLiteral("Category")), categories);
}

// --- The main window -------------------------------------------------------------

TEST_F(DeletionTest, TheMainWindowAsksOnceThenDeletesTheSelectedRows) {
    // The second case works on what the first left: 用語B is gone by then, so the DIV list holds
    // four rows, and two remain after the deletion.
    const struct {
        const char* name;
        QString node;
        QStringList selected;  // the last one becomes current
        QString question;
        QStringList left;
    } cases[] = {
        {"one row",
         QStringLiteral("M_DIV"),
         {QStringLiteral("用語B")},
         Ask(QStringLiteral("用語B")),
         {QStringLiteral("用語A"), QStringLiteral("用語C")}},
        {"several rows",
         QStringLiteral("DIV"),
         {QStringLiteral("file.txt"), QStringLiteral("用語A")},
         QStringLiteral("LORIVEX|選択された複数のデータを削除しますか。"),
         {QStringLiteral("文献A"), QStringLiteral("用語C")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowList(c.node);
        const int rows = form->lsvData->Count();
        for (const QString& name : c.selected) form->lsvData->SetSelected(RowOf(name), true);
        form->lsvData->SetCurrentRow(RowOf(c.selected.back()));
        responder.clearRecords();
        AnswerOk();
        form->mnuDataDelete->trigger();
        // However many rows are selected there is one question, and no report follows for the
        // single items.
        EXPECT_EQ(Boxes(), QStringList{c.question});
        EXPECT_EQ(responder.msgBoxes()[0].buttons, ui::mb::OKCancel);
        EXPECT_EQ(ListNames(), c.left);
        // The count counts the list; the tree waits for the next selection
        // of a node.
        EXPECT_EQ(form->sbStatus->Text(2), QStringLiteral("表示データ数 ： %1").arg(c.left.size()));
        EXPECT_EQ(form->tvwCategory->SelectedKey(), c.node);
        // Filling the list again from the tables must give the rows that were left after the
        // deletion took them out of the list: 3 - 1 = 2 in the first case, 4 - 2 = 2 in the
        // second.
        ShowList(c.node);
        EXPECT_EQ(ListNames(), c.left);
        EXPECT_EQ(form->sbStatus->Text(2),
                  QStringLiteral("表示データ数 ： %1").arg(rows - c.selected.size()));
    }
    EXPECT_EQ(Ids(QStringLiteral("Main")), QStringList{kM3});
    EXPECT_EQ(Ids(QStringLiteral("RefDoc")), QStringList{kR1});
    EXPECT_TRUE(Ids(QStringLiteral("RefFile")).isEmpty());
    // Between them kM1, kM2 and kF1 were part of the other four links, so only the one between
    // kGone and kM3 is left.
    EXPECT_EQ(Pairs(QStringLiteral("Link")), QStringList{kGone + u'|' + kM3});
}

TEST_F(DeletionTest, TheDeleteKeyAsksTooAndCancelDeletesNothing) {
    ShowList(QStringLiteral("DIV"));
    form->lsvData->SetSelected(RowOf(QStringLiteral("用語A")), true);
    // The row made current is not the one selected before it. The question expected below speaks
    // of several items, so both rows count as selected.
    form->lsvData->SetCurrentRow(RowOf(QStringLiteral("文献A")));
    const QStringList before = ListNames();
    responder.answerMsgBox(ui::mb::Cancel);
    QTest::keyClick(form->lsvData, Qt::Key_Delete);
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral("LORIVEX|選択された複数のデータを削除しますか。")});
    EXPECT_EQ(ListNames(), before);
    EXPECT_EQ(Ids(QStringLiteral("Main")), (QStringList{kM1, kM2, kM3}));
    EXPECT_EQ(Ids(QStringLiteral("RefDoc")), QStringList{kR1});
}

TEST_F(DeletionTest, WithoutASelectedRowTheMainWindowSaysNothingIsSelected) {
    for (const QString& node : {QStringLiteral("CATEGORY"), QStringLiteral("M_DIV")}) {
        SCOPED_TRACE(node.toStdString());
        ShowList(node);  // an empty list; a list just filled, nothing picked
        // Cleared for each node, so the single expected box belongs to this round.
        responder.clearRecords();
        AnswerOk();
        form->mnuDataDelete->trigger();
        EXPECT_EQ(Boxes(), QStringList{kNotSelected});
        EXPECT_EQ(responder.msgBoxes()[0].buttons, ui::mb::OKOnly);
        EXPECT_EQ(Ids(QStringLiteral("Main")), (QStringList{kM1, kM2, kM3}));
    }
}

TEST_F(DeletionTest, ARowWhoseItemIsGoneAlreadyStaysAndIsSaidOnce) {
    ShowList(QStringLiteral("M_DIV"));
    // With M_DIV shown, rows 0 to 2 are the three definitions.
    for (int row = 0; row < 3; ++row) form->lsvData->SetSelected(row, true);
    // The middle row's item is deleted from its record window meanwhile.
    AnswerOk(2);
    // This takes one OK for the question and one for the report. The main window's list is not
    // refilled, so its row for 用語B outlives the item.
    Shown<frmMainData>(kM2)->mnuDataDelete->trigger();
    responder.clearRecords();
    // One OK is for the question about several rows, the other for the not-found message of 用語B.
    // The two items that are deleted show no box.
    AnswerOk(2);
    form->mnuDataDelete->trigger();
    EXPECT_EQ(
        Boxes(),
        (QStringList{QStringLiteral("LORIVEX|選択された複数のデータを削除しますか。"), kNotFound}));
    // A row leaves the list only if its item was deleted just now, so the count stays at 1
    // although Main is empty.
    EXPECT_EQ(ListNames(), QStringList{QStringLiteral("用語B")});
    EXPECT_EQ(form->sbStatus->Text(2), QStringLiteral("表示データ数 ： 1"));
    EXPECT_TRUE(Ids(QStringLiteral("Main")).isEmpty());
}

// --- The record windows ------------------------------------------------------------

TEST_F(DeletionTest, ARecordWindowClosesAfterDeletingItsItemWithoutAnotherQuestion) {
    auto* m = Shown<frmMainData>(kM1);
    auto* r = Shown<frmRefDoc>(kR1);
    ASSERT_TRUE(m && r);
    // Unsaved edits are not asked about once the item is gone.
    m->txtFields[0].SetText(QStringLiteral("変更"));
    // Two windows with a question and a report each make four boxes. A question about the changed
    // name would appear as a further box in the comparison below.
    AnswerOk(4);
    m->mnuDataDelete->trigger();
    r->mnuDataDelete->trigger();
    // The windows go once the event loop comes round.
    EXPECT_TRUE(m->blnDeleted);
    // The flag is set by the time the command returns, while the window itself goes only in
    // Settle.
    EXPECT_TRUE(r->blnDeleted);
    Settle();
    EXPECT_EQ(Boxes(),
              (QStringList{
                  Ask(QStringLiteral("用語A")),
                  Reported(QStringLiteral("LORIVEX 定義データ管理部"), QStringLiteral("用語A")),
                  Ask(QStringLiteral("文献A")),
                  Reported(QStringLiteral("LORIVEX 文献データ管理部"), QStringLiteral("文献A"))}));
    EXPECT_FALSE(StillOpen(m));
    EXPECT_FALSE(StillOpen(r));
    EXPECT_EQ(Ids(QStringLiteral("Main")), (QStringList{kM2, kM3}));
    EXPECT_TRUE(Ids(QStringLiteral("RefDoc")).isEmpty());
    EXPECT_FALSE(Pairs(QStringLiteral("Link")).join(u',').contains(kM1));
}

// Covers two ways of deleting nothing, a cancelled question and an item that has already gone. The
// same window is used for both, since it must survive the first.
TEST_F(DeletionTest, ARecordWindowStaysOpenInDisplayModeWhenNothingWasDeleted) {
    auto* m = Shown<frmMainData>(kM1);
    ASSERT_NE(m, nullptr);
    responder.answerMsgBox(ui::mb::Cancel);
    m->mnuDataDelete->trigger();
    EXPECT_EQ(Boxes(), QStringList{Ask(QStringLiteral("用語A"))});
    EXPECT_TRUE(StillOpen(m));
    EXPECT_EQ(m->sbStatus->Text(1), QStringLiteral("表示モード"));
    EXPECT_TRUE(m->mnuDataDelete->isEnabled());
    EXPECT_EQ(m->txtFields[0].Text(), QStringLiteral("用語A"));
    EXPECT_EQ(Ids(QStringLiteral("Main")), (QStringList{kM1, kM2, kM3}));
    // The list shows all three links of kM1, whichever side of the stored pair it is on.
    EXPECT_EQ(m->lsvLink->Count(), 3);

    // Deleted elsewhere meanwhile: the not-found message, and still open.
    EXPECT_TRUE(DeleteData(kM1, kDeleteSilent));
    // The shared recordset stands on no record after a deletion until it
    // moves; GetDataName then reports that as a failure, which is not this test.
    grsMain->MoveFirst();
    responder.clearRecords();
    AnswerOk(2);
    m->mnuDataDelete->trigger();
    // The name in the question is looked up anew and not taken from the window, whose name box was
    // last seen holding 用語A.
    EXPECT_EQ(Boxes(), (QStringList{Ask(QStringLiteral("不明")), kNotFound}));
    EXPECT_TRUE(StillOpen(m));
    EXPECT_FALSE(m->blnDeleted);
}

}  // namespace
