// The search window and its results as a screen reader reads them.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "records/frmDataSelect.h"
#include "search/frmFind.h"
#include "support/recordtest.h"
#include "support/screenreader.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

class FindAccessibilityTest : public RecordTest {};

// The results take over the selection window, whose name follows its new
// caption; each hit is read in the list, with the place it was found at.
TEST_F(FindAccessibilityTest, TheSearchWindowAndItsResultsAreReadWithTheirCaptions) {
    Kb kb;
    kb.refDoc = {{QStringLiteral("設計書"), kR1, QStringLiteral("画面の設計")}};
    OpenKb(kb);
    form->mnuFindName->trigger();
    auto* find = qobject_cast<frmFind*>(ui::Forms::Find(QStringLiteral("frmFind")));
    ASSERT_NE(find, nullptr);
    find->chkMain->setChecked(false);
    find->chkRefDoc->setChecked(true);
    find->chkRefFile->setChecked(false);
    find->txtFind->setText(QStringLiteral("設計"));
    EXPECT_EQ(
        QStringList{screenreader::Line(find)} + screenreader::Walk(find),
        (QStringList{
            QStringLiteral("Window|全文検索画面||"), QStringLiteral("StaticText|検索文字列 ：||"),
            QStringLiteral("EditableText|検索文字列|設計|"),
            QStringLiteral("CheckBox|定義データ||"), QStringLiteral("CheckBox|文献データ||"),
            QStringLiteral("CheckBox|ファイルデータ||"),
            QStringLiteral("CheckBox|ファイルの内容||"),
            QStringLiteral("CheckBox|選択中のカテゴリ内||"),
            QStringLiteral("CheckBox|ひらがなとカタカナを区別しない||"),
            QStringLiteral("Button|検索||")}));

    screenreader::Listener listener;
    find->cmdFind->click();
    auto* results = qobject_cast<frmDataSelect*>(ui::Forms::Find(QStringLiteral("frmDataSelect")));
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(
        QStringList{screenreader::Line(results)} +
            screenreader::Walk(results, {QAccessible::TreeItem, QAccessible::StaticText}),
        (QStringList{
            QStringLiteral("Window|検索結果||"), QStringLiteral("TreeItem|設計書||"),
            QStringLiteral("TreeItem|文献||"), QStringLiteral("TreeItem|R-240101-001||"),
            QStringLiteral("TreeItem|||"), QStringLiteral("TreeItem|設計書||"),
            QStringLiteral("StaticText|表示モード||現在の情報選択画面のモードを表示します。"),
            QStringLiteral("StaticText|表示情報||現在、表示している情報部。"),
            QStringLiteral("StaticText|表示データ数：1||表示されている情報数を表示します。")}));
    // Made with its own caption, then named for the results.
    EXPECT_EQ(
        listener.NameChanges().filter(QRegularExpression(QStringLiteral("^frmDataSelect\\|"))),
        (QStringList{QStringLiteral("frmDataSelect|データ選択画面"),
                     QStringLiteral("frmDataSelect|検索結果")}));
}

}  // namespace
