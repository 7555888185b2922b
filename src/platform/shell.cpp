#include "platform/shell.h"

#include <QProcess>
#include <QStringList>
#include <utility>

namespace platform {

namespace {

constexpr int kShellStarted = 42;
// xdg-mime is a shell script that may ask `file` or gio; a desktop that does
// not answer in this time is treated as having no association.
constexpr int kQueryTimeoutMs = 3000;

std::function<int(const QString&)>& Opener() {
    static std::function<int(const QString&)> opener;
    return opener;
}

// The first line that `xdg-mime query ...` prints, or empty on any failure.
QString XdgMimeQuery(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("xdg-mime"), arguments);
    if (!process.waitForFinished(kQueryTimeoutMs)) {
        process.kill();
        process.waitForFinished(kQueryTimeoutMs);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .section(QLatin1Char('\n'), 0, 0)
        .trimmed();
}

int OpenWithXdg(const QString& path) {
    // The xdg tools take a leading '-' for an option and know no "--".
    const QString arg = path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
    const QString type = XdgMimeQuery({QStringLiteral("query"), QStringLiteral("filetype"), arg});
    if (type.isEmpty()) return kShellNoAssociation;
    const QString app = XdgMimeQuery({QStringLiteral("query"), QStringLiteral("default"), type});
    if (app.isEmpty()) return kShellNoAssociation;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {arg}) ? kShellStarted
                                                                      : kShellNoAssociation;
}

}  // namespace

int ShellOpen(const QString& path) {
    if (const auto& opener = Opener()) return opener(path);
    return OpenWithXdg(path);
}

void SetShellOpener(std::function<int(const QString&)> opener) {
    Opener() = std::move(opener);
}

}  // namespace platform
