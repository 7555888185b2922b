// The twips follow the application font: a twip is 1/180 of its em, so the
// design's 9 pt font gives the classic 15 twips a pixel at 96 dpi, and a
// larger desktop font makes every window larger in the same proportions.
// And a shown window is brought onto its screen.

#include "platform/ui/twips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include "platform/ui/forms.h"
#include "uitest.h"

namespace ui = platform::ui;

namespace {

// The desktop's font for one test.
class DesktopFont {
public:
    explicit DesktopFont(double points, int pixels = 0) : m_saved(QApplication::font()) {
        QFont font = m_saved;
        if (pixels > 0)
            font.setPixelSize(pixels);
        else
            font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

double Dpi() {
    return QGuiApplication::primaryScreen()->logicalDotsPerInchY();
}

TEST(TwipsTest, TheScaleIsTheApplicationFontsEmOver180Twips) {
    const struct {
        double points;
        int pixels;  // a font given in pixels, or 0
        double emPixels;
    } cases[] = {
        {9, 0, 9 * Dpi() / 72},
        {10, 0, 10 * Dpi() / 72},
        {12, 0, 12 * Dpi() / 72},
        {14, 0, 14 * Dpi() / 72},
        {0, 24, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " pt, " << c.pixels << " px");
        const DesktopFont font(c.points, c.pixels);
        EXPECT_DOUBLE_EQ(ui::PixelsPerTwip(), c.emPixels / 180);
        // One em of the design is one em of the font in use, both ways.
        EXPECT_EQ(ui::TwipsToPixelsX(180), qRound(c.emPixels));
        EXPECT_EQ(ui::TwipsToPixelsY(1800), qRound(10 * c.emPixels));
        EXPECT_NEAR(ui::PixelsToTwipsX(ui::TwipsToPixelsX(12000)), 12000, 180 / c.emPixels);
        EXPECT_NEAR(ui::PixelsToTwipsY(ui::TwipsToPixelsY(9000)), 9000, 180 / c.emPixels);
        // Faces the design gives in points keep their proportion to the font.
        EXPECT_NEAR(ui::ScaledPoints(9) * Dpi() / 72, c.emPixels, 1e-9);
        EXPECT_NEAR(ui::ScaledPoints(11.25) / ui::ScaledPoints(9), 1.25, 1e-9);
    }
}

TEST(TwipsTest, TheDesignFontGivesFifteenTwipsAPixelAt96Dpi) {
    const DesktopFont font(9);
    EXPECT_EQ(ui::TwipsToPixelsX(1440), qRound(Dpi()));
    EXPECT_EQ(ui::TwipsToPixelsY(1440), qRound(Dpi()));
}

TEST(TwipsTest, AWindowKeepsItsProportionsAtEveryFontSize) {
    for (double points : {9.0, 10.0, 12.0, 14.0}) {
        SCOPED_TRACE(points);
        const DesktopFont font(points);
        QWidget window;
        ui::ResizeWindowTwips(&window, 12000, 9000);
        EXPECT_NEAR(double(window.width()) / window.height(), 12000.0 / 9000.0, 0.01);
        EXPECT_EQ(window.width(), qRound(12000 * points * Dpi() / 72 / 180));
    }
}

class OnScreenTest : public uitest::UiTest {};

// Placed partly off its screen, larger than it, or fixed at a size larger
// than it: the window ends up on the screen, made smaller down to its least
// size, its top-left corner on the screen whatever it cannot fit.
TEST_F(OnScreenTest, AShownWindowIsBroughtOntoItsScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        QRect asked;
        QSize least;  // empty: any size
        bool fixed;
        QRect expected;
    } cases[] = {
        {"wholly on it",
         {screen.topLeft() + QPoint(10, 20), QSize(300, 200)},
         {},
         false,
         {screen.topLeft() + QPoint(10, 20), QSize(300, 200)}},
        {"below and right of it",
         {screen.bottomRight() - QPoint(100, 50), QSize(300, 200)},
         {},
         false,
         {screen.bottomRight() - QPoint(299, 199), QSize(300, 200)}},
        {"above and left of it",
         {screen.topLeft() - QPoint(40, 30), QSize(300, 200)},
         {},
         false,
         {screen.topLeft(), QSize(300, 200)}},
        {"higher than it",
         {screen.topLeft() + QPoint(10, 20), QSize(300, screen.height() + 100)},
         {},
         false,
         {screen.topLeft() + QPoint(10, 0), QSize(300, screen.height())}},
        {"larger than it, down to its least size",
         {screen.topLeft(), screen.size() + QSize(200, 200)},
         screen.size() + QSize(50, -10),
         false,
         {screen.topLeft(), QSize(screen.width() + 50, screen.height())}},
        {"fixed and larger",
         {screen.topLeft() + QPoint(30, 30), screen.size() + QSize(10, 10)},
         screen.size() + QSize(10, 10),
         true,
         {screen.topLeft(), screen.size() + QSize(10, 10)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.show();
        QCoreApplication::processEvents();
        // The cases give the outer rectangles, frame included.
        const QSize frame = window.frameGeometry().size() - window.geometry().size();
        if (c.fixed)
            window.setFixedSize(c.asked.size() - frame);
        else if (!c.least.isEmpty())
            window.setMinimumSize(c.least - frame);
        window.resize(c.asked.size() - frame);
        window.move(c.asked.topLeft());
        ui::FitOnScreen(&window);
        EXPECT_EQ(window.frameGeometry(), c.expected);
    }
}

}  // namespace
