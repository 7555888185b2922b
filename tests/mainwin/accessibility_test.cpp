// The main window as a screen reader reads it.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/recordtest.h"
#include "support/screenreader.h"

using namespace recordtest;

namespace {

// Reads the main window through the accessibility interface instead of its widgets: first as it
// stands with no knowledge base open, then by the name changes sent out while one is opened and a
// node is listed. SetUp shows the form, as the tests read the window as displayed. The expected
// texts are exact, including their order, so a new pane or status message has to be added here
// too.
class MainAccessibilityTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        form->Show();
    }
};

TEST_F(MainAccessibilityTest, TheWindowIsReadWithItsPanesAndTheStatusAsShown) {
    // Line reads the window itself and Walk what lies under it, limited to trees and static texts.
    // The date and time are fixed values, so the test relies on a clock that stands still.
    EXPECT_EQ(QStringList{screenreader::Line(form)} +
                  screenreader::Walk(form, {QAccessible::Tree, QAccessible::StaticText}),
              (QStringList{QStringLiteral("Window|LORIVEX メイン画面||"),
                           QStringLiteral("StaticText|区切りの位置||"),
                           QStringLiteral("Tree|分類ツリー|分類ツリー|"),
                           QStringLiteral("Tree|データ一覧|データ一覧|"),
                           QStringLiteral("StaticText|展開されているデータベースはありません。||"
                                          "システムの状態を表示します。"),
                           QStringLiteral("StaticText|表示データ数 ： ||"
                                          "現在表示されているデータ数を表示します。"),
                           QStringLiteral("StaticText|2024/05/06||全体の日付を表示します。"),
                           QStringLiteral("StaticText|10:00||現在の時刻を表示します。")}));
    // The panel is asked for as Status, the same word that stands before its changes in the next
    // test.
    EXPECT_EQ(screenreader::Help(form, QStringLiteral("Status")),
              QStringLiteral("システムの状態を表示します。"));
}

// What the status panels say as a knowledge base opens and a node is chosen
// is read out as it changes.
TEST_F(MainAccessibilityTest, EachNewStatusIsAnnounced) {
    // The listener has to exist before OpenKb, or the messages sent while the tables open would be
    // missed.
    screenreader::Listener listener;
    Kb kb;
    kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")}};
    OpenKb(kb);
    SelectNode(QStringLiteral("M_DIV"));
    form->SetDataList();  // as a click on the node does
    QCoreApplication::processEvents();
    // One message for the file, one for each of six tables, and one when it is open, which ends
    // with a blank. The last change comes from the count panel, once the node's single item is
    // listed.
    EXPECT_EQ(listener.NameChanges(),
              (QStringList{QStringLiteral("Status|データベース : kb.mdb を展開中です。"),
                           QStringLiteral("Status|定義データテーブルを展開中です。"),
                           QStringLiteral("Status|ファイルデータテーブルを展開中です。"),
                           QStringLiteral("Status|文献データテーブルを展開中です。"),
                           QStringLiteral("Status|リンク情報テーブルを展開中です。"),
                           QStringLiteral("Status|カテゴリ情報テーブルを展開中です。"),
                           QStringLiteral("Status|分類情報テーブルを展開中です。"),
                           QStringLiteral("Status|データベース (kb.mdb)が展開されています｡ "),
                           QStringLiteral("|表示データ数 ： 1")}));
    // The listed item reads as its row: name, kind, Object_ID, sub-category.
    EXPECT_EQ(
        screenreader::Walk(form->lsvData, {QAccessible::TreeItem}),
        (QStringList{QStringLiteral("TreeItem|用語A||"), QStringLiteral("TreeItem|定義||"),
                     QStringLiteral("TreeItem|M-240101-001||"), QStringLiteral("TreeItem|||")}));
}

}  // namespace
