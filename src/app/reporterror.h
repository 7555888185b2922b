#pragma once
// The one failure report of the program, and the shorter message some window
// commands show instead.

#include <QString>

// Tells the user where a failure happened and what it was, in a message box
// titled "LORIVEX 障害対策部", and writes one event-log line. Nothing for
// number 0. Never fails towards its caller.
void ReportError(long number, const QString& location);

// "対処不能なエラーが発生しました。" CR LF "説明：" and the description, OK only,
// no event-log line. An empty title shows the application title.
void ShowShortFailure(long number, const QString& title);

// What runs after each report of a failure (with its number), once the
// message has been answered; nullptr for nothing. The safety net offers
// there its way back from a file found damaged during a command.
using AfterReportHook = void (*)(long number);
void SetAfterReport(AfterReportHook hook);

// The texts, for the report and for tests.
QString ReportErrorText(long number, const QString& location);
QString ReportErrorLogLine(long number, const QString& location);
