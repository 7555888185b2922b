#include "safety/backups.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "app/globals.h"
#include "links/links.h"
#include "platform/clock.h"
#include "platform/db/dberrors.h"
#include "platform/db/faults.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "safety/frmCheck.h"
#include "safety/settings.h"
#include "safetytest.h"

namespace ui = platform::ui;
using safetytest::FilesIn;
using safetytest::Query;

namespace {

const QString kDone = QStringLiteral("バックアップを作成しました。\r\n");
const QString kOperation = QStringLiteral("LORIVEX システム運用部");
const QString kNoRoom = QStringLiteral(
    "バックアップ先の空き容量が不足しているため、バックアップを作成できませんでした。");

QJsonObject Manifest(const QString& backup) {
    return QJsonDocument::fromJson(testsupport::ReadAll(ManifestOf(backup))).object();
}

class BackupTest : public safetytest::SafetyTest {};

// The menu and the console run the same command: a verified copy of the
// file under its time's name, said with its name.
TEST_F(BackupTest, TheCommandWritesAVerifiedCopyUnderItsTimeAndSaysSo) {
    const struct {
        const char* name;
        std::function<void(frmMainMenu*)> run;
    } entries[] = {
        {"menu", [](frmMainMenu* f) { f->mnuToolBackup->trigger(); }},
        {"console", [](frmMainMenu* f) { ExecuteSystemCommand(*f, QStringLiteral("BACKUP")); }},
    };
    const QString expected[] = {QStringLiteral("知識-20260102-030405.mdb"),
                                QStringLiteral("知識-20260102-030405-2.mdb")};
    int n = 0;
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        responder.clearRecords();
        responder.answerMsgBox(ui::mb::OK);
        e.run(form);
        const auto boxes = responder.msgBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kDone + expected[n]);
        EXPECT_EQ(boxes[0].title, kOperation);
        EXPECT_EQ(boxes[0].icon, ui::mb::Information);
        const QString backup = backupDir() + u'/' + expected[n];
        EXPECT_EQ(Content(backup), Content(kb));
        EXPECT_EQ(Query(backup, "PRAGMA quick_check"), QStringList{QStringLiteral("ok")});
        const QJsonObject manifest = Manifest(backup);
        EXPECT_TRUE(manifest.value(QStringLiteral("verified")).toBool());
        EXPECT_EQ(manifest.value(QStringLiteral("tables")).toObject(),
                  (QJsonObject{{QStringLiteral("Main"), 2},
                               {QStringLiteral("RefDoc"), 1},
                               {QStringLiteral("RefFile"), 1},
                               {QStringLiteral("OpenApp"), 0},
                               {QStringLiteral("Link"), 1},
                               {QStringLiteral("Category_ID"), 1},
                               {QStringLiteral("Category"), 1}}));
        ++n;
    }
    // Nothing else: no temporary file is left.
    EXPECT_EQ(FilesIn(backupDir()),
              (QStringList{QStringLiteral("知識-20260102-030405-2.manifest.json"),
                           QStringLiteral("知識-20260102-030405-2.mdb"),
                           QStringLiteral("知識-20260102-030405.manifest.json"),
                           QStringLiteral("知識-20260102-030405.mdb")}));
    const auto listed = ListBackups(kb);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(QFileInfo(listed[0].path).fileName(), expected[1]);
    EXPECT_TRUE(listed[0].verified);
}

// A backup in the program folder names the stored files with their size and
// hash; one in another folder also holds a copy of each.
TEST_F(BackupTest, StoredFilesAreNamedInTheManifestAndCopiedOutsideTheProgramFolder) {
    const QString elsewhere =
        path(QStringLiteral("../") + QFileInfo(dir()).fileName() + QStringLiteral("-other"));
    QDir().mkpath(elsewhere);
    const QString other = QFileInfo(elsewhere).canonicalFilePath();
    responder.answerFileDialog(other);
    responder.answerMsgBox(ui::mb::OK);
    form->mnuToolBackupFolder->trigger();
    ASSERT_FALSE(responder.records().empty());
    EXPECT_EQ(responder.records().front().kind, ui::BoxRecord::Kind::FolderDialog);
    EXPECT_EQ(responder.records().front().title, QStringLiteral("バックアップ先の選択"));
    ASSERT_EQ(responder.msgBoxes().size(), 1u);
    EXPECT_EQ(responder.msgBoxes()[0].text,
              QStringLiteral("バックアップ先を変更しました。\r\n") + other);
    EXPECT_EQ(ChosenBackupFolder(), other);

    for (const QString& folder : {QString(), other}) {
        SCOPED_TRACE(folder.toStdString());
        SetChosenBackupFolder(folder);
        const QString made = MakeBackup(BackupReason::Automatic);
        ASSERT_FALSE(made.isEmpty());
        EXPECT_EQ(QFileInfo(made).path(),
                  folder.isEmpty() ? backupDir() : other + QStringLiteral("/知識"));
        const QJsonArray files = Manifest(made).value(QStringLiteral("files")).toArray();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0].toObject().value(QStringLiteral("name")).toString(),
                  QStringLiteral("資料.txt"));
        EXPECT_EQ(files[0].toObject().value(QStringLiteral("size")).toInteger(), 11);
        // sha256("stored file")
        EXPECT_EQ(files[0].toObject().value(QStringLiteral("sha256")).toString(),
                  QString::fromLatin1(
                      QCryptographicHash::hash("stored file", QCryptographicHash::Sha256).toHex()));
        EXPECT_EQ(testsupport::ReadAll(other + QStringLiteral("/RefFile/資料.txt")),
                  folder.isEmpty() ? QByteArray() : QByteArray("stored file"));
    }
    EXPECT_FALSE(QFileInfo::exists(backupDir() + QStringLiteral("/RefFile")));
    QDir(other).removeRecursively();
}

// The history beside the knowledge base is copied with it, under the same
// stamp.
TEST_F(BackupTest, TheHistoryFileIsBackedUpWithIt) {
    const QString history = path(QStringLiteral("知識.lorivex-history"));
    safetytest::Exec(history, "CREATE TABLE Entry (Text TEXT); INSERT INTO Entry VALUES ('一')");
    const QString made = MakeBackup(BackupReason::Automatic);
    ASSERT_FALSE(made.isEmpty());
    const QString copy = backupDir() + QStringLiteral("/知識-20260102-030405.lorivex-history");
    EXPECT_EQ(Query(copy, "SELECT Text FROM Entry"), QStringList{QStringLiteral("一")});
    EXPECT_TRUE(Manifest(made).value(QStringLiteral("history")).toBool());
}

// Every write of the copy in turn fails as a full disk would: the failure is
// reported once, no file is left under a backup's name or a temporary one,
// and the earlier backup stays.
TEST_F(BackupTest, AFailingBackupIsReportedOnceAndLeavesEveryEarlierBackup) {
    const QString earlier = MakeBackup(BackupReason::Automatic);
    ASSERT_FALSE(earlier.isEmpty());
    const QStringList before = FilesIn(backupDir());
    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(4, 0, 0)));
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        responder.clearRecords();
        responder.answerMsgBox(ui::mb::OK);
        platform::db::faults::FailWrite(nth, SQLITE_FULL);
        const QString made = MakeBackup(BackupReason::Automatic);
        platform::db::faults::Reset();
        if (!made.isEmpty()) {
            ASSERT_GT(nth, 1);
            EXPECT_TRUE(responder.msgBoxes().empty());
            break;
        }
        const auto boxes = responder.msgBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("対処不能なエラーが発生しました。\r\n"
                                                "LOCATION : MakeBackup\r\nEXPLANATION : ") +
                                     platform::ErrorDescription(platform::db::err::DiskFull));
        EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX 障害対策部"));
        EXPECT_EQ(FilesIn(backupDir()), before);
        ASSERT_LT(nth, 50);
    }
}

// A command's first change of a run is preceded by a backup of the state
// the run started from; the next comes once an hour has passed.
TEST_F(BackupTest, AutomaticBackupsPrecedeTheFirstChangeAndComeAgainAfterAnHour) {
    EnableAutomaticBackups(true);
    const QString first = QStringLiteral("M-260102-001");
    const QString second = QStringLiteral("M-260102-002");
    const QString doc = QStringLiteral("R-260102-001");
    EXPECT_TRUE(FilesIn(backupDir()).isEmpty()) << "opening is no change";
    ASSERT_TRUE(LinkData(first, second, kLinkSilent));
    auto backups = ListBackups(kb);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(Query(backups[0].path, "SELECT count(*) FROM Link"), QStringList{"1"});

    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(4, 4, 4)));
    ASSERT_TRUE(LinkData(second, doc, kLinkSilent));
    EXPECT_EQ(ListBackups(kb).size(), 1u) << "within the hour";

    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(4, 4, 5)));
    responder.answerMsgBox(ui::mb::OK);  // the deletion says it is done
    ASSERT_TRUE(DeleteLink(second, doc));
    backups = ListBackups(kb);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(backups[0].when, QDateTime(QDate(2026, 1, 2), QTime(4, 4, 5)));
    EXPECT_EQ(Query(backups[0].path, "SELECT count(*) FROM Link"), QStringList{"3"});
    EXPECT_EQ(responder.msgBoxes().size(), 1u) << "the backups themselves say nothing";
}

// The repair keeps the state it starts from: a backup, written after its
// question, holds the rows it then removes.
TEST_F(BackupTest, ARepairIsPrecededByABackupOfTheRowsItRemoves) {
    EnableAutomaticBackups(true);
    safetytest::Exec(kb, "INSERT INTO Link VALUES ('M-260102-001', 'M-260102-099')");
    form->mnuToolCheck->trigger();
    auto* check = qobject_cast<frmCheck*>(ui::Forms::Find(QStringLiteral("frmCheck")));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([check] { return !check->Checking(); }, 60000));
    responder.answerMsgBox(ui::mb::OK);  // the question
    responder.answerMsgBox(ui::mb::OK);  // what was removed
    check->cmdRepair->click();
    ASSERT_TRUE(QTest::qWaitFor([check] { return !check->Checking(); }, 60000));
    EXPECT_EQ(Query(kb, "SELECT count(*) FROM Link"), QStringList{"1"});
    const auto backups = ListBackups(kb);
    ASSERT_FALSE(backups.empty());
    EXPECT_EQ(Query(backups.back().path, "SELECT count(*) FROM Link"), QStringList{"2"});
    check->UnloadWithoutHandler();
}

// When the backup would not fit, the oldest backups go first (never the
// newest verified one); when it still does not fit, that is said once and
// nothing is written.
TEST_F(BackupTest, ABackupThatDoesNotFitMakesRoomOrIsNotWritten) {
    for (int hour = 0; hour < 3; ++hour) {
        platform::SetClock(QDateTime(QDate(2026, 1, 1), QTime(hour, 0, 0)));
        ASSERT_FALSE(MakeBackup(BackupReason::Automatic).isEmpty());
    }
    const std::int64_t one = ListBackups(kb).front().size;
    const auto used = [this] {
        std::int64_t sum = 0;
        for (const QFileInfo& f : QDir(backupDir()).entryInfoList(QDir::Files)) sum += f.size();
        return sum;
    };
    // Room for one more backup once one old one is gone.
    const std::int64_t margin = 16 * 1024 * 1024;
    const std::int64_t capacity = used() + margin + 2 * one - used() / 3;
    SetFreeSpaceProbe([&](const QString&) { return capacity - used(); });
    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(9, 0, 0)));
    ASSERT_FALSE(MakeBackup(BackupReason::Automatic).isEmpty());
    QStringList when;
    for (const BackupEntry& b : ListBackups(kb)) when << b.when.toString(Qt::ISODate);
    EXPECT_EQ(when, (QStringList{QStringLiteral("2026-01-02T09:00:00"),
                                 QStringLiteral("2026-01-01T02:00:00"),
                                 QStringLiteral("2026-01-01T01:00:00")}));

    SetFreeSpaceProbe([](const QString&) { return std::int64_t(1024); });
    responder.answerMsgBox(ui::mb::OK);
    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(10, 0, 0)));
    EXPECT_TRUE(MakeBackup(BackupReason::Automatic).isEmpty());
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kNoRoom);
    EXPECT_EQ(boxes[0].title, kOperation);
    // Only the newest verified one is left.
    ASSERT_EQ(ListBackups(kb).size(), 1u);
    EXPECT_EQ(ListBackups(kb).front().when, QDateTime(QDate(2026, 1, 2), QTime(9, 0, 0)));
}

// Which backups rotation keeps, newest first.
TEST(RotationTest, KeepsTheLastTwentyAndTheNewestOfEachDayAndMonth) {
    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0, 0));
    const auto backups = [](const std::vector<QDateTime>& times, int verifiedAt = -1) {
        std::vector<BackupEntry> list;
        for (std::size_t i = 0; i < times.size(); ++i)
            list.push_back({QString(), times[i], 0, int(i) == verifiedAt, {}});
        return list;
    };
    const auto kept = [](const std::vector<bool>& keeps) {
        QList<int> at;
        for (std::size_t i = 0; i < keeps.size(); ++i)
            if (keeps[i]) at << int(i);
        return at;
    };
    // 30 backups a minute apart today: the last 20.
    std::vector<QDateTime> today;
    for (int i = 0; i < 30; ++i) today.push_back(now.addSecs(-60 * i));
    QList<int> first20;
    for (int i = 0; i < 20; ++i) first20 << i;
    EXPECT_EQ(kept(RotationKeeps(backups(today), now)), first20);
    // The newest verified one too, however old.
    EXPECT_EQ(kept(RotationKeeps(backups(today, 27), now)), first20 + QList<int>{27});

    // Then two a day for 60 days: 20, the newest of each of the 30 days, the
    // newest of each month within the year.
    std::vector<QDateTime> daily = today;
    for (int d = 1; d <= 60; ++d) {
        daily.push_back(now.addDays(-d));
        daily.push_back(now.addDays(-d).addSecs(-3600));
    }
    const QList<int> keeps = kept(RotationKeeps(backups(daily), now));
    QList<int> expected = first20;
    // Days 1..29 back: the first of each, at 30 + 2 (d - 1).
    for (int d = 1; d < 30; ++d) expected << 30 + 2 * (d - 1);
    // June and May have theirs among those; April's newest is 46 days back.
    expected << 30 + 2 * 45;
    EXPECT_EQ(keeps, expected);
}

}  // namespace
