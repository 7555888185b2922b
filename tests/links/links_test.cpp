// SetLinkList: the record window's list of linked items.

#include <gtest/gtest.h>

#include "links/links.h"
#include "platform/ui/forms.h"
#include "records/frmMainData.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// Calls SetLinkList on the list of a loaded record window and compares the resulting rows as text.
// SetUp opens one knowledge base with seven links before it loads the window, so the tests differ
// only in the Object_ID they ask for. The last test removes the link recordset after that and
// looks at the reports instead of the rows.
const QString kQuoted = QStringLiteral("M-24'101-00");

class SetLinkListTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("用語1"), kM1, QStringLiteral("x")},
                   {QStringLiteral("用語2"), kM2, QStringLiteral("x")},
                   {QStringLiteral("引用'符"), kQuoted, QStringLiteral("x")}};
        kb.refDoc = {{QStringLiteral("文献1"), kR1, QStringLiteral("x")}};
        kb.refFile = {{QStringLiteral("a.pdf"), kF1, QStringLiteral("a.pdf")}};
        // Either orientation, the item itself, a linked item that is gone and
        // one of no known kind, and a link that does not touch M1.
        kb.link = {{kR1, kM1},
                   {kM1, kF1},
                   {kM1, kM1},
                   {kM1, QStringLiteral("M-999999-999")},
                   {QStringLiteral("X-240101-001"), kM1},
                   {kM2, kR1},
                   {kQuoted, kM2}};
        OpenKb(kb);
        window = ui::Forms::Load<frmMainData>();
    }
    QStringList Rows() const { return testsupport::Rows(window->lsvLink); }
    frmMainData* window = nullptr;
};

TEST_F(SetLinkListTest, ListsTheOtherItemOfEveryLinkInTableOrder) {
    // A row left from before must be gone afterwards, since the call replaces the contents and
    // does not append to them.
    window->lsvLink->AddRow(QStringLiteral("古い行"), {QString(), QString()});
    SetLinkList(*window->lsvLink, kM1);
    // Five of the seven links touch kM1, and the link to itself gives one row, not two. The kind
    // comes from the ID and the name from the item: the vanished M-999999-999 is still shown as
    // 定義, while the X- ID has neither a known name nor a known kind.
    EXPECT_EQ(
        Rows(),
        (QStringList{QStringLiteral("文献1|文献|") + kR1, QStringLiteral("a.pdf|FILE|") + kF1,
                     QStringLiteral("用語1|定義|") + kM1, QStringLiteral("不明|定義|M-999999-999"),
                     QStringLiteral("不明|不明|X-240101-001")}));
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(SetLinkListTest, QuotesInTheObjectIdAreOnlyData) {
    SetLinkList(*window->lsvLink, kQuoted);
    EXPECT_EQ(Rows(), QStringList{QStringLiteral("用語2|定義|") + kM2});
    // As a piece of a condition this text would match every link; as plain data it matches none.
    SetLinkList(*window->lsvLink, QStringLiteral("' OR ''='"));
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(SetLinkListTest, AnItemWithoutLinksGetsAnEmptyList) {
    SetLinkList(*window->lsvLink, kM1);
    // The call before has put five rows into the list, so a count of zero also proves that they
    // were removed.
    SetLinkList(*window->lsvLink, QStringLiteral("R-240101-009"));
    EXPECT_EQ(window->lsvLink->Count(), 0);
}

TEST_F(SetLinkListTest, AFailureIsReportedUnderItsName) {
    grsLink.reset();
    // Two boxes are expected here. The look-up reports its failure first, then SetLinkList reports
    // one under its own name.
    AnswerOk(2);
    SetLinkList(*window->lsvLink, kM1);
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("LOCATION : GetFilterResult")));
    EXPECT_TRUE(boxes[1].text.contains(QStringLiteral("LOCATION : SetLinkList")));
}

}  // namespace
