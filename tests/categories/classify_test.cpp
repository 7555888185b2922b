// Classification: ClassifyCategory with its ancestor rule, and the record
// window's category list.

#include <gtest/gtest.h>

#include "categories/classify.h"
#include "platform/ui/forms.h"
#include "records/frmRefDoc.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// Two items, so that the tests can show that work on kItem leaves the rows of kOther alone.
const QString kItem = QStringLiteral("M-240101-001");
const QString kOther = QStringLiteral("M-240101-002");

using Rows = std::vector<QStringList>;

// A row of the Category table: category id first, then the item. The item defaults to kItem, so a
// row of another item stands out in the tables below.
QStringList Row(const char* category, const QString& item = kItem) {
    return {QString::fromUtf8(category), item};
}

// One run: the Category rows before, the category to file kItem under, and the rows expected
// after, in stored order. The name in what becomes part of the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct ClassifyCase {
    const char* what;
    Rows before;
    const char* category;
    Rows after;
};

class ClassifyCategoryTest : public RecordTest,
                             public ::testing::WithParamInterface<ClassifyCase> {};

TEST_P(ClassifyCategoryTest, KeepsNoClassificationIntoAnAncestor) {
    const ClassifyCase& c = GetParam();
    Kb kb;
    kb.main = {{QStringLiteral("用語"), kItem, QStringLiteral("x")},
               {QStringLiteral("他の用語"), kOther, QStringLiteral("x")}};
    for (const char* id : {"A", "A-B", "A-C", "A-B-C", "B-A", "C", "Q'", "Q'-A"})
        kb.categoryId.push_back({QString::fromUtf8(id), QStringLiteral("分類")});
    kb.category = c.before;
    OpenKb(kb);
    // A run that works returns false and shows no box.
    EXPECT_FALSE(ClassifyCategory(QString::fromUtf8(c.category), kItem));
    EXPECT_EQ(Stored(QStringLiteral("Category")), c.after);
    EXPECT_TRUE(Boxes().isEmpty());
}

// In the first case the ancestors of A-B-C are A and A-B, and both rows of kItem go. A-C shares
// the top level but is no ancestor, so it stays, as does the A of kOther. The new row comes last.
// The rule works one way: adding A beside A-B keeps both.
INSTANTIATE_TEST_SUITE_P(
    Invariant, ClassifyCategoryTest,
    ::testing::Values(
        ClassifyCase{"deeperRemovesAncestors",
                     {Row("A"), Row("A-B"), Row("A", kOther), Row("A-C")},
                     "A-B-C",
                     {Row("A", kOther), Row("A-C"), Row("A-B-C")}},
        ClassifyCase{"againAddsNoSecondRow", {Row("A-B")}, "A-B", {Row("A-B")}},
        ClassifyCase{"ancestorKeepsTheDeeperOne", {Row("A-B")}, "A", {Row("A-B"), Row("A")}},
        ClassifyCase{
            "existingRowStillRemovesAncestors", {Row("A-B"), Row("A")}, "A-B", {Row("A-B")}},
        ClassifyCase{"topLevelRemovesNothing", {Row("B-A")}, "C", {Row("B-A"), Row("C")}},
        ClassifyCase{"quotesAreData", {Row("Q'")}, "Q'-A", {Row("Q'-A")}}),
    [](const auto& info) { return std::string(info.param.what); });

class CategoryListTest : public RecordTest {};

TEST_F(CategoryListTest, AddCategoryListsNamesAndIdsInTableOrder) {
    Kb kb;
    kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                     {QStringLiteral("A-B"), QStringLiteral("分類'AB")}};
    // Z has no entry in categoryId and should be listed as 不明. The second row belongs to kOther
    // and must be left out, which leaves three.
    kb.category = {Row("A-B"), Row("A", kOther), Row("Z"), Row("A")};
    OpenKb(kb);
    auto* window = ui::Forms::Load<frmRefDoc>();
    // A leftover row, to show that AddCategory empties the list before filling it.
    window->lsvCategory->AddRow(QStringLiteral("古い行"), {QString()});
    AddCategory(*window->lsvCategory, kItem);
    ASSERT_EQ(window->lsvCategory->Count(), 3);
    QStringList rows;
    for (int i = 0; i < 3; ++i)
        rows << window->lsvCategory->Text(i) + u'|' + window->lsvCategory->SubItem(i, 1);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("分類'AB|A-B"), QStringLiteral("不明|Z"),
                                 QStringLiteral("分類A|A")}));
    // No row has this item, so the list ends up empty, and the quote in it must not disturb the
    // look-up.
    AddCategory(*window->lsvCategory, QStringLiteral("M-'"));
    EXPECT_EQ(window->lsvCategory->Count(), 0);
}

TEST_F(CategoryListTest, DeleteParentCategoryTouchesOnlyTheItemsAncestors) {
    Kb kb;
    kb.category = {Row("A"), Row("A-B"), Row("A-B-C"), Row("A", kOther), Row("D")};
    OpenKb(kb);
    // A-B-C-D itself is not stored. Its ancestors A, A-B and A-B-C go, but for kItem alone.
    DeleteParentCategory(QStringLiteral("A-B-C-D"), kItem);
    EXPECT_EQ(Stored(QStringLiteral("Category")), (Rows{Row("A", kOther), Row("D")}));
    // D has no ancestor, so the two remaining rows stay, D included.
    DeleteParentCategory(QStringLiteral("D"), kItem);
    EXPECT_EQ(Stored(QStringLiteral("Category")).size(), 2u);
}

TEST_F(CategoryListTest, FailuresAreReportedUnderEachProceduresName) {
    // No knowledge base open. A classification is one transaction, which
    // cannot begin: one report under its name. The deletion of ancestors
    // alone: the look-up fails, then the procedure that needed its result.
    AnswerOk(3);
    ClassifyCategory(QStringLiteral("A"), kItem);
    DeleteParentCategory(QStringLiteral("A-B"), kItem);
    QStringList locations;
    // Takes the text after the LOCATION label up to the next carriage return, which is the name of
    // the reporting procedure.
    for (const auto& box : responder.msgBoxes())
        locations << box.text.section(QStringLiteral("LOCATION : "), 1).section(u'\r', 0, 0);
    EXPECT_EQ(locations,
              (QStringList{QStringLiteral("ClassifyCategory"), QStringLiteral("GetFilterResult"),
                           QStringLiteral("DeleteParentCategory")}));
}

}  // namespace
