// The safety net's windows as a screen reader reads them: the check with
// what it found (its result read as its text), the backup list and the
// trash, each window named by its caption and every control by what it does,
// the deletion dated by the program's clock.

#include <gtest/gtest.h>

#include <QTest>

#include "platform/ui/forms.h"
#include "records/deletion.h"
#include "safety/backups.h"
#include "safety/frmCheck.h"
#include "support/screenreader.h"
#include "undotest.h"

namespace ui = platform::ui;
using namespace undotest;

namespace {

// Prepares one dangling link, one backup and one deletion, then opens three windows from their
// menu actions and compares what each exposes to a screen reader with a literal list of lines. The
// three preparations feed one window each, so they must all come before the loop. The expected
// counts and times depend on the data and the clock that the fixture sets up.
class SafetyAccessibilityTest : public UndoFixture {};

TEST_F(SafetyAccessibilityTest, EachWindowIsReadWithWhatItShows) {
    // The check window's single finding comes from this row: M-240101-099 is its 対象, and the count
    // reads 1.
    ElsewhereRun(KbPath(), "INSERT INTO Link VALUES ('M-240101-001', 'M-240101-099')");
    // Taken before the deletion below, so the backup's 定義 count still includes kM3 and reads 3.
    ASSERT_FALSE(MakeBackup(BackupReason::Automatic).isEmpty());
    ASSERT_TRUE(DeleteData(kM3, kDeleteSilent));
    // Window is not among these roles, so the loop puts the window's own line in front of the
    // walk.
    const QList<QAccessible::Role> shown = {QAccessible::StaticText,  QAccessible::Button,
                                            QAccessible::ProgressBar, QAccessible::ColumnHeader,
                                            QAccessible::Cell,        QAccessible::List,
                                            QAccessible::Table,       QAccessible::TreeItem};
    struct Case {
        QAction* menu;
        QString className;
        // Fields are parted by bars: role, name, then value. The progress bar, for example, reads
        // 1000 as its value, while a cell's text stands as its name.
        QStringList heard;
    };
    // Lines stand in reading order, a table's headers before its cells. An empty cell still gives
    // a line, so the trash row ends in two bare TreeItem lines, for リンク and 分類.
    const Case cases[] = {
        {form->mnuToolCheck,
         QStringLiteral("frmCheck"),
         {QStringLiteral("Window|データベースの検査||"),
          QStringLiteral("StaticText|問題が 1 件見つかりました。||"),
          QStringLiteral("ProgressBar|検査の進み具合|1000|"),
          QStringLiteral("ColumnHeader|検査項目||"), QStringLiteral("ColumnHeader|件数||"),
          QStringLiteral("TreeItem|存在しないデータへのリンク||"), QStringLiteral("TreeItem|1||"),
          QStringLiteral("ColumnHeader|対象||"), QStringLiteral("ColumnHeader|内容||"),
          QStringLiteral("TreeItem|M-240101-099||"),
          QStringLiteral("TreeItem|リンク M-240101-001 - M-240101-099||"),
          QStringLiteral("Button|再検査||"), QStringLiteral("Button|修復||"),
          QStringLiteral("Button|閉じる||")}},
        {form->mnuToolRestore,
         QStringLiteral("frmBackupList"),
         {QStringLiteral("Window|バックアップ一覧||"),
          QStringLiteral("StaticText|バックアップ先 : ") + dir() + QStringLiteral("/Backup/kb||"),
          QStringLiteral("ColumnHeader|日時||"), QStringLiteral("ColumnHeader|サイズ||"),
          QStringLiteral("ColumnHeader|定義||"), QStringLiteral("ColumnHeader|文献||"),
          QStringLiteral("ColumnHeader|ファイル||"), QStringLiteral("ColumnHeader|検証||"),
          QStringLiteral("TreeItem|2024/05/06 10:00:00||"), QStringLiteral("TreeItem|64 KB||"),
          QStringLiteral("TreeItem|3||"), QStringLiteral("TreeItem|1||"),
          QStringLiteral("TreeItem|1||"), QStringLiteral("TreeItem|済||"),
          QStringLiteral("Button|復元||"), QStringLiteral("Button|閉じる||")}},
        {form->mnuToolTrash,
         QStringLiteral("frmTrash"),
         {QStringLiteral("Window|ごみ箱||"), QStringLiteral("ColumnHeader|名称||"),
          QStringLiteral("ColumnHeader|種別||"), QStringLiteral("ColumnHeader|削除日時||"),
          QStringLiteral("ColumnHeader|リンク||"), QStringLiteral("ColumnHeader|分類||"),
          QStringLiteral("TreeItem|用語C||"), QStringLiteral("TreeItem|定義||"),
          QStringLiteral("TreeItem|2024/05/06 10:00:00||"), QStringLiteral("TreeItem|||"),
          QStringLiteral("TreeItem|||"), QStringLiteral("Button|元に戻す||"),
          QStringLiteral("Button|完全に削除||"), QStringLiteral("Button|閉じる||")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        c.menu->trigger();
        ui::Form* w = ui::Forms::Find(c.className);
        ASSERT_NE(w, nullptr);
        // Only the check goes on working after its window opens; read too early, its result and
        // the full progress value could be missing. For the other windows the cast gives null and
        // nothing is waited for.
        if (auto* check = qobject_cast<frmCheck*>(w)) {
            ASSERT_TRUE(QTest::qWaitFor([check] { return !check->Checking(); }, 60000));
        }
        // As a screen reader asks: once the window has laid out what it shows.
        QCoreApplication::processEvents();
        // Whole lists are compared, so an extra, lost or reordered line fails as well as a wrong
        // text.
        EXPECT_EQ(QStringList{screenreader::Line(w)} + screenreader::Walk(w, shown), c.heard);
    }
}

}  // namespace
