#include "application/main.h"

#include <QDir>
#include <QFileInfo>

#include "app/frmSplash.h"
#include "app/globals.h"
#include "app/handler.h"
#include "app/reporterror.h"
#include "app/titles.h"
#include "app/version.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/command.h"
#include "platform/ui/dialogs.h"
#include "safety/restore.h"

namespace ui = platform::ui;

void Main(const QStringList& arguments) {
    WithHandler(QStringLiteral("Main"), [&] {
        ui::SetApplicationTitle(title::Application);
        // What a window's closing or key-preview handler lets through is
        // reported the program's way, under the handler's name.
        ui::Forms::SetUnhandledFailureHook([](const QString& handler, const std::exception& e) {
            ReportError(platform::ErrorNumberOf(e), handler);
        });
        // Absolute and without a trailing separator; later changes of the
        // current folder (file dialogs) do not move the program folder.
        gstrCurDir = QDir::currentPath();
        // Backups before the first change and every hour of changes, and a
        // backup offered for a damaged file.
        InstallSafetyNet();

        if (!QFileInfo(RefFileFolder()).isDir()) {
            ui::MsgBox(
                QStringLiteral("カレントフォルダ内に【RefFile】フォルダが見つかりませんでした。"
                               "ファイルデータをリンク／表示するにはカレントフォルダ内に【RefFile】"
                               "フォルダが必要です。"),
                ui::mb::OKOnly, title::Operation);
        }

        auto* splash = ui::Forms::Load<frmSplash>();
        splash->pgbSplash->setVisible(true);
        splash->lblVersion->setText(kVersionText);
        splash->tmrSwitch->SetEnabled(true);
        splash->ShowModal();

        auto* main = ui::Forms::Instance<frmMainMenu>();
        main->Show();
        if (arguments.isEmpty()) return;
        // As the open command runs: input meanwhile waits for it.
        const QString file = QDir(gstrCurDir).absoluteFilePath(arguments.front());
        ui::RunCommand(main, [main, file] {
            WithHandler(QStringLiteral("Main"), [&] { main->OpenChosenFile(file); });
        });
    });
}
