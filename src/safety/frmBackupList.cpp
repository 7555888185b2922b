/*
 * Shows the backups of the open knowledge base as rows and restores the one the user picks.
 * ShowBackupList gets the single window, has Refresh fill it and then shows it. Refresh adds one
 * row for each entry of m_backups in the same order, and cmdRestore_Click relies on that when it
 * uses the selected row as an index. Nothing may therefore sort the list or change m_backups
 * without refilling the rows.
 */
#include "safety/frmBackupList.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/required.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"
#include "safety/restore.h"

namespace ui = platform::ui;

namespace {

constexpr double kInitialWidth = 9000;
constexpr double kInitialHeight = 4800;
const QString kCrLf = QStringLiteral("\r\n");

// A count below 0 stands for unknown and is shown as "-", so that it is not taken for a backup
// with no items, which shows "0".
QString CountText(std::int64_t count) {
    return count < 0 ? QStringLiteral("-") : QString::number(count);
}

QString SizeText(std::int64_t bytes) {
    // Rounded up to whole KB, so a file of 1 byte shows 1 KB and one of 1025 bytes shows 2 KB. The
    // locale is fixed, so the digits are grouped alike whatever the system's settings.
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(qint64((bytes + 1023) / 1024)) +
           QStringLiteral(" KB");
}

}  // namespace

frmBackupList::frmBackupList() : Form(QStringLiteral("frmBackupList")) {
    SetCaption(QStringLiteral("バックアップ一覧"));
    auto* layout = new QVBoxLayout(this);

    lblFolder = new QLabel(this);
    ui::Describe(lblFolder, "lblFolder");
    layout->addWidget(lblFolder);

    lsvBackup = new ui::ListView(this);
    ui::Describe(lsvBackup, "lsvBackup", QStringLiteral("バックアップ一覧"));
    lsvBackup->setSelectionMode(QAbstractItemView::SingleSelection);
    lsvBackup->AddColumn(QStringLiteral("日時"), 2200);
    lsvBackup->AddColumn(QStringLiteral("サイズ"), 1200);
    lsvBackup->AddColumn(QStringLiteral("定義"), 900);
    lsvBackup->AddColumn(QStringLiteral("文献"), 900);
    lsvBackup->AddColumn(QStringLiteral("ファイル"), 900);
    lsvBackup->AddColumn(QStringLiteral("検証"), 900);
    // Newest first, as the backups are listed.
    lsvBackup->SetSorted(false);
    lblFolder->setBuddy(lsvBackup);
    layout->addWidget(lsvBackup, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    cmdRestore = new QPushButton(QStringLiteral("復元(&R)"), this);
    ui::Describe(cmdRestore, "cmdRestore", QStringLiteral("復元"));
    cmdClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    ui::Describe(cmdClose, "cmdClose", QStringLiteral("閉じる"));
    bottom->addWidget(cmdRestore);
    bottom->addWidget(cmdClose);
    layout->addLayout(bottom);

    ConnectClick(cmdRestore, "cmdRestore_Click", this, &frmBackupList::cmdRestore_Click);
    ConnectClick(cmdClose, "cmdClose_Click", this, &frmBackupList::Unload);
    ui::ResizeWindowTwips(this, kInitialWidth, kInitialHeight);
}

// Needs an open knowledge base, and at least three counts in each entry, since at() throws on a
// shorter vector.
void frmBackupList::Refresh() {
    const QString kb = Required(gdbData).path();
    m_backups = ListBackups(kb);
    lblFolder->setText(QStringLiteral("バックアップ先 : ") + BackupFolderOf(kb));
    lsvBackup->Clear();
    // The items of each kind: Main, RefDoc, RefFile, the first three tables.
    for (const BackupEntry& b : m_backups)
        lsvBackup->AddRow(
            BackupDateText(b),
            {SizeText(b.size), CountText(b.counts.at(0)), CountText(b.counts.at(1)),
             CountText(b.counts.at(2)), b.verified ? QStringLiteral("済") : QStringLiteral("未")});
    // The newest backup is selected, so the restore button has a target at once.
    if (!m_backups.empty()) {
        lsvBackup->SetCurrentRow(0);
        lsvBackup->SetSelected(0, true);
    }
}

void frmBackupList::cmdRestore_Click() {
    const int row = lsvBackup->SelectedRow();
    // A negative row means that nothing is selected, as with an empty list.
    if (row < 0 || std::size_t(row) >= m_backups.size()) {
        ui::MsgBox(QStringLiteral("復元するバックアップを選択してください。"), ui::mb::OKOnly,
                   title::Operation);
        return;
    }
    // A copy, not a reference: Refresh below replaces m_backups, and the closing message still
    // needs the path.
    const BackupEntry chosen = m_backups[std::size_t(row)];
    const int answer =
        ui::MsgBox(BackupDateText(chosen) + QStringLiteral(" のバックアップに戻しますか。") +
                       kCrLf + QStringLiteral("現在の状態は先にバックアップされます。"),
                   ui::mb::OKCancel | ui::mb::Question, title::Operation);
    if (answer != ui::mb::OK) return;
    const bool restored = RestoreBackup(chosen);
    // Done after a failed restore too, as the folder may have gained a backup meanwhile. Without
    // an open knowledge base there is no folder to list, so the old rows stay.
    if (gdbData) Refresh();
    if (restored)
        ui::MsgBox(QStringLiteral("バックアップから復元しました。") + kCrLf +
                       QFileInfo(chosen.path).fileName(),
                   ui::mb::OKOnly | ui::mb::Information, title::Operation);
}

void ShowBackupList() {
    auto* window = ui::Forms::Instance<frmBackupList>();
    window->Refresh();
    window->Show();
}
