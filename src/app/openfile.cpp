/*
 * Both paths build the same kind of failure from a shell result: one known at once is thrown to
 * the caller, while a later one arrives in a callback and is thrown inside a handler of its own.
 */
#include "app/openfile.h"

#include <QCoreApplication>

#include "app/handler.h"
#include "platform/failure.h"
#include "platform/shell.h"
#include "platform/ui/command.h"

namespace {

platform::Failure OpenFailure(const QString& path, int result) {
    return platform::Failure(platform::ShellFailureNumber(result),
                             QStringLiteral("opening %1: shell result %2").arg(path).arg(result));
}

}  // namespace

void OpenWithApplication(const QString& path, const QString& location) {
    const int result = platform::ShellOpen(path, [path, location](int later) {
        // The strings are captured by value, since the callback can run after this function has
        // returned.
        platform::ui::RunCommand(QCoreApplication::instance(), [path, location, later] {
            WithHandler(location, [&] { throw OpenFailure(path, later); });
        });
    });
    if (platform::ShellFailureNumber(result) != 0) throw OpenFailure(path, result);
}
