#include "support/fixtures.h"

#include <QFile>

#include "platform/eventlog.h"

namespace testsupport {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList EventLogLines() {
    const QString text = QString::fromUtf8(ReadAll(platform::EventLogPath()));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace testsupport
