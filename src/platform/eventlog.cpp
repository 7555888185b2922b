#include "platform/eventlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {
QString& LogFolder() {
    static QString folder;
    return folder;
}
}  // namespace

void SetEventLogFolder(const QString& folder) {
    LogFolder() = folder;
}

QString EventLogPath() {
    // Read at each call: the environment is the user's to change, and a
    // relative value is to be ignored by the XDG base directory rules.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    const QString& folder = LogFolder();
    return base + u'/' + (folder.isEmpty() ? QString() : folder + u'/') +
           QStringLiteral("event.log");
}

bool WriteEventLog(const QString& line) {
    try {
        const QString path = EventLogPath();
        if (!QDir().mkpath(QFileInfo(path).path())) return false;
        QFile file(path);
        // Unbuffered append: the whole line goes out in one write(2) on an
        // O_APPEND descriptor, so two processes logging at once do not interleave.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray bytes = line.toUtf8() + '\n';
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        return written && file.error() == QFileDevice::NoError;
    } catch (...) {
        return false;  // the log is the last resort of a failure report; it must not fail it
    }
}

}  // namespace platform
