#include "safety/frmBackupList.h"

#include "app/globals.h"
#include "platform/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "safetytest.h"

namespace ui = platform::ui;
using safetytest::Query;

namespace {

class BackupListTest : public safetytest::SafetyTest {
protected:
    frmBackupList* OpenWindow() {
        form->mnuToolRestore->trigger();
        auto* window = qobject_cast<frmBackupList*>(ui::Forms::All().back());
        EXPECT_NE(window, nullptr);
        return window;
    }
};

// Every backup, newest first, with its time, size, items of each kind and
// whether it was verified.
TEST_F(BackupListTest, ListsEveryBackupNewestFirst) {
    ASSERT_FALSE(MakeBackup(BackupReason::Automatic).isEmpty());
    safetytest::Exec(kb, "INSERT INTO Main VALUES ('用語三', 'M-260102-003', '定義三')");
    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(13, 14, 15)));
    const QString newest = MakeBackup(BackupReason::Automatic);
    // A copy without its manifest is listed, unverified.
    QFile::copy(newest, backupDir() + QStringLiteral("/知識-20251231-235959.mdb"));

    frmBackupList* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Caption(), QStringLiteral("バックアップ一覧"));
    const QString size =
        QLocale(QLocale::Japanese).toString((QFileInfo(newest).size() + 1023) / 1024) +
        QStringLiteral(" KB");
    EXPECT_EQ(
        testsupport::Rows(window->lsvBackup, 5),
        (QStringList{QStringLiteral("2026/01/02 13:14:15|") + size + QStringLiteral("|3|1|1|済"),
                     QStringLiteral("2026/01/02 03:04:05|") + size + QStringLiteral("|2|1|1|済"),
                     QStringLiteral("2025/12/31 23:59:59|") + size + QStringLiteral("|-|-|-|未")}));
    EXPECT_EQ(window->lblFolder->text(), QStringLiteral("バックアップ先 : ") + backupDir());
}

// 復元 after one question puts the chosen backup in place of the open
// knowledge base, having backed up the state before, which restores it
// again in turn: a restore is undone by restoring the backup made before it.
TEST_F(BackupListTest, RestoreReplacesTheKnowledgeBaseAndCanItselfBeUndone) {
    ASSERT_FALSE(MakeBackup(BackupReason::Automatic).isEmpty());
    const QString older = Content(kb);
    safetytest::Exec(kb, "INSERT INTO Main VALUES ('用語三', 'M-260102-003', '定義三')");
    const QString newer = Content(kb);
    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(6, 0, 0)));

    frmBackupList* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->lsvBackup->Count(), 1);
    window->lsvBackup->SetSelected(0, true);
    responder.answerMsgBox(ui::mb::Cancel);
    window->cmdRestore->click();
    EXPECT_EQ(Content(kb), newer) << "cancelled";

    responder.clearRecords();
    responder.answerMsgBox(ui::mb::OK);
    responder.answerMsgBox(ui::mb::OK);
    window->cmdRestore->click();
    auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("2026/01/02 03:04:05 のバックアップに戻しますか。\r\n"
                                            "現在の状態は先にバックアップされます。"));
    EXPECT_EQ(boxes[0].buttons, ui::mb::OKCancel);
    EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX システム運用部"));
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("バックアップから復元しました。\r\n知識-20260102-030405.mdb"));
    EXPECT_EQ(Content(kb), older);
    EXPECT_EQ(Query(kb, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    // The main window shows the restored items, the window the new backup.
    EXPECT_EQ(form->lsvData->Count(), 4);
    ASSERT_EQ(window->lsvBackup->Count(), 2);
    EXPECT_EQ(window->lsvBackup->Text(0), QStringLiteral("2026/01/02 06:00:00"));
    EXPECT_EQ(window->lsvBackup->SubItem(0, 2), QStringLiteral("3"));

    // Undone: the backup made before the restore.
    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(7, 0, 0)));
    window->lsvBackup->SetSelected(0, true);
    window->lsvBackup->SetCurrentRow(0);
    responder.answerMsgBox(ui::mb::OK);
    responder.answerMsgBox(ui::mb::OK);
    window->cmdRestore->click();
    EXPECT_EQ(Content(kb), newer);
    EXPECT_EQ(form->lsvData->Count(), 5);
    EXPECT_TRUE(responder.unusedAnswers().isEmpty());
}

}  // namespace
