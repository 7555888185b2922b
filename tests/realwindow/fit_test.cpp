// Every window at the desktop font and scale factor the process was started
// with (scripts/window-check.sh starts one process for each case): shown in
// turn, each keeps its texts whole, its controls apart and in sight, and
// itself on the screen. The texts are the widest the windows are meant to
// show: a million items counted, a whole Object_ID in a link list.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <functional>

#include "app/frmSplash.h"
#include "categories/frmCategory.h"
#include "db/vocabulary.h"
#include "info/frmCategoryInfo.h"
#include "info/frmEntryInfo.h"
#include "info/frmLinkList.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/forms.h"
#include "platform/ui/statusbar.h"
#include "records/frmDataSelect.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/frmRefFileEntry.h"
#include "safety/frmBackupList.h"
#include "safety/frmCheck.h"
#include "safety/frmTrash.h"
#include "search/frmFind.h"
#include "support/layoutcheck.h"
#include "support/program.h"

namespace ui = platform::ui;

namespace {

constexpr int kWaitMs = 10000;

// Under a window manager, until the window is framed and placed (and
// brought onto the screen after that); at once without one.
void Settle(QWidget* window) {
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        // A window that never gets a frame is found off the screen or not.
        (void)QTest::qWaitFor(
            [&] {
                return window->windowFlags().testFlag(Qt::FramelessWindowHint) ||
                       window->frameGeometry().size() != window->geometry().size();
            },
            kWaitMs);
        // Then brought onto the screen, in the window manager's time.
        (void)QTest::qWaitFor([&] { return testsupport::OffTheScreen(window).isEmpty(); }, 3000);
    }
    QTest::qWait(50);
}

template <class T>
ui::Form* Load() {
    return ui::Forms::Load<T>();
}

// A link list row as the record windows fill it, with a whole Object_ID.
void AddLinkRow(ui::Form* form) {
    if (auto* record = qobject_cast<RecordWindow*>(form)) {
        record->lsvLink->AddRow(QStringLiteral("リンク"),
                                {QStringLiteral("定義"), QStringLiteral("R-270104-001")});
        record->lsvCategory->AddRow(QStringLiteral("分類"), {QStringLiteral("C-270104-001")});
    }
}

class WindowFitTest : public testsupport::ProgramTest {
protected:
    void Check(QWidget* window, const char* name) {
        SCOPED_TRACE(name);
        const QStringList cut = testsupport::CutTexts(window);
        EXPECT_TRUE(cut.isEmpty()) << "cut texts:\n" << cut.join(QLatin1Char('\n')).toStdString();
        const QStringList overlaps = testsupport::OverlappingControls(window);
        EXPECT_TRUE(overlaps.isEmpty()) << "overlapping controls:\n"
                                        << overlaps.join(QLatin1Char('\n')).toStdString();
        const QStringList outside = testsupport::ControlsOutsideTheArea(window);
        EXPECT_TRUE(outside.isEmpty()) << "controls out of sight:\n"
                                       << outside.join(QLatin1Char('\n')).toStdString();
        const QString off = testsupport::OffTheScreen(window);
        EXPECT_TRUE(off.isEmpty()) << off.toStdString();
    }
};

TEST_F(WindowFitTest, EveryWindowFitsTheFontAndTheScreen) {
    SCOPED_TRACE(QStringLiteral("%1 pt, scale %2, screen %3")
                     .arg(QApplication::font().pointSizeF())
                     .arg(qgetenv("QT_SCALE_FACTOR").isEmpty()
                              ? QStringLiteral("1")
                              : QString::fromLatin1(qgetenv("QT_SCALE_FACTOR")))
                     .arg(testsupport::Describe(QGuiApplication::primaryScreen()->geometry()))
                     .toStdString());
    OpenKnowledgeBase(path(QStringLiteral("kb.mdb")));
    form->Show();
    form->sbStatus->SetText(2, kListCountPrefix + QString::number(1000000));
    Settle(form);
    Check(form, "frmMainMenu");

    const struct {
        const char* name;
        ui::Form* (*load)();
    } windows[] = {
        {"frmMainData", Load<frmMainData>},
        {"frmRefDoc", Load<frmRefDoc>},
        {"frmRefFileEntry", Load<frmRefFileEntry>},
        {"frmDataSelect", Load<frmDataSelect>},
        {"frmFind", Load<frmFind>},
        {"frmCategory", Load<frmCategory>},
        {"frmCategoryInfo", Load<frmCategoryInfo>},
        {"frmEntryInfo", Load<frmEntryInfo>},
        {"frmLinkList", Load<frmLinkList>},
        {"frmCheck", Load<frmCheck>},
        {"frmBackupList", Load<frmBackupList>},
        {"frmTrash", Load<frmTrash>},
        {"frmSplash", Load<frmSplash>},
    };
    for (const auto& w : windows) {
        ui::Form* window = w.load();
        AddLinkRow(window);
        window->Show();
        Settle(window);
        Check(window, w.name);
        window->UnloadWithoutHandler();
    }
}

}  // namespace
