// A status panel never cuts what it shows: a panel of a designed width grows
// to a longer text at the font in use and keeps its width for a shorter one;
// a fitting panel takes its text's width.

#include "platform/ui/statusbar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>

#include "platform/ui/twips.h"
#include "uitest.h"

namespace ui = platform::ui;

namespace {

class StatusBarTest : public uitest::UiTest {};

// The width a panel gives its text, as a label draws it in its frame.
int Room(const QLabel* label) {
    return label->contentsRect().width() -
           label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
}

TEST_F(StatusBarTest, PanelsGrowToTheirTextAtEveryFontSize) {
    const QFont desktop = QApplication::font();
    const QString million = QStringLiteral("表示データ数 ： 1000000");
    for (double points : {9.0, 10.0, 12.0, 14.0}) {
        SCOPED_TRACE(points);
        QFont font = desktop;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        QWidget window;
        auto* bar = new ui::StatusBar(&window);
        using Kind = ui::StatusBar::PanelKind;
        QLabel* message = bar->AddPanel(QStringLiteral("Status"), Kind::Text, 0, QString(), {});
        QLabel* count = bar->AddPanel(QStringLiteral("Count"), Kind::Text, 2000,
                                      QStringLiteral("表示データ数 ： 0"), {});
        QLabel* date = bar->AddPanel(QStringLiteral("Date"), Kind::Date, 1200, QString(), {});
        QLabel* fit = bar->AddPanel(QStringLiteral("Fit"), Kind::Text, ui::StatusBar::kFitText,
                                    QStringLiteral("登録モード"), {});
        window.resize(ui::TwipsToPixelsX(12000), 40);
        bar->setGeometry(window.rect());
        window.show();
        bar->layout()->activate();
        // A short text: the designed width.
        EXPECT_EQ(count->width(), ui::TwipsToPixelsX(2000));
        EXPECT_GE(Room(date), date->fontMetrics().horizontalAdvance(date->text()));
        EXPECT_GE(Room(fit), fit->fontMetrics().horizontalAdvance(fit->text()));

        bar->SetText(QStringLiteral("Count"), million);
        bar->layout()->activate();
        EXPECT_GE(Room(count), count->fontMetrics().horizontalAdvance(million));
        // The stretching panel gives way.
        EXPECT_GT(message->width(), 0);
        EXPECT_LT(message->width() + count->width() + date->width() + fit->width(), window.width());
    }
    QApplication::setFont(desktop);
}

}  // namespace
