// The registration-count window and the version display.

#include <gtest/gtest.h>

#include <QTest>

#include "app/frmSplash.h"
#include "app/globals.h"
#include "app/version.h"
#include "info/frmEntryInfo.h"
#include "platform/ui/forms.h"
#include "platform/ui/timer.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// Finds the window by its form name. The result is null once no form of that name is loaded, and
// the tests below use that to check that it has closed.
frmEntryInfo* EntryWindow() {
    return qobject_cast<frmEntryInfo*>(ui::Forms::Find(QStringLiteral("frmEntryInfo")));
}

// The order is definitions, documents, files, total; the expected lists below rely on it.
QStringList Counts(const frmEntryInfo* w) {
    return {w->lblMainCount->text(), w->lblRefDocCount->text(), w->lblRefFileCount->text(),
            w->lblAllCount->text()};
}

// The row follows the column order that SetValue uses further down: name in column 0, Object_ID in
// column 1 and a filler in column 2.
QStringList Item(const char* id, const char* name) {
    return {QString::fromUtf8(name), QString::fromLatin1(id), QStringLiteral("x")};
}

class EntryInfoTest : public RecordTest {};

TEST_F(EntryInfoTest, CountsEachKindAndTheTotal) {
    Kb kb;
    // The three kinds get different numbers of rows, 3, 2 and 1, so a count shown in the wrong
    // label fails the test; the total is 3 + 2 + 1 = 6.
    kb.main = {Item("M-240101-001", "a"), Item("M-240101-002", "b"), Item("M-240101-003", "c")};
    kb.refDoc = {Item("R-240101-001", "d"), Item("R-240101-002", "e")};
    kb.refFile = {Item("F-240101-001", "f.txt")};
    OpenKb(kb);
    EXPECT_TRUE(form->mnuInfoEntry->isEnabled());
    form->mnuInfoEntry->trigger();
    auto* w = EntryWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Caption(), QStringLiteral("LORIVEX データ登録状況表示画面"));
    EXPECT_EQ((QStringList{w->lblMain->text(), w->lblRefDoc->text(), w->lblRefFile->text(),
                           w->lblAll->text()}),
              (QStringList{QStringLiteral("定義データ 登録数      :"),
                           QStringLiteral("文献データ 登録数      :"),
                           QStringLiteral("ファイルデータ 登録数 :"),
                           QStringLiteral("全データ 登録数        :")}));
    EXPECT_EQ(Counts(w), (QStringList{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                      QStringLiteral("6")}));
    EXPECT_TRUE(Boxes().isEmpty());

    // Chosen again while open: the same window with the counts it had.
    grsMain->AddNew();
    // The fourth definition goes straight into the open recordset, behind the window's back. A
    // recount would now give 4 + 2 + 1 = 7.
    grsMain->SetValue(0, QStringLiteral("g"));
    grsMain->SetValue(1, QStringLiteral("M-240101-004"));
    grsMain->SetValue(2, QStringLiteral("x"));
    grsMain->Update();
    form->mnuInfoEntry->trigger();
    EXPECT_EQ(EntryWindow(), w);
    // Still 6 and not 7: choosing the menu while the window is open does not count again.
    EXPECT_EQ(w->lblAllCount->text(), QStringLiteral("6"));

    // Escape closes it; the next opening counts anew.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_EQ(EntryWindow(), nullptr);
    form->mnuInfoEntry->trigger();
    ASSERT_NE(EntryWindow(), nullptr);
    // A new window reads the tables as it opens, so the row added above is now included.
    EXPECT_EQ(EntryWindow()->lblAllCount->text(), QStringLiteral("7"));
}

TEST_F(EntryInfoTest, AnEmptyDatabaseCountsZero) {
    OpenKb({});
    form->mnuInfoEntry->trigger();
    ASSERT_NE(EntryWindow(), nullptr);
    // QStringList(4, "0") is a list of four "0" entries, one for each kind and one for the total.
    EXPECT_EQ(Counts(EntryWindow()), QStringList(4, QStringLiteral("0")));
}

// The console reaches the window before any database is open.
TEST_F(EntryInfoTest, WithoutADatabaseEveryCountStaysZeroSilently) {
    // The handler is called directly, because QAction::trigger() does nothing on a disabled action
    // and the test must not depend on the menu's state.
    form->mnuInfoEntry_Click();
    ASSERT_NE(EntryWindow(), nullptr);
    EXPECT_EQ(Counts(EntryWindow()), QStringList(4, QStringLiteral("0")));
    EXPECT_TRUE(responder.records().empty());
}

TEST_F(EntryInfoTest, OnlyEscapeClosesTheWindow) {
    form->mnuInfoEntry_Click();
    auto* w = EntryWindow();
    // All three keys go to the same window, so the check after the loop covers them together: if
    // one of them closed it, the lookup would no longer return w.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_A}) QTest::keyClick(w, key);
    EXPECT_EQ(EntryWindow(), w);
    QTest::keyClick(w, Qt::Key_Escape, Qt::ShiftModifier);  // still the Escape character
    EXPECT_EQ(EntryWindow(), nullptr);
}

TEST_F(EntryInfoTest, TheVersionDisplayStaysUntilItsButtonCloses) {
    EXPECT_TRUE(form->mnuInfoSystem->isEnabled());
    form->mnuInfoSystem->trigger();
    auto* splash = qobject_cast<frmSplash*>(ui::Forms::Find(QStringLiteral("frmSplash")));
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    // Being modeless, the display lets the menu command return while it is still open, so the
    // checks here can look at it.
    EXPECT_FALSE(splash->isModal());
    EXPECT_EQ(splash->lblVersion->text(), QStringLiteral("System Ver.1.30 (Ver.2.00β)"));
    EXPECT_TRUE(splash->cmdClose->isVisible());
    EXPECT_FALSE(splash->pgbSplash->isVisible());
    // With the timer off and the progress bar hidden, the display does not move on by itself as a
    // start-up screen would; it waits for the button.
    EXPECT_FALSE(splash->tmrSwitch->Enabled());
    EXPECT_TRUE(form->isLoaded());
    splash->cmdClose->click();
    EXPECT_EQ(ui::Forms::Find(QStringLiteral("frmSplash")), nullptr);
}

// One version display: choosing it again brings the open one forward.
TEST_F(EntryInfoTest, TheVersionDisplayIsOneWindow) {
    form->mnuInfoSystem->trigger();
    // The pointer is kept so that the window found after the second command can be compared with
    // it by identity.
    auto* first = ui::Forms::Find(QStringLiteral("frmSplash"));
    ASSERT_NE(first, nullptr);
    form->mnuInfoSystem->trigger();
    int splashes = 0;
    // Find gives back a single form, so a second display could go unnoticed; counting over all
    // forms catches it. Each comparison adds 0 or 1 to the sum.
    for (ui::Form* f : ui::Forms::All()) splashes += f->className() == QStringLiteral("frmSplash");
    EXPECT_EQ(splashes, 1);
    EXPECT_EQ(ui::Forms::Find(QStringLiteral("frmSplash")), first);
    EXPECT_TRUE(first->isVisible());
}

}  // namespace
