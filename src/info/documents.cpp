/*
 * Opens a file of the program folder in its associated application, or tells the user that it is
 * not there.
 */
#include "info/documents.h"

#include <QFileInfo>

#include "app/globals.h"
#include "app/handler.h"
#include "app/openfile.h"
#include "app/titles.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

void OpenDocument(const QString& fileName) {
    const QString path = gstrCurDir + u'/' + fileName;
    // A folder of that name counts as not found too, and nothing is opened.
    if (!QFileInfo(path).isFile()) {
        ui::MsgBox(QStringLiteral("『") + fileName + QStringLiteral("』が見つかりませんでした。"),
                   ui::mb::OKOnly, title::Operation);
        return;
    }
    WithHandler(QStringLiteral("OpenDocument"),
                [&] { OpenWithApplication(path, QStringLiteral("OpenDocument")); });
}
