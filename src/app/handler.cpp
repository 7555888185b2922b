#include "app/handler.h"

#include <QLoggingCategory>

#include "app/reporterror.h"
#include "platform/db/transaction.h"

// The engine's own words for a failure (a full disk, a locked file), which
// the report box never shows: on stderr, for whoever has to tell them apart.
Q_LOGGING_CATEGORY(lcFailure, "lorivex.failure")

namespace {

struct Caught {
    long number = 0;
    QString location;  // where it was first caught, when that was inside a transaction
    QString detail;
};

void LogDetail(const Caught& caught, const QString& location) {
    if (caught.number != 0 && !caught.detail.isEmpty())
        qCWarning(lcFailure).noquote()
            << location << QStringLiteral("error %1:").arg(caught.number) << caught.detail;
}

// What the body let through; number 0 when it completed.
Caught Run(const std::function<void()>& body) noexcept {
    try {
        body();
        return {};
    } catch (const platform::Failure& e) {
        return {e.number(), e.location(), e.detail()};
    } catch (const std::exception& e) {
        return {platform::ErrorNumberOf(e), {}, QString::fromUtf8(e.what())};
    } catch (...) {
        return {platform::errnum::InternalError, {}, {}};
    }
}

// Inside a command's transaction nothing is reported and nothing goes on
// after a failure: it travels up to the command, which rolls back first and
// reports then, under the name of the procedure where it happened.
void PassOn(const QString& location, const std::function<void()>& body) {
    try {
        body();
    } catch (platform::Failure& e) {
        if (e.location().isEmpty()) e.setLocation(location);
        throw;
    } catch (const std::exception& e) {
        platform::Failure failure(platform::ErrorNumberOf(e), QString::fromUtf8(e.what()));
        failure.setLocation(location);
        throw failure;
    }
}

bool InTransaction() {
    return platform::db::Transaction::OpenCount() > 0;
}

}  // namespace

bool WithHandler(const QString& location, const std::function<void()>& body) {
    if (InTransaction()) {
        PassOn(location, body);
        return true;
    }
    const Caught caught = Run(body);
    const QString where = caught.location.isEmpty() ? location : caught.location;
    LogDetail(caught, where);
    ReportError(caught.number, where);
    return caught.number == 0;
}

bool WithShortHandler(const QString& title, const std::function<void()>& body) {
    if (InTransaction()) {
        PassOn(QString(), body);
        return true;
    }
    const Caught caught = Run(body);
    LogDetail(caught, caught.location);
    ShowShortFailure(caught.number, title);
    return caught.number == 0;
}

// A step skipped on failure is not skipped inside a command's transaction:
// the command's writes so far would be committed without it.
void IgnoringFailures(const std::function<void()>& body) {
    if (InTransaction()) {
        PassOn(QString(), body);
        return;
    }
    Run(body);
}
