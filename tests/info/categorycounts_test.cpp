// The counts of the classification overview, read from a file as the
// workers read it.

#include "info/categorycounts.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/failure.h"
#include "support/program.h"

namespace {

using testsupport::TableRows;

// The tree: A (A-A (A-A-A), A-B), B, 日; in the tree's order.
const std::vector<CategoryNode> kNodes = {
    {QStringLiteral("A"), -1},  {QStringLiteral("A-A"), 0}, {QStringLiteral("A-A-A"), 1},
    {QStringLiteral("A-B"), 0}, {QStringLiteral("B"), -1},  {QStringLiteral("日"), -1},
};

QStringList Item(const char* id) {
    return {QStringLiteral("名"), QString::fromLatin1(id), QStringLiteral("x")};
}
QStringList Classified(const QString& category, const char* id) {
    return {category, QString::fromLatin1(id)};
}

// Four definitions, three documents, three files; M4, R3 and F3 in no
// category.
std::vector<TableRows> Rows(bool repeated) {
    std::vector<QStringList> category = {
        Classified(QStringLiteral("A"), "M-240101-001"),
        Classified(QStringLiteral("A"), "R-240101-001"),
        // Into a category and into one below it: once in the parent's total.
        Classified(QStringLiteral("A-A"), "M-240101-001"),
        Classified(QStringLiteral("A-A"), "M-240101-002"),
        Classified(QStringLiteral("A-A-A"), "M-240101-002"),
        Classified(QStringLiteral("A-A-A"), "F-240101-001"),
        Classified(QStringLiteral("A-B"), "M-240101-001"),
        Classified(QStringLiteral("A-B"), "M-240101-003"),
        Classified(QStringLiteral("B"), "M-240101-001"),
        // An item no table holds is counted as its category's list shows it.
        Classified(QStringLiteral("B"), "M-990101-001"),
        // Below A and 日, in categories the tree lacks: theirs with the
        // sub-categories only.
        Classified(QStringLiteral("A-C"), "R-240101-002"),
        Classified(QStringLiteral("日-A"), "R-240101-001"),
        // Nowhere in the tree, and of no kind: not counted.
        Classified(QStringLiteral("Z-Q"), "F-240101-002"),
        Classified(QStringLiteral("B"), "X-240101-001"),
    };
    if (repeated) {
        // Another tool's file may hold a classification twice.
        category.push_back(Classified(QStringLiteral("A-A"), "M-240101-002"));
        category.push_back(Classified(QStringLiteral("A-C"), "R-240101-002"));
    }
    return {
        {QStringLiteral("Main"),
         {Item("M-240101-001"), Item("M-240101-002"), Item("M-240101-003"), Item("M-240101-004")}},
        {QStringLiteral("RefDoc"),
         {Item("R-240101-001"), Item("R-240101-002"), Item("R-240101-003")}},
        {QStringLiteral("RefFile"),
         {Item("F-240101-001"), Item("F-240101-002"), Item("F-240101-003")}},
        {QStringLiteral("Category"), category},
    };
}

class CategoryCountsTest : public testsupport::TempDirTest {};

TEST_F(CategoryCountsTest, EachCategoryCountsItsOwnItemsAndThoseBelowItOnce) {
    const QString made = path(QStringLiteral("made.mdb"));
    testsupport::MakeKnowledgeBase(made, Rows(false));
    const QString elsewhere = path(QStringLiteral("elsewhere.mdb"));
    testsupport::MakeKnowledgeBaseElsewhere(elsewhere, Rows(true));
    const std::vector<KindCounts> direct = {{1, 1, 0}, {2, 0, 0}, {1, 0, 1},
                                            {2, 0, 0}, {2, 0, 0}, {0, 0, 0}};
    const std::vector<KindCounts> withSub = {{3, 2, 1}, {2, 0, 1}, {1, 0, 1},
                                             {2, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    std::atomic<bool> cancel{false};
    for (const QString& file : {made, elsewhere}) {
        // However the classifications are shared among the readers.
        for (int readers : {1, 2, 3, 8}) {
            SCOPED_TRACE(file.toStdString() + ", readers " + std::to_string(readers));
            const CategoryCounts counts = CountCategories(file, kNodes, cancel, readers);
            EXPECT_EQ(counts.direct, direct);
            EXPECT_EQ(counts.withSub, withSub);
            EXPECT_EQ(counts.unclassified, (KindCounts{1, 1, 1}));
            EXPECT_NE(counts.stamp, 0u);
        }
    }
}

TEST_F(CategoryCountsTest, WithoutCategoriesOrClassificationsEveryItemIsUnclassified) {
    const QString file = path(QStringLiteral("kb.mdb"));
    std::vector<TableRows> rows = Rows(false);
    rows.pop_back();
    testsupport::MakeKnowledgeBase(file, rows);
    std::atomic<bool> cancel{false};
    const CategoryCounts none = CountCategories(file, {}, cancel);
    EXPECT_TRUE(none.direct.empty());
    EXPECT_EQ(none.unclassified, (KindCounts{4, 3, 3}));
    const CategoryCounts empty = CountCategories(file, kNodes, cancel);
    EXPECT_EQ(empty.withSub, std::vector<KindCounts>(kNodes.size()));
    EXPECT_EQ(empty.unclassified, (KindCounts{4, 3, 3}));
}

TEST_F(CategoryCountsTest, ACancelledCountFails) {
    const QString file = path(QStringLiteral("kb.mdb"));
    testsupport::MakeKnowledgeBase(file, Rows(false));
    std::atomic<bool> cancel{true};
    EXPECT_THROW(CountCategories(file, kNodes, cancel), platform::Failure);
}

}  // namespace
