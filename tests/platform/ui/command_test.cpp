// One command at a time: a handler that comes in while a command waits (a
// pump, a modal window) runs once the command has ended, unless it belongs
// to the window the command waits on.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include "platform/ui/command.h"
#include "platform/ui/keys.h"
#include "platform/ui/pump.h"
#include "uitest.h"

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

class CommandTest : public uitest::UiTest {
protected:
    CommandTest() { SetPaintInterval(0ms); }
    ~CommandTest() override { SetPaintInterval(m_interval); }
    // Runs what the event loop has waiting, deferred commands among it.
    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    Responder responder;

private:
    std::chrono::milliseconds m_interval = PaintInterval();
};

// A window that logs its keys (key preview) and its unload.
class Logged : public Form {
public:
    Logged(const QString& name, QStringList& log) : Form(name), m_log(log) { SetKeyPreview(true); }

protected:
    bool Form_KeyDown(int keyCode, int) override {
        m_log << className() + QStringLiteral(" key %1").arg(keyCode);
        return true;
    }
    void Form_Unload(int&) override { m_log << className() + QStringLiteral(" unload"); }

private:
    QStringList& m_log;
};

TEST_F(CommandTest, AHandlerThatComesInDuringAPumpRunsAfterTheCommandInOrder) {
    QStringList log;
    auto* main = Forms::Load<Logged>(QStringLiteral("frmMain"), log);
    auto* gone = Forms::Load<Logged>(QStringLiteral("frmGone"), log);
    auto handler = [&](const QObject* owner, const QString& what) {
        return RunCommand(owner, [&log, what] {
            log << what + (CommandRunning() ? QStringLiteral(" (a command)") : QString());
        });
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        EXPECT_FALSE(handler(main, QStringLiteral("first")));
        EXPECT_FALSE(handler(gone, QStringLiteral("of a window that goes")));
        EXPECT_FALSE(handler(main, QStringLiteral("second")));
        gone->UnloadWithoutHandler();
        delete gone;
    });
    timer.start(0);
    RunCommand(main, [&] {
        log << QStringLiteral("command");
        // A handler the command calls itself is one of its steps.
        EXPECT_TRUE(handler(main, QStringLiteral("step")));
        LetWindowsPaint();
        log << QStringLiteral("command ends");
    });
    EXPECT_EQ(log, (QStringList{QStringLiteral("command"), QStringLiteral("step (a command)"),
                                QStringLiteral("command ends")}));
    Settle();
    EXPECT_EQ(log.mid(3), (QStringList{QStringLiteral("first (a command)"),
                                       QStringLiteral("second (a command)")}));
    EXPECT_FALSE(CommandRunning());
}

// While a modal window is answered, its own handlers run; another window's
// handler, key and close wait for the end of the command that showed it.
TEST_F(CommandTest, DuringAModalWindowOnlyItsHandlersRun) {
    QStringList log;
    auto* main = Forms::Load<Logged>(QStringLiteral("frmMain"), log);
    auto* other = Forms::Load<Logged>(QStringLiteral("frmOther"), log);
    responder.onModal(QStringLiteral("frmModal"), [&](Form* modal) {
        RunCommand(main, [&] { log << QStringLiteral("main's menu"); });
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QCoreApplication::sendEvent(other, &key);
        other->close();
        RunCommand(modal, [&] { log << QStringLiteral("the modal window's button"); });
        modal->Unload();
    });
    RunCommand(main, [&] {
        Forms::Load<Logged>(QStringLiteral("frmModal"), log)->ShowModal();
        log << QStringLiteral("shown");
    });
    EXPECT_EQ(log, (QStringList{QStringLiteral("the modal window's button"),
                                QStringLiteral("frmModal unload"), QStringLiteral("shown")}));
    EXPECT_TRUE(other->isLoaded());
    Settle();
    EXPECT_EQ(log.mid(3), (QStringList{QStringLiteral("main's menu"),
                                       QStringLiteral("frmOther key %1").arg(key::F2),
                                       QStringLiteral("frmOther unload")}));
    EXPECT_FALSE(other->isLoaded());
}

// The window a command waits on answers: its handlers are steps of the
// command, and no other window's.
TEST_F(CommandTest, TheWindowACommandWaitsOnAnswers) {
    QStringList log;
    auto* main = Forms::Load<Logged>(QStringLiteral("frmMain"), log);
    auto* search = Forms::Load<Logged>(QStringLiteral("frmSearch"), log);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        EXPECT_EQ(AnsweringWindow(), search);
        EXPECT_TRUE(RunCommand(search, [&] {
            log << QStringLiteral("stop");
            // A pump of the step lets no window answer.
            EXPECT_EQ(AnsweringWindow(), nullptr);
        }));
        EXPECT_FALSE(RunCommand(main, [&] { log << QStringLiteral("main"); }));
    });
    timer.start(0);
    RunCommand(main, [&] {
        const CommandWait wait(search);
        LetWindowsPaint();
    });
    EXPECT_EQ(log, QStringList{QStringLiteral("stop")});
    Settle();
    EXPECT_EQ(log, (QStringList{QStringLiteral("stop"), QStringLiteral("main")}));
}

}  // namespace
