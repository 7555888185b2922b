#include "app/handler.h"

#include "app/reporterror.h"

namespace {

// The number of whatever the body let through, 0 when it completed.
long Run(const std::function<void()>& body) noexcept {
    try {
        body();
        return 0;
    } catch (const std::exception& e) {
        return platform::ErrorNumberOf(e);
    } catch (...) {
        return platform::errnum::InternalError;
    }
}

}  // namespace

bool WithHandler(const QString& location, const std::function<void()>& body) {
    const long number = Run(body);
    ReportError(number, location);
    return number == 0;
}

bool WithShortHandler(const QString& title, const std::function<void()>& body) {
    const long number = Run(body);
    ShowShortFailure(number, title);
    return number == 0;
}

void IgnoringFailures(const std::function<void()>& body) {
    Run(body);
}
