// The layouts of the main window, the record windows and the safety net's
// windows on a real display,
// where a window manager frames, resizes and maximizes them: each control
// stays wholly inside the area between the menu bar and the status bar.
// The window manager answers in its own time, so every step waits for the
// state it asked for.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include "mainwin/frmMainMenu.h"
#include "platform/ui/forms.h"
#include "platform/ui/twips.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "safety/frmBackupList.h"
#include "safety/frmCheck.h"
#include "safety/frmTrash.h"
#include "support/layoutcheck.h"
#include "support/program.h"

namespace ui = platform::ui;

namespace {

constexpr int kWaitMs = 20000;

#define WAIT_FOR(condition) \
    ASSERT_TRUE(QTest::qWaitFor([&] { return condition; }, kWaitMs)) << #condition << Where(window)

QSize Pixels(double widthTwips, double heightTwips) {
    return {ui::TwipsToPixelsX(widthTwips), ui::TwipsToPixelsY(heightTwips)};
}

// The size the X server holds for the window: the one the window manager
// has granted. Qt's own geometry may show a size it has only asked for.
QSize GrantedSize(const QWidget* window) {
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-id"), QString::number(window->winId())});
    if (!xwininfo.waitForFinished(kWaitMs)) return {};
    const QString info = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const auto value = [&info](const char* name) {
        const QRegularExpression line(
            QStringLiteral("^\\s*%1:\\s*(\\d+)$").arg(QLatin1String(name)),
            QRegularExpression::MultilineOption);
        return line.match(info).captured(1).toInt();
    };
    return {value("Width"), value("Height")};
}

// Framed by the window manager, at the size Qt shows.
bool Settled(const QWidget* window) {
    return window->frameGeometry().size() != window->geometry().size() &&
           GrantedSize(window) == window->geometry().size();
}

bool FrameIs(const QWidget* window, const QSize& size) {
    return window->frameGeometry().size() == size && Settled(window);
}

// Maximized: the window, less what the window manager draws around it,
// covers nearly all of the screen. (Qt may go on reporting the frame of the
// restored window for a while.)
bool FillsTheScreen(const QWidget* window) {
    const QRect screen = window->screen()->availableGeometry();
    const QRect at = window->geometry();
    return window->isMaximized() && screen.contains(at) && at.width() * 10 > screen.width() * 9 &&
           at.height() * 10 > screen.height() * 9 && Settled(window);
}

std::string Where(const QWidget* window) {
    return "\nframe " + testsupport::Describe(window->frameGeometry()).toStdString() + ", window " +
           testsupport::Describe(window->geometry()).toStdString() +
           (window->isMaximized() ? ", maximized" : "");
}

void ExpectInside(const QWidget* window, const char* what) {
    const QStringList outside = testsupport::ControlsOutsideTheArea(window);
    EXPECT_TRUE(outside.isEmpty()) << what << Where(window) << "\n"
                                   << outside.join(QLatin1Char('\n')).toStdString();
}

class RealWindowTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("offscreen"))
            << "run under scripts/window-check.sh, on a display with a window manager";
        ProgramTest::SetUp();
    }
};

TEST_F(RealWindowTest, MainWindowKeepsItsControlsInSight) {
    QWidget* window = form;
    form->Show();
    WAIT_FOR(Settled(window));
    // The outer size, frame included.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FrameIs(window, Pixels(12000, 9000)); }, kWaitMs))
        << Where(window);
    ExpectInside(window, "first shown");

    ui::ResizeWindowTwips(form, 15000, 11000);
    WAIT_FOR(FrameIs(window, Pixels(15000, 11000)));
    ExpectInside(window, "made larger");

    // Springs back to the least size. Whatever size the window shows while
    // the window manager answers, the status bar lies along its bottom.
    ui::ResizeWindowTwips(form, 5000, 3000);
    ExpectInside(window, "least size asked for");
    EXPECT_EQ(form->sbStatus->geometry().bottom(), form->rect().bottom());
    WAIT_FOR(FrameIs(window, Pixels(8000, 6000)));
    ExpectInside(window, "least size");

    form->showMaximized();
    WAIT_FOR(FillsTheScreen(window));
    ExpectInside(window, "maximized");

    form->showNormal();
    WAIT_FOR(!window->isMaximized() && FrameIs(window, Pixels(8000, 6000)));
    ExpectInside(window, "restored");

    // Maximized at once after too small a size: the window manager still
    // reports the small size when the maximizing has begun.
    ui::ResizeWindowTwips(form, 5000, 3000);
    form->showMaximized();
    WAIT_FOR(FillsTheScreen(window));
    ExpectInside(window, "maximized at once");
}

TEST_F(RealWindowTest, DocumentWindowKeepsItsControlsInSight) {
    auto* doc = ui::Forms::Load<frmRefDoc>();
    QWidget* window = doc;
    const QWidget* area = doc->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(area, nullptr);
    doc->Show();
    WAIT_FOR(Settled(window) && area->size() == Pixels(7020, 7650));
    ExpectInside(window, "first shown");

    ui::ResizeWindowTwips(doc, 12000, 10000);
    WAIT_FOR(FrameIs(window, Pixels(12000, 10000)));
    ExpectInside(window, "made larger");

    ui::ResizeWindowTwips(doc, 7000, 7000);
    WAIT_FOR(FrameIs(window, Pixels(7000, 7000)));
    ExpectInside(window, "least size");

    doc->showMaximized();
    WAIT_FOR(FillsTheScreen(window));
    ExpectInside(window, "maximized");

    doc->showNormal();
    WAIT_FOR(!window->isMaximized() && FrameIs(window, Pixels(7000, 7000)));
    ExpectInside(window, "restored");

    ui::ResizeWindowTwips(doc, 5000, 5000);
    doc->showMaximized();
    WAIT_FOR(FillsTheScreen(window));
    ExpectInside(window, "maximized at once");
}

TEST_F(RealWindowTest, DefinitionWindowKeepsItsControlsInSight) {
    auto* def = ui::Forms::Load<frmMainData>();
    QWidget* window = def;
    def->Show();
    WAIT_FOR(Settled(window));
    ExpectInside(window, "shown");
}

// The safety net's windows: framed, maximized and restored, each control in
// sight, on a knowledge base that is open.
TEST_F(RealWindowTest, SafetyNetWindowsKeepTheirControlsInSight) {
    OpenKnowledgeBase(path(QStringLiteral("kb.mdb")));
    const struct {
        const char* name;
        ui::Form* (*load)();
    } windows[] = {
        {"frmCheck", [] { return static_cast<ui::Form*>(ui::Forms::Load<frmCheck>()); }},
        {"frmBackupList", [] { return static_cast<ui::Form*>(ui::Forms::Load<frmBackupList>()); }},
        {"frmTrash", [] { return static_cast<ui::Form*>(ui::Forms::Load<frmTrash>()); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        ui::Form* form = w.load();
        QWidget* window = form;
        form->Show();
        WAIT_FOR(Settled(window));
        ExpectInside(window, "shown");
        form->showMaximized();
        WAIT_FOR(FillsTheScreen(window));
        ExpectInside(window, "maximized");
        form->showNormal();
        WAIT_FOR(!window->isMaximized() && Settled(window));
        ExpectInside(window, "restored");
        form->UnloadWithoutHandler();
    }
}

}  // namespace
