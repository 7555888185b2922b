#include "records/reffile.h"

#include <QFileInfo>

#include "app/globals.h"
#include "app/handler.h"
#include "app/openfile.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/storedfiles.h"
#include "db/vocabulary.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/frmRefFileEntry.h"

namespace ui = platform::ui;

namespace {

const QString kNoRefFileFolder = QStringLiteral(
    "カレントフォルダ内に【RefFile】フォルダが見つかりませんでした。ファイルデータをリンク／表示す"
    "るにはカレントフォルダ内に【RefFile】フォルダが必要です。");

}  // namespace

void ShowRefFile(const QString& id) {
    WithHandler(QStringLiteral("ShowRefFile"), [&] {
        auto& rs = Required(grsRefFile);
        rs.FindFirst(ObjectIdCriteria(id));
        const bool found = !rs.NoMatch() && rs.Text(1) == id;
        const QString name = found ? rs.Text(0) : QString();
        if (!QFileInfo(RefFileFolder()).isDir()) {
            ui::MsgBox(kNoRefFileFolder, ui::mb::OKOnly, title::Audit);
            return;
        }
        RecoverStoredFiles();
        const QString path = found ? StoredFilePath(RefFileFolder(), name) : QString();
        if (path.isEmpty()) {
            ui::MsgBox(QStringLiteral("指定されたファイルデータが見つかりませんでした。"),
                       ui::mb::OKOnly, title::Audit);
            return;
        }
        OpenWithApplication(path, QStringLiteral("ShowRefFile"));
    });
}

bool LinkNewRefFile(const QString& id) {
    // The window open from the main window's new-item command holds that
    // command's file; it closes through its own question first, and the
    // link waits for it.
    if (ui::Form* open = ui::Forms::Find(QStringLiteral("frmRefFileEntry")))
        if (!open->Unload()) return false;
    const QString newID = CreateObject_ID(kind::RefFile);
    if (newID.isEmpty()) return false;  // reported by ExistCheck
    auto* window = ui::Forms::Instance<frmRefFileEntry>();
    window->txtFields[1].SetText(newID);
    // The link is written with the item, in its registration's transaction.
    window->strLinkID = id;
    bool registered = false;
    QObject::connect(window, &frmRefFileEntry::Registered, window,
                     [&registered](const QString&) { registered = true; });
    window->ShowModal();
    return registered;
}
