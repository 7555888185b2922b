#include "safety/restore.h"

#include <sqlite3.h>

#include <QDir>

#include "app/globals.h"
#include "db/dbfile.h"
#include "platform/clock.h"
#include "platform/db/dberrors.h"
#include "platform/db/faults.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "safetytest.h"

namespace ui = platform::ui;
using safetytest::FilesIn;
using safetytest::Query;

namespace {

const QString kDamaged = QStringLiteral(
    "データベースが破損しています。2026/01/02 03:04:05 のバックアップを開きますか。");

class RestoreTest : public safetytest::SafetyTest {
protected:
    // Opens another file, so that the knowledge base is not held open.
    void OpenOther() {
        const QString other = path(QStringLiteral("other.mdb"));
        testsupport::MakeKnowledgeBase(other);
        ASSERT_TRUE(OpenDbFile(other));
    }
};

// A file that cannot be read is met with its newest verified backup: on OK
// the damaged file is kept aside, the backup takes its place and is shown;
// on Cancel nothing changes and the open fails as before.
TEST_F(RestoreTest, ADamagedFileIsOfferedItsNewestVerifiedBackup) {
    InstallSafetyNet();
    ASSERT_FALSE(MakeBackup(BackupReason::Automatic).isEmpty());
    const QString good = Content(kb);
    OpenOther();
    QByteArray bytes = testsupport::ReadAll(kb);
    for (int i = 0; i < 100; ++i) bytes[i] = char(0xA5 ^ i);
    testsupport::WriteAll(kb, bytes);
    platform::SetClock(QDateTime(QDate(2026, 1, 3), QTime(8, 0, 0)));

    for (const int answer : {ui::mb::Cancel, ui::mb::OK}) {
        SCOPED_TRACE(answer);
        responder.clearRecords();
        responder.answerFileDialog(kb);
        responder.answerMsgBox(answer);
        if (answer == ui::mb::Cancel) responder.answerMsgBox(ui::mb::OK);  // the failure report
        form->mnuFileOpen->trigger();
        const auto boxes = responder.msgBoxes();
        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kDamaged);
        EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX 障害対策部"));
        EXPECT_EQ(boxes[0].buttons, ui::mb::OKCancel);
        if (answer == ui::mb::Cancel) {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("LOCATION : OpenDbFile")));
            EXPECT_EQ(testsupport::ReadAll(kb), bytes);
            EXPECT_EQ(gdbData->path(), path(QStringLiteral("other.mdb")));
        } else {
            EXPECT_EQ(boxes.size(), 1u);
            EXPECT_EQ(
                testsupport::ReadAll(path(QStringLiteral("知識.damaged-20260103-080000.mdb"))),
                bytes);
            EXPECT_EQ(Content(kb), good);
            ASSERT_NE(gdbData, nullptr);
            EXPECT_EQ(gdbData->path(), kb);
            EXPECT_EQ(testsupport::Rows(form->lsvData, 0),
                      (QStringList{QStringLiteral("資料.txt"), QStringLiteral("文献一"),
                                   QStringLiteral("用語一"), QStringLiteral("用語二")}));
        }
    }
}

// Without a backup a damaged file fails to open as it always did.
TEST_F(RestoreTest, ADamagedFileWithoutABackupFailsAsBefore) {
    InstallSafetyNet();
    OpenOther();
    testsupport::WriteAll(kb, QByteArray(4096, 'x'));
    responder.answerFileDialog(kb);
    responder.answerMsgBox(ui::mb::OK);
    form->mnuFileOpen->trigger();
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("対処不能なエラーが発生しました。")));
    EXPECT_EQ(FilesIn(dir()).filter(QStringLiteral("damaged")), QStringList());
}

// A restore that fails at any write leaves the knowledge base as it was and
// is reported once; the backup of the state before it stays.
TEST_F(RestoreTest, ARestoreThatFailsAtAnyWriteChangesNothing) {
    const QString backup = MakeBackup(BackupReason::Automatic);
    ASSERT_FALSE(backup.isEmpty());
    safetytest::Exec(kb, "INSERT INTO Main VALUES ('用語三', 'M-260102-003', '定義三')");
    const QString changed = Content(kb);
    const BackupEntry entry = ListBackups(kb).front();
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(5, 0, 0)).addSecs(nth));
        responder.clearRecords();
        responder.answerMsgBox(ui::mb::OK);
        // Past the writes of the backup made first.
        platform::db::faults::FailWrite(nth, SQLITE_FULL);
        const bool restored = RestoreBackup(entry);
        platform::db::faults::Reset();
        if (restored) {
            EXPECT_TRUE(responder.msgBoxes().empty());
            EXPECT_EQ(Content(kb), Content(backup));
            break;
        }
        ASSERT_EQ(responder.msgBoxes().size(), 1u);
        EXPECT_EQ(Content(kb), changed);
        EXPECT_EQ(Query(kb, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        ASSERT_LT(nth, 50);
    }
}

}  // namespace
