#include "safety/restore.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "app/globals.h"
#include "db/dbfile.h"
#include "links/links.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/faults.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "safety/undo.h"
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
        if (!QFileInfo::exists(other)) testsupport::MakeKnowledgeBase(other);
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

// Damage that the look at open does not reach (a page in the middle of a
// long table) is met by the first list: after its report, and once that
// command has ended, the newest verified backup is offered, and taken.
TEST_F(RestoreTest, DamageMetDuringACommandIsOfferedItsNewestVerifiedBackupAfterIt) {
    InstallSafetyNet();
    OpenOther();
    safetytest::Exec(
        kb,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO RefDoc SELECT '文献' || i, printf('R-25010%d-%03d', i / 1000 + 1, i % 1000), "
        "printf('%.400c', '本') FROM n");
    ASSERT_TRUE(OpenDbFile(kb));
    ASSERT_FALSE(MakeBackup(BackupReason::Automatic).isEmpty());
    const QString good = Content(kb);
    OpenOther();
    QByteArray bytes = testsupport::ReadAll(kb);
    const qsizetype pages = bytes.size() / 4096;
    for (qsizetype p = pages / 2 - 3; p < pages / 2 + 3; ++p)
        for (int i = 0; i < 4096; ++i) bytes[p * 4096 + i] = char(0xA5 ^ i);
    testsupport::WriteAll(kb, bytes);
    ASSERT_FALSE(platform::db::Database::LooksDamaged(kb));  // the look at open passes
    platform::SetClock(QDateTime(QDate(2026, 1, 3), QTime(8, 0, 0)));

    responder.clearRecords();
    responder.answerFileDialog(kb);
    responder.answerMsgBox(ui::mb::OK);  // the report of the damage met by the list
    responder.answerMsgBox(ui::mb::OK);  // the offer
    form->mnuFileOpen->trigger();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.endsWith(
        QStringLiteral("データベースファイルが壊れています。このファイルには書き込みできません。"
                       "バックアップから復元してください。")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[1].text, kDamaged);
    EXPECT_EQ(testsupport::ReadAll(path(QStringLiteral("知識.damaged-20260103-080000.mdb"))),
              bytes);
    EXPECT_EQ(Content(kb), good);
    ASSERT_NE(gdbData, nullptr);
    EXPECT_EQ(gdbData->path(), kb);
    EXPECT_EQ(form->lsvData->Count(), 3004);
}

// A restore puts back the history that goes with the rows: what could be
// undone at the backup can be undone after it, and its undo is whole.
TEST_F(RestoreTest, ARestoredBackupBringsBackItsHistory) {
    const QString first = QStringLiteral("M-260102-001");
    const QString second = QStringLiteral("M-260102-002");
    const QString before = Content(kb);
    ASSERT_TRUE(LinkData(first, second, kLinkSilent));
    const QString linked = Content(kb);
    const QString backup = MakeBackup(BackupReason::Automatic);
    ASSERT_FALSE(backup.isEmpty());
    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(4, 0, 0)));
    responder.answerMsgBox(ui::mb::OK);  // the deletion says it is done
    ASSERT_TRUE(DeleteLink(first, second));

    const auto backups = ListBackups(kb);
    const auto entry = std::find_if(backups.begin(), backups.end(),
                                    [&](const BackupEntry& b) { return b.path == backup; });
    ASSERT_NE(entry, backups.end());
    ASSERT_TRUE(RestoreBackup(*entry));
    EXPECT_EQ(Content(kb), linked);
    const UndoState state = CurrentUndoState();
    EXPECT_TRUE(state.canUndo);
    EXPECT_FALSE(state.redoCaption.contains(QStringLiteral("削除")))
        << state.redoCaption.toStdString();
    responder.clearRecords();
    UndoCommand();
    EXPECT_EQ(Content(kb), before);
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
