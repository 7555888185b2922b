#include "platform/extract/extract.h"

#include <QFile>
#include <QFileInfo>

namespace platform::extract {

// TODO(extract): stand-in until the readers land: UTF-8 plain text only.
Text ExtractHere(const QString& path, const Limits&) {
    Text text;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("txt")) return text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        text.outcome = Outcome::Unreadable;
        text.reason = file.errorString();
        return text;
    }
    text.outcome = Outcome::Read;
    text.pages << QString::fromUtf8(file.readAll());
    return text;
}

Text ExtractIsolated(const QString& path, const Limits& limits, const std::atomic<bool>*) {
    return ExtractHere(path, limits);
}

}  // namespace platform::extract
