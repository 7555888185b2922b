// The category picker as a screen reader reads it.

#include <gtest/gtest.h>

#include "platform/ui/forms.h"
#include "records/frmMainData.h"
#include "support/recordtest.h"
#include "support/screenreader.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

class CategoryAccessibilityTest : public RecordTest {};

// The picker holds the record window until a category is chosen: a dialog,
// named by its caption, with the categories to choose from.
TEST_F(CategoryAccessibilityTest, ThePickerIsADialogWithItsCategoriesAndButtons) {
    Kb kb;
    kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")}};
    kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")}};
    OpenKb(kb);
    QStringList heard;
    responder.onModal(QStringLiteral("frmCategory"), [&](ui::Form* picker) {
        heard << screenreader::Line(picker)
              << screenreader::Walk(
                     picker, {QAccessible::Tree, QAccessible::TreeItem, QAccessible::Button});
        picker->Unload();
    });
    Shown<frmMainData>(kM1)->mnuCategoryEntry->trigger();
    EXPECT_EQ(heard,
              (QStringList{QStringLiteral("Dialog|カテゴリ選択画面||"),
                           QStringLiteral("Tree|分類先カテゴリ|分類先カテゴリ|"),
                           QStringLiteral("TreeItem|分類別||"), QStringLiteral("TreeItem|分類A||"),
                           QStringLiteral("Button|OK||"), QStringLiteral("Button|Cancel(C)||")}));
}

}  // namespace
