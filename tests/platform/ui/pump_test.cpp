// A long command on the GUI thread lets the windows run their timers and
// paint as its progress bar moves, while the user's input waits for it to end.

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <atomic>
#include <thread>

#include "platform/busy.h"
#include "platform/ui/listview.h"
#include "platform/ui/progressbar.h"
#include "platform/ui/pump.h"
#include "uitest.h"

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// Every step of the bar pumps, so that a short fill shows what a long one does.
class PumpTest : public ::testing::Test {
protected:
    PumpTest() { SetPaintInterval(0ms); }
    ~PumpTest() override { SetPaintInterval(m_interval); }

private:
    std::chrono::milliseconds m_interval = PaintInterval();
};

// What the list's viewport showed each time it painted.
struct PaintLog : QObject {
    explicit PaintLog(ListView& list) : list(list) { list.viewport()->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            const QAbstractItemModel* model = list.model();
            shown << QStringLiteral("%1: %2")
                         .arg(model->rowCount())
                         .arg(model->data(model->index(0, 0)).toString());
        }
        return false;
    }
    ListView& list;
    QStringList shown;
};

}  // namespace

TEST_F(PumpTest, ALongFillRunsTimersAndPaintsAndKeepsTheInputForAfterwards) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new ListView;
    auto* bar = new ProgressBar;
    layout->addWidget(list);
    layout->addWidget(bar);
    list->AddColumn(QStringLiteral("名称"), 2000);
    list->AddRow(QStringLiteral("前の行"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    PaintLog paints(*list);
    int keys = 0, clicks = 0;
    QObject::connect(list, &ListView::KeyDown, [&] { ++keys; });
    QObject::connect(list, &ListView::MouseDown, [&] { ++clicks; });
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });

    // The command runs from the event loop, as a menu command does: an object
    // it has deleted later stays until the command has returned.
    struct During {
        bool timerFired = false;
        int keys = -1, clicks = -1;
        bool kept = false;
    } during;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        QPointer<QObject> doomed(new QObject);
        doomed->deleteLater();
        // A key and a click come in while the command runs.
        QCoreApplication::postEvent(list,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        const QPointF inside(5, 5);
        QCoreApplication::postEvent(
            list->viewport(),
            new QMouseEvent(QEvent::MouseButtonPress, inside, list->viewport()->mapToGlobal(inside),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        {
            ListBatch batch(*list);
            bar->SetMax(3);
            for (int step = 1; step <= 3; ++step) {
                for (int i = 0; i < 100; ++i) list->AddRow(QString::number(step * 1000 + i));
                list->viewport()->update();  // as the window system asks on an expose
                bar->SetValue(step);
            }
            during = {timerFired, keys, clicks, !doomed.isNull()};
        }
        loop.quit();
    });
    loop.exec();

    EXPECT_TRUE(during.timerFired);
    EXPECT_EQ(during.keys, 0);
    EXPECT_EQ(during.clicks, 0);
    EXPECT_TRUE(during.kept);
    ASSERT_FALSE(paints.shown.isEmpty());
    // Painted mid-batch, the list is the one before the batch.
    for (const QString& shown : paints.shown) EXPECT_EQ(shown, QStringLiteral("1: 前の行"));

    QCoreApplication::processEvents();
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list->Count(), 301);
    EXPECT_EQ(list->model()->rowCount(), 301);
}

// A pump within the interval of the last run of the loop, inside another
// pump, or while a scripted modal window is answered lets nothing run.
TEST_F(PumpTest, NoPumpWithinTheIntervalOrInsideAnother) {
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++fired;
        LetWindowsPaint();  // from inside the pump: not again
    });
    timer.start(0);
    LetWindowsPaint();
    EXPECT_EQ(fired, 1);

    SetPaintInterval(10s);
    QCoreApplication::processEvents();  // counts as the windows' last chance
    const int before = fired;
    LetWindowsPaint();
    EXPECT_EQ(fired, before);
    SetPaintInterval(0ms);
    LetWindowsPaint();
    EXPECT_EQ(fired, before + 1);
}

// The interface's thread waiting for workers runs the windows' timers
// meanwhile: here a worker that waits for a timer ends.
TEST_F(PumpTest, AWaitForWorkersRunsTheTimers) {
    std::atomic<bool> fired{false};
    QTimer::singleShot(0, [&] { fired = true; });
    bool seen = false;
    platform::RunAndWait({[&] {
        for (int i = 0; i < 1000 && !fired; ++i) std::this_thread::sleep_for(10ms);
        seen = fired;
    }});
    EXPECT_TRUE(seen);
}
