#include "app/reporterror.h"

#include <QLocale>

#include "app/titles.h"
#include "platform/clock.h"
#include "platform/eventlog.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"

namespace ui = platform::ui;

namespace {

// The program's folder of the event log, given before main so that even the
// first report lands in it.
[[maybe_unused]] const bool kLogFolderGiven = [] {
    platform::SetEventLogFolder(QStringLiteral("lorivex"));
    return true;
}();

const QString kUnrecoverable = QStringLiteral("対処不能なエラーが発生しました。");
const QString kCrLf = QStringLiteral("\r\n");

// Each step of a report is skipped when it fails; the report never fails
// towards its caller.
template <class F>
void Step(F&& f) noexcept {
    try {
        f();
    } catch (...) {
    }
}

AfterReportHook s_afterReport = nullptr;

void AfterReport(long number) {
    if (s_afterReport) Step([&] { s_afterReport(number); });
}

}  // namespace

void SetAfterReport(AfterReportHook hook) {
    s_afterReport = hook;
}

QString ReportErrorText(long number, const QString& location) {
    return kUnrecoverable + kCrLf + QStringLiteral("LOCATION : ") + location + kCrLf +
           QStringLiteral("EXPLANATION : ") + platform::ErrorDescription(number);
}

// Date and time in the short forms of the program's locale (Japanese, whatever
// the desktop's): "2001/02/09" and "7:05".
QString ReportErrorLogLine(long number, const QString& location) {
    const QDateTime now = platform::Now();
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           japanese.toString(now.time(), QLocale::ShortFormat) + QStringLiteral(", LOCATION : ") +
           location + QStringLiteral(", ErrorNumber : ") + QString::number(number) +
           QStringLiteral(", DESCRIPTION : ") + platform::ErrorDescription(number);
}

void ReportError(long number, const QString& location) {
    if (number == 0) return;
    Step([&] { ui::MsgBox(ReportErrorText(number, location), ui::mb::OKOnly, title::Failure); });
    Step([&] { platform::WriteEventLog(ReportErrorLogLine(number, location)); });
    AfterReport(number);
}

void ShowShortFailure(long number, const QString& title) {
    if (number == 0) return;
    Step([&] {
        ui::MsgBox(
            kUnrecoverable + kCrLf + QStringLiteral("説明：") + platform::ErrorDescription(number),
            ui::mb::OKOnly, title);
    });
    AfterReport(number);
}
