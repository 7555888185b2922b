// The trash window: a deleted item is listed with its kind, the time of its
// deletion, its links and its categories, and comes back whole; one whose
// Object_ID was taken meanwhile comes back under the next free one with its
// links and classifications; 完全に削除 empties the entry after a question;
// an undone restore puts the item back into the trash.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "platform/ui/dialogs.h"
#include "records/deletion.h"
#include "records/frmMainData.h"
#include "safety/frmTrash.h"
#include "undotest.h"

namespace ui = platform::ui;
using namespace undotest;

namespace {

// Opens the trash through the menu and reads the tables in a form that can be compared across a
// deletion and a restore.
class TrashTest : public UndoFixture {
protected:
    frmTrash* OpenTrash() {
        form->mnuToolTrash->trigger();
        // Takes the first trash window among the open forms. With none it records a failure and
        // gives null, which the callers must check before use.
        for (ui::Form* f : ui::Forms::All())
            if (auto* t = qobject_cast<frmTrash*>(f)) return t;
        ADD_FAILURE() << "no trash window";
        return nullptr;
    }
    // A table's rows without their rowids, sorted: a restored row is new.
    QStringList Rows(const QString& table) const {
        // Inside the tests this name hides testsupport::Rows, so the helper for list views has to
        // be called with its namespace.
        QStringList rows;
        for (const QStringList& row : Stored(table)) rows << row.join(u'|');
        rows.sort();
        return rows;
    }
};

TEST_F(TrashTest, ADeletedItemIsListedWithItsLinksAndCategoriesAndComesBackWhole) {
    const QStringList main = Rows(QStringLiteral("Main")), links = Rows(QStringLiteral("Link")),
                      categories = Rows(QStringLiteral("Category"));
    frmMainData* window = Shown<frmMainData>(kM1);
    ASSERT_NE(window, nullptr);
    // Deleting through the item's window is given two answers; the silent deletion in the other
    // tests is given none.
    responder.answerMsgBox(ui::mb::OK);
    responder.answerMsgBox(ui::mb::OK);
    window->mnuDataDelete->trigger();
    ASSERT_EQ(Rows(QStringLiteral("Main")).size(), 2);

    frmTrash* trash = OpenTrash();
    ASSERT_NE(trash, nullptr);
    EXPECT_EQ(trash->Caption(), QStringLiteral("ごみ箱"));
    ASSERT_EQ(trash->lsvTrash->Count(), 1);
    // Cuts the row after name and kind; the time is checked below by its form and not by its
    // value.
    EXPECT_EQ(testsupport::Rows(trash->lsvTrash, 4).front().section(u'|', 0, 1),
              QStringLiteral("用語A|定義"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(trash->lsvTrash->SubItem(0, 2))
                    .hasMatch());
    // Linked items are listed whichever end of the link the deleted item held: it is the first end
    // towards 文献A and the second towards the other two.
    EXPECT_EQ(trash->lsvTrash->SubItem(0, 3), QStringLiteral("文献A、用語B、file.txt"));
    EXPECT_EQ(trash->lsvTrash->SubItem(0, 4), QStringLiteral("分類AB、分類B"));

    trash->lsvTrash->SetSelected(0, true);
    responder.answerMsgBox(ui::mb::OK);
    trash->cmdRestore->click();
    EXPECT_EQ(Boxes().last(), QStringLiteral("ごみ箱|< 用語A >を元に戻しました。"));
    EXPECT_EQ(Rows(QStringLiteral("Main")), main);
    EXPECT_EQ(Rows(QStringLiteral("Link")), links);
    EXPECT_EQ(Rows(QStringLiteral("Category")), categories);
    EXPECT_EQ(trash->lsvTrash->Count(), 0);
    // The main window lists it again.
    QStringList names;
    for (int r = 0; r < form->lsvData->Count(); ++r) names << form->lsvData->Text(r);
    EXPECT_TRUE(names.contains(QStringLiteral("用語A")));

    // Undoing the restore puts it back into the trash.
    form->mnuDataUndo->trigger();
    // The window stays open during the undo and is refilled here by the test before its list is
    // read.
    trash->Fill();
    EXPECT_EQ(trash->lsvTrash->Count(), 1);
    EXPECT_EQ(Rows(QStringLiteral("Main")).size(), 2);
}

TEST_F(TrashTest, AnObjectIdTakenMeanwhileGivesTheNextFreeOneAndTheRowsFollowIt) {
    DeleteData(kM1, kDeleteSilent);
    // Another instance registers an item under the same Object_ID.
    ElsewhereRun(KbPath(), "INSERT INTO Main VALUES ('別の用語', 'M-240101-001', '別')");
    frmTrash* trash = OpenTrash();
    ASSERT_NE(trash, nullptr);
    ASSERT_EQ(trash->lsvTrash->Count(), 1);
    trash->lsvTrash->SetSelected(0, true);
    responder.answerMsgBox(ui::mb::OK);
    trash->cmdRestore->click();
    // Same letter and date part as before, with the number moved from 001 to 004; the item now
    // holding 001 keeps it.
    const QString moved = QStringLiteral("M-240101-004");
    EXPECT_TRUE(Rows(QStringLiteral("Main"))
                    .contains(QStringLiteral("用語A|") + moved + QStringLiteral("|定義A")));
    EXPECT_TRUE(Rows(QStringLiteral("Main")).contains(QStringLiteral("別の用語|M-240101-001|別")));
    // The new id takes the place of the old one on either side of a link, while the row between
    // kM2 and kR1 stays.
    EXPECT_EQ(Rows(QStringLiteral("Link")), (QStringList{kF1 + u'|' + moved, kM2 + u'|' + moved,
                                                         kM2 + u'|' + kR1, moved + u'|' + kR1}));
    // A-B comes before A because the joined rows are sorted as text and the hyphen has a lower
    // code than the bar.
    EXPECT_EQ(Rows(QStringLiteral("Category")),
              (QStringList{QStringLiteral("A-B|") + moved, QStringLiteral("A|") + kM2,
                           QStringLiteral("B|") + moved}));
}

TEST_F(TrashTest, AFileItemComesBackWithItsStoredFile) {
    DeleteData(kF1, kDeleteSilent);
    // The stored file stays in place while its item is in the trash, so the restored item finds it
    // again.
    EXPECT_TRUE(QFile::exists(RefFileFolder() + QStringLiteral("/file.txt")));
    frmTrash* trash = OpenTrash();
    ASSERT_NE(trash, nullptr);
    ASSERT_EQ(trash->lsvTrash->Count(), 1);
    EXPECT_EQ(trash->lsvTrash->SubItem(0, 1), QStringLiteral("FILE"));
    trash->lsvTrash->SetSelected(0, true);
    responder.answerMsgBox(ui::mb::OK);
    trash->cmdRestore->click();
    EXPECT_EQ(Rows(QStringLiteral("RefFile")),
              QStringList{QStringLiteral("file.txt|") + kF1 + QStringLiteral("|file.txt")});
    EXPECT_TRUE(QFile::exists(RefFileFolder() + QStringLiteral("/file.txt")));
}

TEST_F(TrashTest, PurgingAsksOnceAndEmptiesTheEntryForGood) {
    DeleteData(kM1, kDeleteSilent);
    DeleteData(kM2, kDeleteSilent);
    frmTrash* trash = OpenTrash();
    ASSERT_NE(trash, nullptr);
    ASSERT_EQ(trash->lsvTrash->Count(), 2);
    EXPECT_EQ(trash->lsvTrash->Text(0), QStringLiteral("用語B"));  // the latest first
    trash->lsvTrash->SetSelected(1, true);
    responder.answerMsgBox(ui::mb::Cancel);
    trash->cmdPurge->click();
    EXPECT_EQ(trash->lsvTrash->Count(), 2);
    // No new selection is made: the cancelled question leaves the entry chosen, and the second
    // click acts on it.
    responder.answerMsgBox(ui::mb::OK);
    trash->cmdPurge->click();
    EXPECT_EQ(Boxes().last(), QStringLiteral("ごみ箱|< 用語A >を完全に削除しますか。\r\n"
                                             "元に戻すことはできなくなります。"));
    EXPECT_EQ(testsupport::Rows(trash->lsvTrash, 0), QStringList{QStringLiteral("用語B")});
    // Filling the list again shows that the entry is gone from the stored trash and not just from
    // the window.
    trash->Fill();
    EXPECT_EQ(trash->lsvTrash->Count(), 1);
}

TEST_F(TrashTest, NothingChosenIsSaid) {
    frmTrash* trash = OpenTrash();
    ASSERT_NE(trash, nullptr);
    // Nothing was deleted, so the list is empty too; the click still ends in one message, which
    // needs this answer.
    responder.answerMsgBox(ui::mb::OK);
    trash->cmdRestore->click();
    EXPECT_EQ(Boxes().last(), QStringLiteral("ごみ箱|元に戻すデータを選択して下さい。"));
}

}  // namespace
