// The information windows as a screen reader reads them: the registration
// counts, the link overview and the version display.

#include <gtest/gtest.h>

#include <QTest>
#include "app/frmSplash.h"

#include "app/globals.h"
#include "info/frmCategoryInfo.h"
#include "info/frmEntryInfo.h"
#include "info/frmLinkList.h"
#include "platform/ui/forms.h"
#include "support/recordtest.h"
#include "support/screenreader.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// The fixture's knowledge base has two definitions, one document, no files and one link between
// the first definition and the document. The counts 2, 1, 0 and 3 and the link total of 1 expected
// below come from it.
class InfoAccessibilityTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")},
                   {QStringLiteral("用語B"), kM2, QStringLiteral("定義B")}};
        kb.refDoc = {{QStringLiteral("文献A"), kR1, QStringLiteral("本文")}};
        kb.link = {{kM1, kR1}};
        OpenKb(kb);
    }
};

// Each window is a window named by its caption (the version display, which
// has none, by its own name), and every count it shows is read as shown.
TEST_F(InfoAccessibilityTest, EachInformationWindowIsReadWithTheValuesItShows) {
    // The walk is limited to these roles, so decoration such as the separator line of the count
    // window is left out here.
    const QList<QAccessible::Role> shown = {QAccessible::StaticText, QAccessible::TreeItem,
                                            QAccessible::Button};
    // The menu action opens the window, className finds it again, and heard lists the expected
    // lines in reading order, the window's own line first.
    struct Case {
        QAction* menu;
        QString className;
        QStringList heard;
    };
    const Case cases[] = {
        {form->mnuInfoEntry,
         QStringLiteral("frmEntryInfo"),
         {QStringLiteral("Window|LORIVEX データ登録状況表示画面||"),
          QStringLiteral("StaticText|定義データ 登録数||"), QStringLiteral("StaticText|2||"),
          QStringLiteral("StaticText|文献データ 登録数||"), QStringLiteral("StaticText|1||"),
          QStringLiteral("StaticText|ファイルデータ 登録数||"), QStringLiteral("StaticText|0||"),
          QStringLiteral("StaticText|全データ 登録数||"), QStringLiteral("StaticText|3||")}},
        {form->mnuInfoLink,
         QStringLiteral("frmLinkList"),
         {QStringLiteral("Window|リンク情報表示画面||"), QStringLiteral("TreeItem|用語A||"),
          QStringLiteral("TreeItem|定義||"), QStringLiteral("TreeItem|文献A||"),
          QStringLiteral("TreeItem|文献||"), QStringLiteral("TreeItem|M-240101-001||"),
          QStringLiteral("TreeItem|R-240101-001||"),
          QStringLiteral("StaticText|現在の情報リンク総数 ：  1||"),
          QStringLiteral("Button|リンク削除||")}},
        {form->mnuInfoSystem,
         QStringLiteral("frmSplash"),
         {QStringLiteral("Window|LORIVEX 起動画面||"), QStringLiteral("StaticText|LORIVEX||"),
          QStringLiteral(
              "StaticText|Library Of Reference, Information, Vocabulary and EXplanation||"),
          QStringLiteral("StaticText|参照・情報・語彙・解説のライブラリ||"),
          QStringLiteral("StaticText|Developed by VELMIRA||"),
          QStringLiteral("StaticText|System Ver.1.30 (Ver.2.00β)||"),
          QStringLiteral("Button|閉じる(C)||")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className.toStdString());
        c.menu->trigger();
        ui::Form* w = ui::Forms::Find(c.className);
        ASSERT_NE(w, nullptr);
        // The walk covers only what lies inside the window, so the window's own line is put in
        // front. Comparing whole lists also catches an extra element or a changed order.
        EXPECT_EQ(QStringList{screenreader::Line(w)} + screenreader::Walk(w, shown), c.heard);
    }
}

// Each count is labelled by its caption, so that a screen reader says what
// the number counts; nothing else lies between the window and its labels.
TEST_F(InfoAccessibilityTest, EachCountIsLabelledByItsCaption) {
    form->mnuInfoEntry->trigger();
    auto* w = qobject_cast<frmEntryInfo*>(ui::Forms::Find(QStringLiteral("frmEntryInfo")));
    ASSERT_NE(w, nullptr);
    // Asks the accessibility interface which objects label the count and returns their names. A
    // count without a label gives an empty list, and one labelled twice gives two names, so both
    // fail the comparison.
    const auto labelsOf = [](QLabel* count) {
        QStringList labels;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(count);
        for (const auto& [other, relation] : iface->relations(QAccessible::Label))
            labels << other->text(QAccessible::Name);
        return labels;
    };
    EXPECT_EQ(labelsOf(w->lblMainCount), QStringList{QStringLiteral("定義データ 登録数")});
    EXPECT_EQ(labelsOf(w->lblRefDocCount), QStringList{QStringLiteral("文献データ 登録数")});
    EXPECT_EQ(labelsOf(w->lblRefFileCount), QStringList{QStringLiteral("ファイルデータ 登録数")});
    EXPECT_EQ(labelsOf(w->lblAllCount), QStringList{QStringLiteral("全データ 登録数")});
    // Without a role filter every element of the walk shows up, so this also proves that each
    // caption comes directly before its number and that the separator has a name.
    EXPECT_EQ(
        screenreader::Walk(w),
        (QStringList{
            QStringLiteral("StaticText|定義データ 登録数||"), QStringLiteral("StaticText|2||"),
            QStringLiteral("StaticText|文献データ 登録数||"), QStringLiteral("StaticText|1||"),
            QStringLiteral("StaticText|ファイルデータ 登録数||"), QStringLiteral("StaticText|0||"),
            QStringLiteral("StaticText|全データ 登録数||"), QStringLiteral("StaticText|3||"),
            QStringLiteral("Border|区切り線||")}));
}

// The overview is read row by row: each row's name and its numbers, under
// the column headers that say what they count; its status is read by its
// text, and announced when the count ends.
TEST_F(InfoAccessibilityTest, TheClassificationOverviewIsReadRowByRow) {
    // SetUp has already opened a knowledge base without categories, so the program starts over:
    // windows first, then the global state, then a new main window. form must be set again, since
    // it pointed to a window now destroyed.
    ui::Forms::DestroyAll();
    ResetProgramState();
    form = ui::Forms::Instance<frmMainMenu>();
    Kb kb;
    kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")}};
    kb.refDoc = {{QStringLiteral("文献A"), kR1, QStringLiteral("本文")}};
    kb.categoryId = {{QStringLiteral("A"), QStringLiteral("辞書")},
                     {QStringLiteral("A-A"), QStringLiteral("専門用語")}};
    // The definition sits in the lower category A-A alone and the document in none, so direct
    // counts, totals with sub-categories and unclassified items all differ.
    kb.category = {{QStringLiteral("A-A"), kM1}};
    OpenKb(kb, QStringLiteral("overview.mdb"));
    // Listens from before the window opens, because the status may change as soon as the counting
    // ends.
    screenreader::Listener listener;
    form->mnuInfoCategory->trigger();
    auto* w = qobject_cast<frmCategoryInfo*>(ui::Forms::Find(QStringLiteral("frmCategoryInfo")));
    ASSERT_NE(w, nullptr);
    // The counting goes on after the window is shown. Reading the rows earlier could catch numbers
    // that are not final.
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->Counting(); }, 30000));
    EXPECT_TRUE(listener.NameChanges().contains(
        QStringLiteral("lblStatus|分類 2 件のデータ数を集計しました。")));
    QStringList heard{screenreader::Line(w)};
    heard << screenreader::Walk(
        w, {QAccessible::StaticText, QAccessible::Tree, QAccessible::ColumnHeader,
            QAccessible::TreeItem, QAccessible::Button});
    // A cell that does not apply to its row is read with an empty name, while a count of nothing
    // is read as 0; the two must stay distinct.
    const QString empty = QStringLiteral("TreeItem|||");
    const auto number = [](int n) { return QStringLiteral("TreeItem|%1||").arg(n); };
    // After the headers each row takes seven entries: its name and six cells in header order. 辞書
    // reads 0 and then 1 for definitions, because its only definition lies in 専門用語 below it, which
    // reads 1 and 1. The unclassified rows fill just the direct column of their own kind, so the
    // document's 1 is the third cell.
    QStringList expected{
        QStringLiteral("Window|データ分類状況表示画面||"),
        QStringLiteral("StaticText|分類 2 件のデータ数を集計しました。||"),
        QStringLiteral("Tree|分類ごとのデータ数|分類ごとのデータ数|"),
        QStringLiteral("ColumnHeader|分類||"),
        QStringLiteral("ColumnHeader|定義（直接）||"),
        QStringLiteral("ColumnHeader|定義（下位含む）||"),
        QStringLiteral("ColumnHeader|文献（直接）||"),
        QStringLiteral("ColumnHeader|文献（下位含む）||"),
        QStringLiteral("ColumnHeader|ファイル（直接）||"),
        QStringLiteral("ColumnHeader|ファイル（下位含む）||"),
        QStringLiteral("TreeItem|未分類の定義データ||"),
        number(0),
        empty,
        empty,
        empty,
        empty,
        empty,
        QStringLiteral("TreeItem|未分類の文献データ||"),
        empty,
        empty,
        number(1),
        empty,
        empty,
        empty,
        QStringLiteral("TreeItem|未分類のファイルデータ||"),
        empty,
        empty,
        empty,
        empty,
        number(0),
        empty,
        QStringLiteral("TreeItem|辞書||"),
        number(0),
        number(1),
        number(0),
        number(0),
        number(0),
        number(0),
        QStringLiteral("TreeItem|専門用語||"),
        number(1),
        number(1),
        number(0),
        number(0),
        number(0),
        number(0),
        QStringLiteral("Button|閉じる||"),
    };
    EXPECT_EQ(heard, expected);
}

// The link count is read anew when a deletion lowers it.
TEST_F(InfoAccessibilityTest, TheLinkCountIsAnnouncedAsItChanges) {
    form->mnuInfoLink->trigger();
    auto* w = qobject_cast<frmLinkList*>(ui::Forms::Find(QStringLiteral("frmLinkList")));
    ASSERT_NE(w, nullptr);
    // Created after the window is open, so the first setting of the count is not among the changes
    // heard.
    screenreader::Listener listener;
    // The answers are prepared before the click, since the deletion asks and reports while the
    // click is still being handled: Yes to the question, then OK twice.
    responder.answerMsgBox(ui::mb::Yes);
    AnswerOk(2);  // the deletion report and the empty table
    w->cmdLinkDelete->click();
    // Other labels may change too, so only the count's lines are kept. Exactly one is expected,
    // the fall from 1 to 0; a repeated announcement would fail.
    EXPECT_EQ(listener.NameChanges().filter(QStringLiteral("lblCount|")),
              QStringList{QStringLiteral("lblCount|現在の情報リンク総数 ：  0")});
}

}  // namespace
