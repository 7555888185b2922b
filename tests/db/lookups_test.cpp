/*
 * Checks how Object_IDs are numbered, how names, categories and free ids are looked up, and how
 * the filter, date and string helpers behave. Most tests open a small knowledge base with literal
 * rows, which also sets the shared recordsets such as grsMain, and then compare the answers.
 * Failures arrive in two ways that the tests keep apart: a thrown platform::Failure, turned into a
 * number by FailureOf, or a message box, for which an answer is queued in responder beforehand. An
 * empty responder record at the end shows that nothing was reported to the user.
 */
#include "db/lookups.h"

#include "app/globals.h"
#include "kbfiles.h"
#include "platform/clock.h"
#include "platform/db/dberrors.h"
#include "platform/db/recordset.h"
#include "platform/failure.h"

namespace ui = platform::ui;
using namespace kbtest;

namespace {

// Gives the number of the Failure that the body throws, or 0 when it returns normally. An
// exception of another type is not caught here and fails the test.
long FailureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const platform::Failure& f) {
        return f.number();
    }
    return 0;
}

// Stores a row with just a name (field 0) and an Object_ID (field 1). The row counts as taken only
// after Update.
void AddItem(const RecordsetPtr& rs, const QString& id) {
    rs->AddNew();
    rs->SetValue(0, QStringLiteral("item"));
    rs->SetValue(1, id);
    rs->Update();
}

class LookupTest : public KbTest {
protected:
    void SetUp() override {
        KbTest::SetUp();
        // New ids carry this day, so the tests below expect 000113 in the middle of each id.
        platform::SetClock(QDateTime(QDate(2000, 1, 13), QTime(9, 30)));
    }
};

TEST_F(LookupTest, ObjectIdTakesTheLowestFreeNumberOfItsKindAndDay) {
    // Another day and another kind do not count.
    OpenKnowledgeBase(path("kb.mdb"), {{"Main", {{"old", "M-000112-001", ""}}},
                                       {"RefDoc", {{"doc", "R-000113-001", ""}}}});
    // Asking for an id stores nothing. AddItem has to take 001 and 002 before the next call can
    // answer 003.
    EXPECT_EQ(CreateObject_ID("M"), "M-000113-001");
    AddItem(grsMain, "M-000113-001");
    AddItem(grsMain, "M-000113-002");
    EXPECT_EQ(CreateObject_ID("M"), "M-000113-003");

    // Delete acts on the current record, so the cursor is first placed on 001. With 002 still
    // stored the answer is the gap, 001, and not 003.
    grsMain->FindFirst("Object_ID ='M-000113-001'");
    grsMain->Delete();
    EXPECT_EQ(CreateObject_ID("M"), "M-000113-001");
    EXPECT_EQ(CreateObject_ID("R"), "R-000113-002");
    EXPECT_EQ(CreateObject_ID("F"), "F-000113-001");
    EXPECT_TRUE(responder.records().empty());
}

TEST_F(LookupTest, ObjectIdFailsWhenAllNumbersOfTheDayAreTaken) {
    std::vector<QStringList> rows;
    // The number is padded to three digits, so 7 becomes M-000113-007 and the loop fills 001 to
    // 999.
    for (int seq = 1; seq <= 999; ++seq)
        rows.push_back({"item", QStringLiteral("M-000113-%1").arg(seq, 3, 10, QChar(u'0')), ""});
    OpenKnowledgeBase(path("kb.mdb"), {{"Main", rows}});

    // The lowest free number would be 1000, which the three digits cannot hold, so the call throws
    // and the table keeps its 999 rows. Kind R is counted on its own and still starts at 001.
    EXPECT_EQ(FailureOf([] { CreateObject_ID("M"); }), platform::errnum::Overflow);
    EXPECT_EQ(grsMain->RecordCount(), 999);
    EXPECT_EQ(CreateObject_ID("R"), "R-000113-001");
    EXPECT_TRUE(responder.records().empty());
}

// A kind without a table, or no knowledge base open, fails once and leaves
// the report to the caller.
TEST_F(LookupTest, ObjectIdWithoutATableFailsAtOnce) {
    // The same error number covers both causes: here no knowledge base is open yet, below one is
    // open but X has no table.
    EXPECT_EQ(FailureOf([] { CreateObject_ID("M"); }), platform::errnum::ObjectNotSet);
    OpenKnowledgeBase(path("kb.mdb"));
    EXPECT_EQ(FailureOf([] { CreateObject_ID("X"); }), platform::errnum::ObjectNotSet);
    EXPECT_TRUE(responder.records().empty());

    responder.answerMsgBox(ui::mb::OK);
    // Unlike CreateObject_ID, ExistCheck reports the failure itself and returns false, the value
    // it also gives for an id already in use.
    EXPECT_FALSE(ExistCheck("X-000113-001"));
    ASSERT_EQ(responder.msgBoxes().size(), 1u);
    ExpectFailureReport(responder.msgBoxes()[0], "ExistCheck");
}

TEST_F(LookupTest, YYMMDDComesFromTheClock) {
    const std::vector<std::pair<QDate, QString>> cases = {
        {QDate(2001, 2, 9), "010209"},
        {QDate(2000, 1, 13), "000113"},
        {QDate(1999, 12, 31), "991231"},
        {QDate(2100, 10, 1), "001001"},
    };
    // The time is the last second of the day, so a result that slipped into the next day would
    // show. Only two digits of the year are kept: 2100 gives 00, just as 2000 does.
    for (const auto& [date, digits] : cases) {
        platform::SetClock(QDateTime(date, QTime(23, 59, 59)));
        EXPECT_EQ(GetYYMMDD(), digits) << date.toString().toStdString();
    }
}

TEST_F(LookupTest, DivNameByKindLetter) {
    struct Case {
        QString id;
        QString shortName, titleName;
    };
    // The letter is compared with its case, so "m" is as unknown as an empty id. The flag chooses
    // between the short name and the window title.
    const std::vector<Case> cases = {
        {"M-000113-001", "定義", "LORIVEX 定義データ管理部"},
        {"R-000113-001", "文献", "LORIVEX 文献データ管理部"},
        {"F-000113-001", "FILE", "LORIVEX ファイルデータ管理部"},
        {"m-000113-001", "不明", "不明"},
        {"", "不明", "不明"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetDivName(c.id, false), c.shortName) << c.id.toStdString();
        EXPECT_EQ(GetDivName(c.id, true), c.titleName) << c.id.toStdString();
    }
}

// Quotes in a value never change what the criteria finds.
TEST_F(LookupTest, NamesAreFoundByExactIdWhateverItHolds) {
    // Each table also holds an Object_ID of another kind: only the table of
    // the kind letter is searched.
    OpenKnowledgeBase(
        path("kb.mdb"),
        {{"Main",
          {{"first", "M-000113-001", ""},
           {"quoted", "M-0'1", ""},
           {"other kind", "X-000113-001", ""},
           {"doc in Main", "R-000113-009", ""},
           {"file in Main", "F-000113-009", ""}}},
         {"RefDoc", {{"doc", "R-000113-001", ""}, {"term in RefDoc", "M-000113-009", ""}}},
         {"RefFile", {{"file", "F-000113-001", ""}}},
         {"Category_ID", {{"A", "Alpha"}, {"B'", "Quote"}}}});
    // An R id stored in Main stays unknown because only RefDoc is asked, while an X id, whose
    // letter has no table of its own, is found in Main. The last two ids would end the quoted
    // value early if their quotes were not escaped; "M' OR Name Like '*" could then match every
    // name.
    const std::vector<std::pair<QString, QString>> names = {
        {"M-000113-001", "first"},
        {"M-0'1", "quoted"},
        {"X-000113-001", "other kind"},
        {"R-000113-001", "doc"},
        {"F-000113-001", "file"},
        {"R-000113-009", "不明"},
        {"F-000113-009", "不明"},
        {"M-000113-009", "不明"},
        {"M-000113-002", "不明"},
        {"M' OR Name Like '*", "不明"},
        {"'", "不明"},
    };
    for (const auto& [id, name] : names) EXPECT_EQ(GetDataName(id), name) << id.toStdString();

    // True means the id is free. R-000113-009 exists in Main but is free all the same, since its
    // own table RefDoc does not hold it.
    const std::vector<std::pair<QString, bool>> free = {
        {"M-000113-001", false}, {"R-000113-001", false},
        {"F-000113-001", false}, {"M-0'1", false},
        {"R-000113-009", true},  {"F-000113-009", true},
        {"M-000113-009", true},  {"M' OR Object_ID Like '*", true},
    };
    for (const auto& [id, isFree] : free) EXPECT_EQ(ExistCheck(id), isFree) << id.toStdString();

    // Category ids are matched by exact case: "a" does not find "A".
    const std::vector<std::pair<QString, QString>> categories = {
        {"A", "Alpha"}, {"B'", "Quote"}, {"a", "不明"}, {"Z' OR Name Like '*", "不明"}};
    for (const auto& [id, name] : categories)
        EXPECT_EQ(GetCategoryName(id).toString(), name) << id.toStdString();
    EXPECT_TRUE(responder.records().empty());
}

TEST_F(LookupTest, LookupsInAnEmptyTableFail) {
    OpenKnowledgeBase(path("kb.mdb"));
    // The three lookups treat an empty table differently. ExistCheck calls the id free without a
    // report, GetDataName shows a report and returns an empty string instead of 不明, and
    // GetCategoryName throws and leaves the report to its caller.
    EXPECT_TRUE(ExistCheck("F-000113-001"));
    EXPECT_TRUE(responder.records().empty());

    responder.answerMsgBox(ui::mb::OK);
    EXPECT_EQ(GetDataName("F-000113-001"), "");
    ASSERT_EQ(responder.msgBoxes().size(), 1u);
    ExpectFailureReport(responder.msgBoxes()[0], "GetDataName");

    EXPECT_EQ(FailureOf([] { GetCategoryName("A"); }), platform::db::err::NoCurrentRecord);
}

TEST_F(LookupTest, FilterResultLeavesTheSourceWhereItWas) {
    OpenKnowledgeBase(path("kb.mdb"), {{"Main",
                                        {{"a", "M-000113-001", "未定義"},
                                         {"b", "M-000113-002", "x"},
                                         {"c", "M-000113-003", "未定義"}}}});
    // The cursor is moved off the first record so that any movement by the filter would be
    // noticed.
    grsMain->MoveLast();
    RecordsetPtr undefined = GetFilterResult(grsMain, "Explanation = '未定義'");
    ASSERT_TRUE(undefined);
    // Rows a and c match, and only the returned recordset is narrowed to them. The criteria text
    // stays set on grsMain, yet its count of 3 and its position on c do not change.
    EXPECT_EQ(undefined->RecordCount(), 2);
    EXPECT_EQ(grsMain->RecordCount(), 3);
    EXPECT_EQ(grsMain->Text(1), "M-000113-003");
    EXPECT_EQ(grsMain->Filter(), "Explanation = '未定義'");

    // One answer for each failing call: criteria that break off after the equals sign, and a
    // missing source. Both give a null recordset with the same report.
    responder.answerMsgBox(ui::mb::OK);
    responder.answerMsgBox(ui::mb::OK);
    EXPECT_FALSE(GetFilterResult(grsMain, "Explanation = "));
    EXPECT_FALSE(GetFilterResult(nullptr, "Name = 'a'"));
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) ExpectFailureReport(box, "GetFilterResult");
}

TEST_F(LookupTest, ExtractStringGivesTheTailAfterTheLastDelimiter) {
    struct Case {
        QString text, delimiter, tail;
        bool message;
    };
    // A text that ends in the delimiter and a text without it both give an empty tail; only the
    // message tells them apart. "B" is not found in "a/b" because case counts.
    const std::vector<Case> cases = {
        {"/data/kb.mdb", "/", "kb.mdb", false},
        {"C:\\data\\kb.mdb", "\\", "kb.mdb", false},
        {"/data//kb.mdb", "/", "kb.mdb", false},
        {"/data/", "/", "", false},
        {"/データ/知識.mdb", "/", "知識.mdb", false},
        {"kb.mdb", "/", "", true},
        {"a/b", "B", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The responder lives through the whole loop, so the boxes of the previous case must go
        // before this one is counted.
        responder.clearRecords();
        if (c.message) responder.answerMsgBox(ui::mb::OK);
        EXPECT_EQ(ExtractString(c.text, c.delimiter), c.tail);
        const auto boxes = responder.msgBoxes();
        ASSERT_EQ(boxes.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(boxes[0].text, "特定文字列の取得に必要な区切文字が見つかりませんでした。");
            EXPECT_EQ(boxes[0].title, "特定文字列抽出処理");
            EXPECT_EQ(boxes[0].buttons, ui::mb::OKOnly);
        }
    }
}

}  // namespace

// After an item is deleted the shared cursor stands on no record; a name asked
// for then is simply not found.
TEST_F(LookupTest, ANameAskedForAfterADeletionIsUnknownWithoutAReport) {
    OpenKnowledgeBase(path("kb.mdb"),
                      {{"Main", {{"first", "M-000113-001", ""}, {"second", "M-000113-002", ""}}}});
    // This lookup is also what places grsMain on the first item, and the Delete that follows
    // relies on it.
    ASSERT_EQ(GetDataName("M-000113-001"), "first");
    grsMain->Delete();
    EXPECT_EQ(GetDataName("M-000113-001"), "不明");
    EXPECT_EQ(GetDataName("M-000113-009"), "不明");
    // The remaining item is still found, so a search can start from a cursor that stands on no
    // record.
    EXPECT_EQ(GetDataName("M-000113-002"), "second");
    EXPECT_TRUE(responder.records().empty());
}
