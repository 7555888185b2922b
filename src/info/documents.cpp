#include "info/documents.h"

#include <QFileInfo>

#include "app/globals.h"
#include "app/titles.h"
#include "platform/shell.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

void OpenDocument(const QString& fileName) {
    const QString path = gstrCurDir + u'/' + fileName;
    if (!QFileInfo(path).isFile()) {
        ui::MsgBox(QStringLiteral("『") + fileName + QStringLiteral("』が見つかりませんでした。"),
                   ui::mb::OKOnly, title::Operation);
        return;
    }
    // A document nobody opens says nothing: the desktop has a text editor.
    platform::ShellOpen(path);
}
