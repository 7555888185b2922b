// The failure convention inside a command's transaction: a procedure with a
// handler passes the failure on, the command rolls back, and the one report
// names the procedure where it happened; the engine's own words go to the
// lorivex.failure log, never to the box.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/handler.h"
#include "app/reporterror.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/responder.h"

namespace ui = platform::ui;
using platform::Failure;

namespace {

QStringList gLogged;

void Capture(QtMsgType, const QMessageLogContext& context, const QString& message) {
    gLogged << QString::fromUtf8(context.category) + u'|' + message;
}

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLogged.clear();
        m_previous = qInstallMessageHandler(&Capture);
        m_db = platform::db::Database::Create(m_dir.filePath(QStringLiteral("kb.mdb")), {});
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }
    QTemporaryDir m_dir;
    QtMessageHandler m_previous = nullptr;
    std::shared_ptr<platform::db::Database> m_db;
    ui::Responder responder;
};

// Whatever the inner procedure's handler: with a full report, the short
// message, or none at all.
TEST_F(HandlerTest, InsideATransactionTheFailureIsReportedOnceAfterTheRollback) {
    using Body = std::function<void()>;
    const struct {
        const char* inner;
        std::function<void(const Body&)> run;
        QString reportedAt;
    } cases[] = {
        {"WithHandler", [](const Body& b) { WithHandler(QStringLiteral("Inner"), b); },
         QStringLiteral("Inner")},
        {"WithShortHandler", [](const Body& b) { WithShortHandler(QStringLiteral("T"), b); },
         QStringLiteral("Command")},
        {"IgnoringFailures", [](const Body& b) { IgnoringFailures(b); }, QStringLiteral("Command")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        gLogged.clear();
        // (A box shown while the transaction is open would fail the test: the
        // responder's check.)
        const auto before = responder.msgBoxes().size();
        bool continued = false;
        responder.answerMsgBox(ui::mb::OK);
        const bool ok = WithHandler(QStringLiteral("Command"), [&] {
            platform::db::Transaction transaction(*m_db);
            c.run([] { throw Failure(3026, QStringLiteral("database or disk is full")); });
            continued = true;
            transaction.Commit();
        });
        EXPECT_FALSE(ok);
        EXPECT_FALSE(continued);
        EXPECT_EQ(platform::db::Transaction::OpenCount(), 0);
        const auto boxes = responder.msgBoxes();
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.back().text, ReportErrorText(3026, c.reportedAt));
        EXPECT_EQ(gLogged.filter(QStringLiteral("lorivex.failure|")),
                  QStringList{QStringLiteral("lorivex.failure|") + c.reportedAt +
                              QStringLiteral(" error 3026: database or disk is full")});
    }
}

TEST_F(HandlerTest, OutsideATransactionEachProcedureReportsAndItsCallerGoesOn) {
    bool continued = false;
    responder.answerMsgBox(ui::mb::OK);
    EXPECT_TRUE(WithHandler(QStringLiteral("Command"), [&] {
        WithHandler(QStringLiteral("Inner"), [] { throw Failure(3021); });
        continued = true;
    }));
    EXPECT_TRUE(continued);
    ASSERT_EQ(responder.msgBoxes().size(), 1u);
    EXPECT_EQ(responder.msgBoxes()[0].text, ReportErrorText(3021, QStringLiteral("Inner")));
    // No words of the engine: nothing for the log.
    EXPECT_TRUE(gLogged.filter(QStringLiteral("lorivex.failure|")).isEmpty());
}

}  // namespace
