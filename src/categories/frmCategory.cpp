/*
 * Builds a picker whose result travels through three globals rather than a return value. OK checks
 * the selection, fills the globals and sets m_confirmed before it unloads; Form_Unload reads that
 * flag to tell a confirmed close from any other. The constructor adds no nodes, so the tree has to
 * be filled from outside before a choice is possible.
 */
#include "categories/frmCategory.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/globals.h"
#include "app/handler.h"
#include "db/vocabulary.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"

namespace ui = platform::ui;

namespace {

// Twips, 1440 to the inch: 4800 by 5400 comes to 320 by 360 pixels at 96 dpi.
constexpr double kWidth = 4800;
constexpr double kHeight = 5400;

}  // namespace

frmCategory::frmCategory() : Form(QStringLiteral("frmCategory")) {
    SetCaption(QStringLiteral("カテゴリ選択画面"));

    tvwCategory = new ui::TreeView(this);
    tvwCategory->setObjectName(QStringLiteral("tvwCategory"));
    tvwCategory->setAccessibleName(QStringLiteral("分類先カテゴリ"));
    // The picker only chooses; nothing is dropped on it.
    tvwCategory->setAcceptDrops(false);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvwCategory, 1);
    layout->addLayout(buttons);
    ui::ResizeWindowTwips(this, kWidth, kHeight);
    SetDefaultButton(cmdOK);

    ConnectClick(cmdOK, "cmdOK_Click", this, &frmCategory::cmdOK_Click);
    ConnectClick(cmdCancel, "cmdCancel_Click", this, &frmCategory::cmdCancel_Click);
    connect(tvwCategory, &ui::TreeView::KeyDown, this,
            Guard(this, QStringLiteral("tvwCategory_KeyDown"),
                  [this](int keyCode, int shift) { tvwCategory_KeyDown(keyCode, shift); }));
}

void frmCategory::cmdOK_Click() {
    const QString key = tvwCategory->SelectedKey();
    // The head of the branch is no category itself, so it is refused like an empty selection; the
    // window stays open and the globals keep their values.
    if (key.isEmpty() || key == node::Category) {
        ui::MsgBox(QStringLiteral("カテゴリを選択して下さい。"), ui::mb::OKOnly);
        return;
    }
    gblnCategoryMode = true;
    gstrCategoryID = key;
    gstrCategoryName = tvwCategory->Text(key);
    // Must precede Unload: Form_Unload would otherwise take this close for a Cancel and clear the
    // mode again.
    m_confirmed = true;
    Unload();
}

void frmCategory::cmdCancel_Click() {
    // Only the flag is cleared. The ID and name of an earlier OK remain, so test gblnCategoryMode
    // before reading them.
    gblnCategoryMode = false;
    Unload();
}

void frmCategory::tvwCategory_KeyDown(int keyCode, int shift) {
    if (keyCode == ui::key::Escape) cmdCancel_Click();
}

// The close box is a Cancel.
void frmCategory::Form_Unload(int& cancel) {
    if (!m_confirmed) gblnCategoryMode = false;
}
