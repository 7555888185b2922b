/*
 * Checks how a failure becomes a report: ReportError, WithHandler, WithShortHandler and Guard turn
 * an error number or a thrown value into a message box and, except in the short form, an event-log
 * line. The fixture holds the clock still, so a log line can be compared whole. Each test queues
 * one answer per expected box before it causes the failure, then reads the recorded boxes and the
 * log. No transaction is open here, so every handler reports by itself instead of passing the
 * failure on.
 */
#include <gtest/gtest.h>

#include "app/handler.h"
#include "app/reporterror.h"
#include "platform/clock.h"
#include "platform/db/dberrors.h"
#include "platform/eventlog.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/responder.h"
#include "support/fixtures.h"

namespace ui = platform::ui;
using platform::Failure;
using testsupport::EventLogLines;

namespace {

class ReportErrorTest : public ::testing::Test {
protected:
    // The log gives this time as "2001/02/09, 7:05": no leading zero on the hour, and the 3
    // seconds dropped.
    void SetUp() override { platform::SetClock(QDateTime(QDate(2001, 2, 9), QTime(7, 5, 3))); }
    // Takes the fixed time back, so that it does not reach later tests in the same process.
    void TearDown() override { platform::SetClock({}); }
    ui::Responder responder;
};

// Zero means that nothing failed. No answer is queued, because no box may come.
TEST_F(ReportErrorTest, NumberZeroShowsAndWritesNothing) {
    ReportError(0, QStringLiteral("Main"));
    EXPECT_TRUE(responder.records().empty());
    EXPECT_TRUE(EventLogLines().isEmpty());
}

// 3021 has no description of its own, so box and log carry the general text; the number itself
// appears only in the log line.
TEST_F(ReportErrorTest, DatabaseFailureShowsGenericTextAndWritesOneLine) {
    responder.answerMsgBox(ui::mb::OK);
    ReportError(3021, QStringLiteral("GetDataName"));

    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text,
        QStringLiteral("対処不能なエラーが発生しました。\r\nLOCATION : GetDataName\r\n"
                       "EXPLANATION : アプリケーション定義またはオブジェクト定義のエラーです。"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX 障害対策部"));
    EXPECT_EQ(boxes[0].buttons, ui::mb::OKOnly);
    EXPECT_EQ(boxes[0].icon, 0);
    EXPECT_EQ(EventLogLines(),
              QStringList{QStringLiteral(
                  "2001/02/09, 7:05, LOCATION : GetDataName, ErrorNumber : 3021, DESCRIPTION : "
                  "アプリケーション定義またはオブジェクト定義のエラーです。")});
    // Only the end of the path is compared, since the directory before it depends on the
    // environment.
    EXPECT_TRUE(platform::EventLogPath().endsWith(QStringLiteral("/lorivex/event.log")))
        << platform::EventLogPath().toStdString();
}

TEST_F(ReportErrorTest, KnownNumberUsesItsStandardDescription) {
    responder.answerMsgBox(ui::mb::OK);
    ReportError(platform::errnum::Overflow, QStringLiteral("Main"));
    ASSERT_EQ(responder.msgBoxes().size(), 1u);
    EXPECT_TRUE(responder.msgBoxes()[0].text.endsWith(
        QStringLiteral("EXPLANATION : オーバーフローしました。")));
}

// The first handler returns after its report, so the second procedure still runs and needs an
// answer of its own. The log keeps the order of the failures.
TEST_F(ReportErrorTest, TwoFailuresInTwoProceduresGiveTwoReports) {
    responder.answerMsgBox(ui::mb::OK);
    responder.answerMsgBox(ui::mb::OK);
    WithHandler(QStringLiteral("ExistCheck"), [] { throw Failure(3021); });
    WithHandler(QStringLiteral("GetDivName"),
                [] { throw Failure(platform::errnum::TypeMismatch); });

    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("LOCATION : ExistCheck\r\n")));
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("LOCATION : GetDivName\r\n")));
    const QStringList lines = EventLogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("LOCATION : ExistCheck, ErrorNumber : 3021")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("LOCATION : GetDivName, ErrorNumber : 13")));
}

TEST_F(ReportErrorTest, HandlerSkipsTheRestAndKeepsTheResultSetBeforeTheFailure) {
    responder.answerMsgBox(ui::mb::OK);
    QString digits;
    bool reachedEnd = false;
    // The body works on the test's own variables by reference, so the "01" added before the throw
    // outlives the failure. The false result is how a caller learns that the body broke off.
    const bool completed = WithHandler(QStringLiteral("GetYYMMDD"), [&] {
        digits += QStringLiteral("01");
        throw Failure(platform::errnum::InvalidCall);
        reachedEnd = true;
    });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(reachedEnd);
    EXPECT_EQ(digits, QStringLiteral("01"));
    EXPECT_EQ(responder.msgBoxes().size(), 1u);
}

// The second body throws a plain int, which a catch of std::exception alone would let through.
// Both kinds are logged under number 51.
TEST_F(ReportErrorTest, AnythingThatIsNotAFailureIsReportedToo) {
    responder.answerMsgBox(ui::mb::OK);
    responder.answerMsgBox(ui::mb::OK);
    WithHandler(QStringLiteral("ShowData"), [] { throw std::runtime_error("boom"); });
    WithHandler(QStringLiteral("ShowData"), [] { throw 42; });
    const QStringList lines = EventLogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ErrorNumber : 51")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("ErrorNumber : 51")));
}

TEST_F(ReportErrorTest, CompletedBodyReportsNothing) {
    EXPECT_TRUE(WithHandler(QStringLiteral("Main"), [] {}));
    EXPECT_TRUE(responder.records().empty());
}

TEST_F(ReportErrorTest, GuardedEventHandlerReportsUnderItsNameAndReturns) {
    responder.answerMsgBox(ui::mb::OK);
    int seen = 0;
    // Guard gives back a callable with the handler's own parameters; 45 + 1 = 46 in seen shows
    // that both arrived. The exception must end inside it, or the call below would throw out of
    // the test.
    auto handler = Guard(nullptr, QStringLiteral("lsvData_KeyDown"), [&](int keyCode, int shift) {
        seen = keyCode + shift;
        throw Failure(3021);
    });
    handler(45, 1);
    EXPECT_EQ(seen, 46);
    ASSERT_EQ(responder.msgBoxes().size(), 1u);
    EXPECT_TRUE(
        responder.msgBoxes()[0].text.contains(QStringLiteral("LOCATION : lsvData_KeyDown\r\n")));
}

TEST_F(ReportErrorTest, ShortFailureMessageHasNoLogLine) {
    responder.answerMsgBox(ui::mb::OK);
    responder.answerMsgBox(ui::mb::OK);
    // The first argument is the title of the box here, not a procedure name, so the text has no
    // LOCATION line.
    WithShortHandler(QStringLiteral("LORIVEX システム運用部"), [] { throw Failure(3021); });
    WithShortHandler(QString(), [] { throw Failure(platform::errnum::Overflow); });
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("対処不能なエラーが発生しました。\r\n説明：アプリケーシ"
                                            "ョン定義またはオブジェクト定義のエラーです。"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX システム運用部"));
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("対処不能なエラーが発生しました。\r\n説明：オーバーフローしました。"));
    EXPECT_EQ(boxes[1].title, QStringLiteral("LORIVEX"));
    EXPECT_TRUE(EventLogLines().isEmpty());
}

}  // namespace
