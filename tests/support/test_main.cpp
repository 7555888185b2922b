// The main of every test executable: a QApplication on the offscreen
// platform, the event log in a temporary folder of each test, no window
// left from one test to the next, timers that only tick when a test says so,
// and any unscripted message box, or any box shown while a transaction is
// open, turned into a test failure. Files are read by the reading process
// this build made.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/db/transaction.h"
#include "platform/extract/extract.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "platform/ui/timer.h"
#include "support/fixtures.h"

namespace {

// A window unloaded during a test is only deleted later, by some event loop;
// left pending it would go inside a later test's dialog, taking that dialog
// with it when it was the dialog's parent. So no window outlives its test.
class NoWindowOutlivesItsTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        platform::ui::Forms::DestroyAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    QApplication app(argc, argv);
    // As the program names itself: a box without a title of its own shows it.
    QApplication::setApplicationName(QStringLiteral("LORIVEX"));
    platform::ui::Timer::SetManual(true);
    platform::ui::Responder::setFailureHook(
        [](const QString& problem) { ADD_FAILURE() << problem.toStdString(); });
    // A box left open must never hold the file's write lock.
    platform::ui::Responder::setBoxCheck([] {
        return platform::db::Transaction::OpenCount() > 0
                   ? QStringLiteral("a box shown while a transaction is open")
                   : QString();
    });
    platform::extract::SetHelperProgram(QStringLiteral(LORIVEX_EXTRACT_HELPER));
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::GiveEveryTestItsOwnStateHome();
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoWindowOutlivesItsTest);
    return RUN_ALL_TESTS();
}
