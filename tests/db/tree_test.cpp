/*
 * Checks the category tree that opening a knowledge base builds: nine fixed nodes first, then the
 * nodes for the stored Category_ID rows. A table of cases pairs the stored rows with the nodes
 * expected for them, and one test compares the whole tree, the selection and the progress bar for
 * each. The other tests cover a stored id that clashes with a fixed key and the lookup of a node's
 * position. All of them read the tree from the main form after the file has been opened.
 */
#include <numeric>

#include "app/globals.h"
#include "db/dbfile.h"
#include "db/tree.h"
#include "kbfiles.h"

using namespace kbtest;

namespace {

// A node without a parent key is a root.
struct Node {
    QString key, parent, text;
};

// Listed in position order. These nine take positions 1 to 9, so the first category stands at 10.
const std::vector<Node> kFixed = {
    {"DIV", "", "形式別(全データ)"},
    {"M_DIV", "DIV", "定義データ"},
    {"M_DIV_NOCATEGORY", "M_DIV", "未分類データ"},
    {"M_DIV_NODIF", "M_DIV", "未定義データ"},
    {"R_DIV", "DIV", "文献データ"},
    {"R_DIV_NOCATEGORY", "R_DIV", "未分類データ"},
    {"F_DIV", "DIV", "ファイルデータ"},
    {"F_DIV_NOCATEGORY", "F_DIV", "未分類データ"},
    {"CATEGORY", "", "分類別"},
};

struct TreeCase {
    const char* name;
    std::vector<QStringList> records;  // Category_ID rows in stored order
    std::vector<Node> categories;      // the nodes after the fixed ones, in position order
};

// The hyphens in an id give its ancestors: A-B-C alone also creates A and A-B, both named "Deep"
// after it. A real record for such an ancestor replaces the borrowed name, as with C, which
// becomes "Parent". Positions follow the ids and not the stored order.
const std::vector<TreeCase> kCases = {
    {"no categories", {}, {}},
    {"two levels",
     {{"A", "Alpha"}, {"A-A", "Apple"}, {"A-B", "Banana"}, {"B", "Beta"}},
     {{"A", "CATEGORY", "Alpha"},
      {"A-A", "A", "Apple"},
      {"A-B", "A", "Banana"},
      {"B", "CATEGORY", "Beta"}}},
    {"children stored before their parent",
     {{"B-A", "Bee"}, {"A", "Alpha"}, {"B", "Beta"}},
     {{"A", "CATEGORY", "Alpha"}, {"B", "CATEGORY", "Beta"}, {"B-A", "B", "Bee"}}},
    {"missing parent takes the child's name",
     {{"C-A", "Child"}},
     {{"C", "CATEGORY", "Child"}, {"C-A", "C", "Child"}}},
    {"missing ancestors of a deep category",
     {{"A-B-C", "Deep"}},
     {{"A", "CATEGORY", "Deep"}, {"A-B", "A", "Deep"}, {"A-B-C", "A-B", "Deep"}}},
    {"placeholder followed by the real record",
     {{"C-A", "Child"}, {"C", "Parent"}},
     {{"C", "CATEGORY", "Parent"}, {"C-A", "C", "Child"}}},
    {"keys differ by letter case",
     {{"a", "lower"}, {"A", "upper"}},
     {{"A", "CATEGORY", "upper"}, {"a", "CATEGORY", "lower"}}},
};

using TreeTest = KbTest;

TEST_F(TreeTest, BuildsTheFixedNodesAndOneNodePerCategory) {
    for (const TreeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromUtf8(c.name) + ".mdb");
        // The bar counts one step per category while it is shown.
        std::vector<int> shownSteps;
        auto* bar = form->pgbMain;
        bar->reset();  // the value of the previous case would hide the first step
        // Changes made while the bar is hidden, such as a reset, are not steps and are left out.
        const auto steps = QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            if (!bar->isHidden()) shownSteps.push_back(value);
        });
        OpenKnowledgeBase(file,
                          {{"Category_ID", c.records}, {"Main", {{"term", "M-000113-001", ""}}}});
        // The slot writes to shownSteps, which ends with this pass while the bar lives on, so it
        // must be disconnected here.
        QObject::disconnect(steps);

        std::vector<Node> expected = kFixed;
        expected.insert(expected.end(), c.categories.begin(), c.categories.end());
        auto* tree = form->tvwCategory;
        // The loop below asks for positions up to expected.size(), so a wrong count ends the test
        // first.
        ASSERT_EQ(tree->Count(), int(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Node& n = expected[i];
            EXPECT_EQ(tree->Key(int(i) + 1), n.key);
            EXPECT_EQ(tree->ParentKey(n.key), n.parent) << n.key.toStdString();
            EXPECT_EQ(tree->Text(n.key), n.text) << n.key.toStdString();
            EXPECT_EQ(tree->Expanded(n.key), n.key == "DIV" || n.key == "CATEGORY")
                << n.key.toStdString();
        }
        EXPECT_EQ(tree->SelectedKey(), "DIV");
        // Selecting "DIV" leaves the list to the opener.
        EXPECT_EQ(form->lsvData->Count(), 0);
        EXPECT_TRUE(bar->isHidden());
        // Steps count stored rows, not nodes: four rows give 1, 2, 3, 4, while the single row
        // A-B-C gives just 1 although it adds three nodes.
        std::vector<int> expectedSteps(c.records.size());
        std::iota(expectedSteps.begin(), expectedSteps.end(), 1);
        EXPECT_EQ(shownSteps, expectedSteps);
        if (!c.records.empty()) {
            EXPECT_EQ(bar->Max(), int(c.records.size()));
            EXPECT_EQ(bar->Min(), 0);
        }
    }
}

// A stored Category_ID equal to a fixed key never renames the fixed node: the
// build stops there with the report, and the open still succeeds.
TEST_F(TreeTest, CategoryUnderAFixedKeyStopsTheBuild) {
    for (const char* fixed : {"DIV", "M_DIV", "CATEGORY"}) {
        SCOPED_TRACE(fixed);
        const QString file = path(QString::fromUtf8(fixed) + ".mdb");
        // The file is only made here. The test opens it itself, so that the answer to the report
        // is already queued and the result of OpenDbFile can be checked.
        testsupport::MakeKnowledgeBase(
            file, {{"Category_ID", {{"A", "Alpha"}, {fixed, "Impostor"}, {"Z", "Zed"}}}});
        responder.clearRecords();
        responder.answerMsgBox(platform::ui::mb::OK);

        EXPECT_TRUE(OpenDbFile(file));
        const auto boxes = responder.msgBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        ExpectFailureReport(boxes[0], "OpenDbFile");
        auto* tree = form->tvwCategory;
        for (const Node& n : kFixed) EXPECT_EQ(tree->Text(n.key), n.text) << n.key.toStdString();
        // "A" was added before the clash and stays, "Z" comes after it and is never reached. That
        // leaves the nine fixed nodes and "A", ten in all.
        EXPECT_EQ(tree->Text("A"), "Alpha");
        EXPECT_EQ(GetNodeIndex("Z"), 0);
        EXPECT_EQ(tree->Count(), 10);
        EXPECT_TRUE(form->pgbMain->isHidden());
    }
}

TEST_F(TreeTest, NodeIndexIsThePositionOfTheExactKey) {
    OpenKnowledgeBase(path("kb.mdb"), {{"Category_ID", {{"A", "Alpha"}, {"A-A", "Apple"}}}});
    // Positions start at 1, which leaves 0 for a key that is not there. Neither another letter
    // case ("a") nor the beginning of a key ("A-") counts as a match.
    const std::vector<std::pair<QString, int>> cases = {
        {"DIV", 1},  {"M_DIV_NODIF", 4}, {"CATEGORY", 9}, {"A", 10},
        {"A-A", 11}, {"a", 0},           {"A-", 0},       {"", 0},
    };
    for (const auto& [key, index] : cases) EXPECT_EQ(GetNodeIndex(key), index) << key.toStdString();
}

}  // namespace
