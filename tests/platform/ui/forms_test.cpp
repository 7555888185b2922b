// The window registry: loading, unloading with its cancellable handler, the
// close box, modal showing under the responder and for real, the program's
// End, and key preview.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/timer.h"
#include "uitest.h"

using namespace platform::ui;
using uitest::CapturedProblems;

namespace {

// What the handlers of a window saw.
struct Journal {
    QStringList events;
};

class frmFirst : public Form {
    Q_OBJECT
public:
    explicit frmFirst(Journal* journal = nullptr, const QString& name = QStringLiteral("frmFirst"))
        : Form(name), journal(journal) {}
    Journal* journal;
    int cancelUnload = 0;
    std::function<bool(int, int)> keyDown;

protected:
    void Form_Load() override { log(QStringLiteral("load ") + className()); }
    void Form_Unload(int& cancel) override {
        log(QStringLiteral("unload ") + className());
        cancel = cancelUnload;
    }
    bool Form_KeyDown(int keyCode, int shift) override {
        log(QStringLiteral("key %1 %2").arg(keyCode).arg(shift));
        return keyDown && keyDown(keyCode, shift);
    }
    void log(const QString& e) {
        if (journal) journal->events << e;
    }
};

class frmSecond : public frmFirst {
    Q_OBJECT
public:
    explicit frmSecond(Journal* journal = nullptr)
        : frmFirst(journal, QStringLiteral("frmSecond")) {
        timer = new Timer(this);
        timer->SetInterval(100);
        connect(timer, &Timer::Timeout, this, [this] { Unload(); });
    }
    Timer* timer;
};

QStringList ClassNames(const std::vector<Form*>& forms) {
    QStringList names;
    for (const Form* f : forms) names << f->className();
    return names;
}

using FormsTest = uitest::UiTest;

}  // namespace

TEST_F(FormsTest, LoadRegistersInLoadOrderAndRunsFormLoadOnce) {
    Journal j;
    auto* first = Forms::Load<frmFirst>(&j);
    auto* second = Forms::Load<frmSecond>(&j);
    EXPECT_EQ(first->objectName(), QStringLiteral("frmFirst"));
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(ClassNames(Forms::All()), (QStringList{"frmFirst", "frmSecond"}));
    EXPECT_EQ(Forms::Find(QStringLiteral("frmSecond")), second);
    EXPECT_EQ(Forms::Find(QStringLiteral("frmNone")), nullptr);
    EXPECT_EQ(Forms::Instance<frmSecond>(), second);
    EXPECT_EQ(Forms::Count(), 2);
    EXPECT_EQ(j.events, (QStringList{"load frmFirst", "load frmSecond"}));

    // Instance loads a window of a class that is not loaded yet.
    EXPECT_TRUE(first->Unload());
    auto* again = Forms::Instance<frmFirst>();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(ClassNames(Forms::All()), (QStringList{"frmSecond", "frmFirst"}));
}

TEST_F(FormsTest, UnloadCancelledKeepsTheWindowOtherwiseItGoes) {
    Journal j;
    auto* form = Forms::Load<frmFirst>(&j);
    form->Show();
    int unloadedSignals = 0;
    QObject::connect(form, &Form::unloaded, [&] { ++unloadedSignals; });

    form->cancelUnload = 1;
    EXPECT_FALSE(form->Unload());
    EXPECT_TRUE(form->isLoaded());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Forms::Count(), 1);

    form->cancelUnload = 0;
    QPointer<Form> guard(form);
    EXPECT_TRUE(form->Unload());
    EXPECT_FALSE(form->isLoaded());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Forms::Count(), 0);
    EXPECT_EQ(unloadedSignals, 1);
    EXPECT_EQ(j.events, (QStringList{"load frmFirst", "unload frmFirst", "unload frmFirst"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FormsTest, TheCloseBoxGoesThroughUnload) {
    Journal j;
    auto* form = Forms::Load<frmFirst>(&j);
    form->Show();
    form->cancelUnload = 1;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isLoaded());
    form->cancelUnload = 0;
    form->close();
    EXPECT_FALSE(form->isLoaded());
    EXPECT_EQ(j.events.count(QStringLiteral("unload frmFirst")), 2);
}

TEST_F(FormsTest, AModalWindowRunsItsScriptedActionWhileTheCallerWaits) {
    Journal j;
    Responder r;
    r.onModal(QStringLiteral("frmSecond"), [&](Form* f) {
        j.events << (f->isVisible() ? "shown" : "hidden");
        static_cast<frmSecond*>(f)->timer->Tick();  // the window unloads itself on its timer
    });
    auto* form = Forms::Load<frmSecond>(&j);
    form->SetCaption(QStringLiteral("確認"));
    form->timer->SetEnabled(true);
    form->ShowModal();
    EXPECT_EQ(j.events, (QStringList{"load frmSecond", "shown", "unload frmSecond"}));
    EXPECT_EQ(Forms::Count(), 0);
    ASSERT_EQ(r.records().size(), 1u);
    EXPECT_EQ(r.records()[0].kind, BoxRecord::Kind::ModalForm);
    EXPECT_EQ(r.records()[0].text, QStringLiteral("frmSecond"));
    EXPECT_EQ(r.records()[0].title, QStringLiteral("確認"));

    // The action stays for the next modal show of that class.
    auto* next = Forms::Load<frmSecond>(&j);
    next->timer->SetEnabled(true);
    next->ShowModal();
    EXPECT_EQ(Forms::Count(), 0);
}

TEST_F(FormsTest, AModalWindowLeftOpenOrNotScriptedIsReportedAndUnloadedWithoutItsHandler) {
    const CapturedProblems problems;
    Journal j;
    Responder r;
    r.onModal(QStringLiteral("frmFirst"), [](Form*) {});
    Forms::Load<frmFirst>(&j)->ShowModal();
    Forms::Load<frmSecond>(&j)->ShowModal();
    EXPECT_EQ(problems.problems(), (QStringList{"modal window left open: frmFirst",
                                                "unscripted modal window: frmSecond"}));
    EXPECT_EQ(Forms::Count(), 0);
    EXPECT_EQ(j.events, (QStringList{"load frmFirst", "load frmSecond"}));
}

TEST_F(FormsTest, WithoutAResponderShowModalWaitsUntilTheWindowIsUnloaded) {
    Journal j;
    auto* form = Forms::Load<frmFirst>(&j);
    QTimer::singleShot(0, form, [&j, form] {
        j.events << (form->isModal() && form->isVisible() ? "modal" : "not modal");
        form->Unload();
    });
    form->ShowModal();
    j.events << "returned";
    EXPECT_EQ(j.events, (QStringList{"load frmFirst", "modal", "unload frmFirst", "returned"}));
}

// A window already shown modeless becomes modal when shown modally, and the
// caller waits through a cancelled unload until the window really goes.
TEST_F(FormsTest, AWindowShownBeforeBecomesModalAndTheCallerWaitsThroughACancelledUnload) {
    Journal j;
    auto* other = Forms::Load<frmSecond>(&j);
    other->Show();
    auto* form = Forms::Load<frmFirst>(&j);
    form->Show();
    form->cancelUnload = 1;
    QTimer::singleShot(0, form, [&j, form] {
        j.events << (QApplication::activeModalWidget() == form ? "modal" : "not modal");
        form->Unload();  // cancelled: the caller goes on waiting
        QTimer::singleShot(0, form, [&j, form] {
            j.events << (form->isLoaded() ? "still waiting" : "gone");
            form->cancelUnload = 0;
            form->Unload();
        });
    });
    form->ShowModal();
    j.events << "returned";
    EXPECT_EQ(j.events, (QStringList{"load frmSecond", "load frmFirst", "modal", "unload frmFirst",
                                     "still waiting", "unload frmFirst", "returned"}));
    EXPECT_EQ(ClassNames(Forms::All()), QStringList{"frmSecond"});
}

TEST_F(FormsTest, EndProgramDestroysEveryWindowWithoutAskingAndEndsModalWaits) {
    Journal j;
    bool ended = false;
    Forms::SetEndHook([&] { ended = true; });
    auto* mainWindow = Forms::Load<frmFirst>(&j);
    mainWindow->cancelUnload = 1;  // would refuse to go if it were asked
    mainWindow->Show();
    auto* dialog = Forms::Load<frmSecond>(&j);
    QPointer<Form> guard(mainWindow);
    QTimer::singleShot(0, dialog, [] { Forms::EndProgram(); });
    dialog->ShowModal();  // real modal wait, ended by EndProgram

    EXPECT_TRUE(ended);
    EXPECT_TRUE(Forms::Ending());
    EXPECT_EQ(Forms::Count(), 0);
    EXPECT_EQ(j.events, (QStringList{"load frmFirst", "load frmSecond"}));
    // The code after the modal wait goes on, but nothing asks the user now.
    Responder r;
    EXPECT_EQ(MsgBox(QStringLiteral("まだ？"), mb::YesNo), mb::No);
    EXPECT_TRUE(r.records().empty());
    if (guard) guard->close();
    EXPECT_EQ(j.events.size(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(FormsTest, KeyPreviewSeesEachKeyOnceBeforeTheControlAndMayConsumeIt) {
    Journal j;
    auto* form = Forms::Load<frmFirst>(&j);
    auto* layout = new QVBoxLayout(form);
    auto* edit = new QLineEdit(form);
    layout->addWidget(edit);
    form->SetKeyPreview(true);
    form->keyDown = [](int keyCode, int) { return keyCode == key::Delete; };
    form->Show();
    j.events.clear();

    edit->setText(QStringLiteral("abc"));
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);  // consumed: the edit never sees it
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    QTest::keyClick(edit, Qt::Key_X, Qt::ShiftModifier);  // passed on to the edit
    EXPECT_EQ(edit->text().toLower(), QStringLiteral("xabc"));
    // F2 is ignored by the edit and travels up to the window: still one preview.
    QTest::keyClick(edit, Qt::Key_F2, Qt::ControlModifier);
    // The modifier keys are pressed first, and seen as keys of their own.
    EXPECT_EQ(j.events, (QStringList{"key 46 0", "key 16 1", "key 88 1", "key 17 2", "key 113 2"}));

    form->SetKeyPreview(false);
    QTest::keyClick(edit, Qt::Key_Y);
    EXPECT_EQ(j.events.size(), 5);
}

// A window unloaded in one test is gone before the next begins: whichever of
// these runs second finds no window left by the first.
class WindowLifetimeTest : public ::testing::TestWithParam<int> {};

TEST_P(WindowLifetimeTest, StartsWithNoWindowLeft) {
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<Form*>(w), nullptr) << w->objectName().toStdString();
    auto* form = Forms::Load<frmFirst>();
    form->Show();
    EXPECT_TRUE(form->Unload());  // deleted later, by an event loop
}

INSTANTIATE_TEST_SUITE_P(TwoTests, WindowLifetimeTest, ::testing::Values(1, 2));

#include "forms_test.moc"
