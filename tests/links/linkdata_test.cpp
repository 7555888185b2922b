// LinkData and DeleteLink: one row per linked pair, whichever its
// orientation, and the messages that name the two items.

#include <gtest/gtest.h>

#include "app/globals.h"
#include "links/links.h"
#include "platform/ui/dialogs.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// Calls LinkData and DeleteLink directly, without a window, and compares the return value, the
// boxes and the rows left in the Link table. Open builds a fresh knowledge base with the given
// links, and the answers to expected boxes are queued before the call. A pair counts as the same
// link in both orientations, so the tests store it one way and name it the other. The ID with a
// quote in it serves to show that IDs are matched as plain data.
const QString kQuoted = QStringLiteral("M-24'101-00");
const QString kApp = QStringLiteral("LORIVEX|");
// There is no blank between と and <文献1> here, while the reports have one; the texts are compared
// exactly.
const QString kQuestion = kApp + QStringLiteral("<用語1> と<文献1> をリンクしますか。");
const QString kDuplicate = kApp + QStringLiteral("既に同一のリンクが存在します。");

class LinkTest : public RecordTest {
protected:
    void Open(const std::vector<QStringList>& links) {
        Kb kb;
        kb.main = {{QStringLiteral("用語1"), kM1, QStringLiteral("x")},
                   {QStringLiteral("用語2"), kM2, QStringLiteral("x")},
                   {QStringLiteral("引用'符"), kQuoted, QStringLiteral("x")}};
        kb.refDoc = {{QStringLiteral("文献1"), kR1, QStringLiteral("x")}};
        kb.refFile = {{QStringLiteral("a.pdf"), kF1, QStringLiteral("a.pdf")}};
        // A file of its own each time: a case of a table opens afresh.
        kb.link = links;
        // The names run kb0.mdb, kb1.mdb and so on. The test framework builds a new fixture for
        // each test, so the count starts at 0 again there.
        OpenKb(kb, QStringLiteral("kb%1.mdb").arg(m_files++));
    }

private:
    int m_files = 0;
};

TEST_F(LinkTest, EachModeAsksAndReportsAsItSaysAndWritesOneRow) {
    const struct {
        int mode;
        int answer;  // to the question, 0 when none is asked
        bool linked;
        QStringList boxes;
    } cases[] = {
        {kLinkSilent, 0, true, {}},
        {kLinkAsk, ui::mb::OK, true, {kQuestion}},
        {kLinkAsk, ui::mb::Cancel, false, {kQuestion}},
        {kLinkReport, 0, true, {kApp + QStringLiteral("<用語1> と <文献1> をリンクしました。")}},
        {kLinkAskAndReport,
         ui::mb::OK,
         true,
         {kQuestion, kApp + QStringLiteral("<用語1> と <文献1> をリンクしました。")}},
        {kLinkAskAndReport, ui::mb::Cancel, false, {kQuestion}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " answer " << c.answer);
        // An unrelated link is stored first, to show that LinkData adds its row after it and
        // leaves it as it was.
        Open({{kM2, kF1}});
        responder.clearRecords();
        if (c.answer) responder.answerMsgBox(c.answer);
        // A report box needs an OK of its own. The comparison relies on the two reporting modes
        // not being numbered below kLinkReport, and the other two being below it.
        if (c.linked && c.mode >= kLinkReport) AnswerOk();
        EXPECT_EQ(LinkData(kM1, kR1, c.mode), c.linked);
        EXPECT_EQ(Boxes(), c.boxes);
        std::vector<QStringList> expected{{kM2, kF1}};
        // For kLinkAskAndReport answered with Cancel nothing is added: one box was shown and {kM2,
        // kF1} is still the only row. With OK there are two boxes and two rows.
        if (c.linked) expected.push_back({kM1, kR1});  // Link_Object_ID a, Object_ID b
        EXPECT_EQ(Stored(QStringLiteral("Link")), expected);
        const auto boxes = responder.msgBoxes();
        if (c.answer) {
            // When a question is asked it is the first box, before a report.
            EXPECT_EQ(boxes.front().buttons, ui::mb::OKCancel);
        }
        for (const auto& box : boxes) EXPECT_EQ(box.icon, 0);
    }
}

TEST_F(LinkTest, APairLinkedInEitherOrientationIsNotLinkedAgain) {
    for (const QStringList& existing : {QStringList{kM1, kR1}, QStringList{kR1, kM1}}) {
        SCOPED_TRACE(existing.join(u' ').toStdString());
        Open({existing});
        responder.clearRecords();
        // Asked first, then refused.
        responder.answerMsgBox(ui::mb::OK);
        // The duplicate is looked for only after the question was answered with OK, so this call
        // needs two answers.
        AnswerOk();
        EXPECT_FALSE(LinkData(kM1, kR1, kLinkAsk));
        EXPECT_EQ(Boxes(), (QStringList{kQuestion, kDuplicate}));
        // The refusal is said in every mode, the silent one too.
        AnswerOk(2);
        // The arguments are swapped here, so that with the two stored forms both a matching and a
        // reversed call are covered.
        EXPECT_FALSE(LinkData(kR1, kM1, kLinkSilent));
        EXPECT_FALSE(LinkData(kM1, kR1, kLinkReport));
        // The records were not cleared since the first call; its two boxes are skipped.
        EXPECT_EQ(Boxes().mid(2), (QStringList{kDuplicate, kDuplicate}));
        EXPECT_EQ(Stored(QStringLiteral("Link")), std::vector<QStringList>{existing});
    }
}

TEST_F(LinkTest, AnItemMayBeLinkedToItselfOnce) {
    Open({});
    EXPECT_TRUE(LinkData(kM1, kM1, kLinkSilent));
    AnswerOk();
    // A pair of one item with itself reads the same both ways, so the second call finds the first
    // row and is refused.
    EXPECT_FALSE(LinkData(kM1, kM1, kLinkSilent));
    EXPECT_EQ(Stored(QStringLiteral("Link")), (std::vector<QStringList>{{kM1, kM1}}));
}

TEST_F(LinkTest, QuotesInObjectIdsAreOnlyData) {
    Open({{kQuoted, kM2}});
    AnswerOk();
    // Stored as {kQuoted, kM2} and asked for the other way round. The duplicate is found only if
    // the quote inside the ID does not end the value in the search.
    EXPECT_FALSE(LinkData(kM2, kQuoted, kLinkSilent));
    EXPECT_EQ(Boxes(), QStringList{kDuplicate});
    // A criteria-looking Object_ID matches no item: nothing is linked to it.
    const QString odd = QStringLiteral("' OR ''='");
    responder.clearRecords();
    AnswerOk();
    EXPECT_FALSE(LinkData(odd, kM1, kLinkReport));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral(
                           "LORIVEX データ調査分析部|指定されたデータが見つかりませんでした。")});
    EXPECT_EQ(Stored(QStringLiteral("Link")), (std::vector<QStringList>{{kQuoted, kM2}}));
    AnswerOk();
    EXPECT_TRUE(DeleteLink(kM2, kQuoted));
    EXPECT_TRUE(Stored(QStringLiteral("Link")).empty());
}

TEST_F(LinkTest, AFailureWritesNothingAndIsReportedUnderLinkData) {
    Open({});
    // The look-up of an existing link works on this recordset, so without it LinkData fails before
    // it writes. It is dropped after Open, once the knowledge base is in place.
    grsLink.reset();
    AnswerOk();
    EXPECT_FALSE(LinkData(kM1, kR1, kLinkSilent));
    // Inside the command's transaction the failed look-up is reported once,
    // under its own name, after the rollback.
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("LOCATION : GetFilterResult")));
    EXPECT_TRUE(Stored(QStringLiteral("Link")).empty());
}

TEST_F(LinkTest, DeleteLinkRemovesThePairInEitherOrientationAndAlwaysSaysSo) {
    const QString said = kApp + QStringLiteral("<用語1> と <文献1> のリンクを削除しました。");
    const struct {
        const char* name;
        std::vector<QStringList> links;
    } cases[] = {
        {"as a to b", {{kM2, kF1}, {kM1, kR1}, {kR1, kM2}}},
        {"as b to a", {{kM2, kF1}, {kR1, kM1}, {kR1, kM2}}},
        {"not linked", {{kM2, kF1}, {kR1, kM2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.links);
        responder.clearRecords();
        AnswerOk();
        EXPECT_TRUE(DeleteLink(kM1, kR1));
        EXPECT_EQ(Boxes(), QStringList{said});
        // The same two rows remain in the three cases. {kR1, kM2} shares kR1 with the deleted
        // pair, so a deletion that matched one ID alone would show here.
        EXPECT_EQ(Stored(QStringLiteral("Link")),
                  (std::vector<QStringList>{{kM2, kF1}, {kR1, kM2}}));
    }
}

TEST_F(LinkTest, DeleteLinkReportsAFailureUnderItsName) {
    Open({{kM1, kR1}});
    grsLink.reset();
    AnswerOk();
    EXPECT_FALSE(DeleteLink(kM1, kR1));
    const auto boxes = responder.msgBoxes();
    // The single box is the error: the message that the link was deleted must not appear when the
    // row is still there.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("LOCATION : GetFilterResult")));
    EXPECT_EQ(Stored(QStringLiteral("Link")), (std::vector<QStringList>{{kM1, kR1}}));
}

}  // namespace
