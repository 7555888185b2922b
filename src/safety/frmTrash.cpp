/*
 * Builds the trash window and runs its commands on a snapshot of the trash. Fill reads the entries
 * into m_entries and adds one row for each in the same order, and Chosen relies on that order to
 * turn selected rows back into entries. Restoring and purging both start from Chosen, pass the
 * entries to the trash functions and then call Fill again, so that the rows and the snapshot are
 * renewed together.
 */
#include "safety/frmTrash.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/required.h"
#include "platform/db/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"
#include "safety/undo.h"

namespace ui = platform::ui;
using platform::ui::Describe;

namespace {

constexpr double kWidth = 10500;
constexpr double kHeight = 5400;
const QString kTitle = QStringLiteral("ごみ箱");
const QString kSeparator = QStringLiteral("、");

// The item may stand on either side of a link, so the other end is picked for each pair: for the
// entry X, the links (X, Y) and (Z, X) give the names of Y and Z.
QString LinkNames(const TrashEntry& e) {
    QStringList others;
    for (const auto& [a, b] : e.links) others << (a == e.id ? b : a);
    return GetDataNames(others).join(kSeparator);
}

// A category the lookup finds no value for still takes its place in the text, as 不明, instead of
// being dropped.
QString CategoryNames(const TrashEntry& e) {
    QStringList names;
    for (const auto& name : Required(grsCategory_ID).LookUp(0, 1, e.categories))
        names << (name ? name->toString() : QStringLiteral("不明"));
    return names.join(kSeparator);
}

}  // namespace

frmTrash::frmTrash() : Form(QStringLiteral("frmTrash")) {
    SetCaption(kTitle);
    auto* layout = new QVBoxLayout(this);
    lsvTrash = new ui::ListView(this);
    Describe(lsvTrash, "lsvTrash", QStringLiteral("削除されたデータ"));
    lsvTrash->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lsvTrash->AddColumn(QStringLiteral("名称"), 2600);
    lsvTrash->AddColumn(QStringLiteral("種別"), 700);
    lsvTrash->AddColumn(QStringLiteral("削除日時"), 1900);
    lsvTrash->AddColumn(QStringLiteral("リンク"), 2400);
    lsvTrash->AddColumn(QStringLiteral("分類"), 2000);
    // Chosen pairs rows with m_entries by position; if the list reordered its rows, a command
    // would act on other entries than those selected.
    lsvTrash->SetSorted(false);  // the latest deletion first
    layout->addWidget(lsvTrash, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdRestore = new QPushButton(QStringLiteral("元に戻す(&U)"), this);
    Describe(cmdRestore, "cmdRestore", QStringLiteral("元に戻す"));
    cmdPurge = new QPushButton(QStringLiteral("完全に削除(&D)"), this);
    Describe(cmdPurge, "cmdPurge", QStringLiteral("完全に削除"));
    cmdClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    Describe(cmdClose, "cmdClose", QStringLiteral("閉じる"));
    for (QPushButton* button : {cmdRestore, cmdPurge, cmdClose}) buttons->addWidget(button);
    layout->addLayout(buttons);
    ui::ResizeWindowTwips(this, kWidth, kHeight);

    ConnectClick(cmdRestore, "cmdRestore_Click", this, &frmTrash::cmdRestore_Click);
    ConnectClick(cmdPurge, "cmdPurge_Click", this, &frmTrash::cmdPurge_Click);
    ConnectClick(cmdClose, "cmdClose_Click", this, &frmTrash::cmdClose_Click);
}

void frmTrash::Fill() {
    WithHandler(QStringLiteral("frmTrash_Fill"), [&] {
        // The rows go before the trash is read: if the reading throws, the list stays empty, and
        // Chosen, bounded by the row count, returns nothing from the old entries.
        lsvTrash->Clear();
        m_entries = TrashEntries();
        for (const TrashEntry& e : m_entries)
            lsvTrash->AddRow(
                e.name, {GetDivName(e.id, false),
                         e.deletedAt.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                         LinkNames(e), CategoryNames(e)});
    });
}

// Returns copies, so the caller's entries outlive the Fill that replaces m_entries; the message
// after a restore still takes the name from them.
std::vector<TrashEntry> frmTrash::Chosen() const {
    std::vector<TrashEntry> chosen;
    for (int row = 0; row < lsvTrash->Count() && row < int(m_entries.size()); ++row)
        if (lsvTrash->Selected(row)) chosen.push_back(m_entries[std::size_t(row)]);
    return chosen;
}

void frmTrash::cmdRestore_Click() {
    const auto chosen = Chosen();
    if (chosen.empty()) {
        ui::MsgBox(QStringLiteral("元に戻すデータを選択して下さい。"), ui::mb::OKOnly, kTitle);
        return;
    }
    // After a failed restore the list and its selection stay as they were.
    if (!RestoreFromTrash(chosen)) return;
    Fill();
    ShowChangedData();
    ui::MsgBox(
        chosen.size() == 1
            ? QStringLiteral("< ") + chosen.front().name + QStringLiteral(" >を元に戻しました。")
            : QStringLiteral("%1 件のデータを元に戻しました。").arg(chosen.size()),
        ui::mb::OKOnly, kTitle);
}

void frmTrash::cmdPurge_Click() {
    const auto chosen = Chosen();
    if (chosen.empty()) {
        ui::MsgBox(QStringLiteral("完全に削除するデータを選択して下さい。"), ui::mb::OKOnly,
                   kTitle);
        return;
    }
    const QString what = chosen.size() == 1
                             ? QStringLiteral("< ") + chosen.front().name + QStringLiteral(" >")
                             : QStringLiteral("%1 件のデータ").arg(chosen.size());
    if (ui::MsgBox(
            what + QStringLiteral("を完全に削除しますか。\r\n元に戻すことはできなくなります。"),
            ui::mb::OKCancel | ui::mb::Exclamation, kTitle) != ui::mb::OK)
        return;
    // The list is filled again whatever the purge returned, so it shows what the trash holds now.
    PurgeFromTrash(chosen);
    Fill();
}

void frmTrash::cmdClose_Click() {
    Unload();
}

void ShowTrash() {
    auto* window = ui::Forms::Instance<frmTrash>();
    window->Show();
    window->Fill();
}
