// The criteria language: what each text compiles to, what it finds in a
// table, and the texts it refuses.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "dbtest.h"
#include "platform/db/criteria.h"
#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/db/tablestate.h"

using platform::db::CompileCriteria;
using platform::db::FindLikeMatches;
using platform::db::FoldForLike;
using platform::db::FoldOptions;
using platform::db::TextAround;
using platform::db::TextSpan;
using namespace dbtest;

namespace {

// Field names handed to the compiler, in the table's own spelling. Like ignores case and width on
// Name and Explanation and is exact on the other four. Nome and Path are not in the list, which is
// what the 3070 cases further down rest on.
const QStringList kColumns{"Name",           "Object_ID",   "Explanation",
                           "Link_Object_ID", "Category_ID", "AppName"};

// One accepted text, the exact SQL condition it must give, and the values for ?1, ?2 and so on,
// numbered from left to right. Values stand apart from the SQL text, so a quote inside one is
// plain data.
struct Compiled {
    const char* criteria;
    const char* where;
    QStringList params;
};

class CriteriaCompiles : public ::testing::TestWithParam<Compiled> {};

TEST_P(CriteriaCompiles, ToWhereAndParams) {
    const Compiled& c = GetParam();
    const auto out = CompileCriteria(QString::fromUtf8(c.criteria), kColumns);
    EXPECT_EQ(out.where, QString::fromUtf8(c.where));
    // The compiler returns a std::vector, so its values are copied into a QStringList to compare
    // with the expected list.
    QStringList params(out.params.begin(), out.params.end());
    EXPECT_EQ(params, c.params);
}

// Redundant parentheses leave no trace in the SQL, while each AND or OR group gets one pair. A [
// opens a character class in GLOB, so a literal one is written [[] and M-[1]* becomes M-[[]1]*.
// Wildcards must be told apart before folding: in ＊Ａ? the full-width asterisk folds to a plain *
// and is wrapped as [*] to stay literal, while the ASCII ? remains a wildcard, which gives [*]a?.
INSTANTIATE_TEST_SUITE_P(
    Forms, CriteriaCompiles,
    ::testing::Values(
        // blanks around the operator are optional
        Compiled{"Object_ID ='M-1'", R"("Object_ID" = ?1)", {"M-1"}},
        Compiled{"Object_ID='M-1'", R"("Object_ID" = ?1)", {"M-1"}},
        Compiled{"Object_ID = 'M-1'", R"("Object_ID" = ?1)", {"M-1"}},
        Compiled{"  Object_ID\t=  'M-1'  ", R"("Object_ID" = ?1)", {"M-1"}},
        // field names in any letter case take the table's spelling
        Compiled{"object_id = 'M-1'", R"("Object_ID" = ?1)", {"M-1"}},
        Compiled{"[Object_ID] = 'M-1'", R"("Object_ID" = ?1)", {"M-1"}},
        // AND / OR in any case; AND binds tighter; parentheses
        Compiled{"Object_ID = 'a' OR Link_Object_ID ='b'",
                 R"(("Object_ID" = ?1 OR "Link_Object_ID" = ?2))",
                 {"a", "b"}},
        Compiled{"Name = 'a' or Name = 'b' And Object_ID = 'c'",
                 R"(("Name" = ?1 OR ("Name" = ?2 AND "Object_ID" = ?3)))",
                 {"a", "b", "c"}},
        Compiled{"(Name = 'a' OR Name = 'b') and Object_ID = 'c'",
                 R"((("Name" = ?1 OR "Name" = ?2) AND "Object_ID" = ?3))",
                 {"a", "b", "c"}},
        Compiled{"((Name='a'))", R"("Name" = ?1)", {"a"}},
        // a quote inside a value is written twice
        Compiled{"Name = 'O''Brien'", R"("Name" = ?1)", {"O'Brien"}},
        Compiled{"Name = ''''", R"("Name" = ?1)", {"'"}},
        Compiled{"Name = ''", R"("Name" = ?1)", {""}},
        // a value that looks like SQL stays one value
        Compiled{"Name = 'x'' OR ''a''=''a'", R"("Name" = ?1)", {"x' OR 'a'='a"}},
        Compiled{"Name = '); DROP TABLE Main; --'", R"("Name" = ?1)", {"); DROP TABLE Main; --"}},
        // = is exact: nothing is folded
        Compiled{"Name = 'ＡＢＣ'", R"("Name" = ?1)", {"ＡＢＣ"}},
        // Like on the ID columns: exact GLOB; only ASCII * and ? are wildcards
        Compiled{"Category_ID Like 'A-*'", R"("Category_ID" GLOB ?1)", {"A-*"}},
        Compiled{"Category_ID LIKE 'A?B'", R"("Category_ID" GLOB ?1)", {"A?B"}},
        Compiled{"Object_ID like 'M-[1]*'", R"("Object_ID" GLOB ?1)", {"M-[[]1]*"}},
        Compiled{"Link_Object_ID Like'ｍ＊'", R"("Link_Object_ID" GLOB ?1)", {"ｍ＊"}},
        Compiled{"Category_ID Like 'A*' AND Object_ID = 'M1'",
                 R"(("Category_ID" GLOB ?1 AND "Object_ID" = ?2))",
                 {"A*", "M1"}},
        // Like on Name and Explanation: folded column, folded literal runs
        Compiled{"Name Like '*ABC*'", R"(lx_fold("Name") GLOB ?1)", {"*abc*"}},
        Compiled{"Explanation Like 'ｶﾀﾛｸﾞ'", R"(lx_fold("Explanation") GLOB ?1)", {"カタログ"}},
        Compiled{"Name Like '＊Ａ?'", R"(lx_fold("Name") GLOB ?1)", {"[*]a?"}},
        Compiled{"Name Like '？[x]'", R"(lx_fold("Name") GLOB ?1)", {"[?][[]x]"}},
        Compiled{"Name Like '*O''B*' OR Explanation Like '*O''B*'",
                 R"((lx_fold("Name") GLOB ?1 OR lx_fold("Explanation") GLOB ?2))",
                 {"*o'b*", "*o'b*"}},
        // other columns: exact
        Compiled{"AppName Like 'Abc*'", R"("AppName" GLOB ?1)", {"Abc*"}}));

// With kana the pattern folds katakana to hiragana and the column goes
// through the function that folds it the same way; other columns stay exact.
TEST(CriteriaCompiles, WithKanaFoldsBothSides) {
    const FoldOptions kana{.kana = true};
    const auto folded =
        CompileCriteria("Name Like '*ｶﾀﾛｸﾞ*' OR Explanation Like 'ヽヾア?'", kColumns, kana);
    EXPECT_EQ(folded.where,
              R"((lx_fold_kana("Name") GLOB ?1 OR lx_fold_kana("Explanation") GLOB ?2))");
    EXPECT_EQ(folded.params, (std::vector<QString>{"*かたろぐ*", "ゝゞあ?"}));
    const auto exact = CompileCriteria("Object_ID Like 'カ*' AND Name = 'カ'", kColumns, kana);
    EXPECT_EQ(exact.where, R"(("Object_ID" GLOB ?1 AND "Name" = ?2))");
    EXPECT_EQ(exact.params, (std::vector<QString>{"カ*", "カ"}));
}

// One refused text and its error number: 3075 for a text that breaks the grammar, 3070 for a
// well-formed one that names a field outside kColumns.
struct Refused {
    const char* criteria;
    long number;
};

class CriteriaRefused : public ::testing::TestWithParam<Refused> {};

// FailureOf gives 0 when nothing is thrown, so a text that is wrongly accepted fails here as well.
TEST_P(CriteriaRefused, WithItsNumber) {
    const Refused& r = GetParam();
    EXPECT_EQ(FailureOf([&] { CompileCriteria(QString::fromUtf8(r.criteria), kColumns); }),
              r.number)
        << r.criteria;
}

// In 'it''s the doubled quote stands for a character and does not end the value, so the text runs
// out inside it. The last case has two faults, an unknown field and an unsupported operator, and
// pins down that the grammar error is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Malformed, CriteriaRefused,
    ::testing::Values(Refused{"", 3075}, Refused{"   ", 3075}, Refused{"Name = 'abc", 3075},
                      Refused{"Name = 'it''s", 3075}, Refused{"Name <> 'a'", 3075},
                      Refused{"Name > 'a'", 3075}, Refused{"Name =", 3075}, Refused{"Name", 3075},
                      Refused{"= 'a'", 3075}, Refused{"Name = a", 3075},
                      Refused{"Name = \"a\"", 3075}, Refused{"Name = 'a' junk", 3075},
                      Refused{"Name = 'a' AND", 3075}, Refused{"Name = 'a' OR OR Name = 'b'", 3075},
                      Refused{"(Name = 'a'", 3075}, Refused{"Name = 'a')", 3075},
                      Refused{"()", 3075}, Refused{"Name Like", 3075},
                      Refused{"Name = 'a' 'b'", 3075}, Refused{"NOT Name = 'a'", 3075},
                      Refused{"Name = 'x' OR 'a'='a'", 3075},  // an undoubled quote
                      Refused{"Nome = 'a'", 3070}, Refused{"Name = 'a' OR Path = 'b'", 3070},
                      Refused{"Nome <> 'a'", 3075}));  // malformed before unknown

// Wraps inner in depth pairs of parentheses: Nested(2) gives ((Name = 'a')).
QString Nested(int depth, const QString& inner = QStringLiteral("Name = 'a'")) {
    return QString(depth, u'(') + inner + QString(depth, u')');
}

// Parentheses nest up to 200 deep; deeper texts are refused as malformed
// instead of exhausting the stack.
TEST(CriteriaNesting, RefusesTooDeepAndKeepsTheLimit) {
    // These two texts are malformed at any depth, as nothing closes them; what counts is that the
    // call returns with an error and does not overflow the stack. The 201 balanced pairs after
    // them can be refused for their depth alone.
    EXPECT_EQ(FailureOf([] { CompileCriteria(QString(2516, u'('), kColumns); }), 3075);
    EXPECT_EQ(FailureOf([] { CompileCriteria(QString(100000, u'('), kColumns); }), 3075);
    EXPECT_EQ(FailureOf([] { CompileCriteria(Nested(201), kColumns); }), 3075);
    // The depth error wins over the unknown field, which would otherwise give 3070.
    EXPECT_EQ(FailureOf([] { CompileCriteria(Nested(201, "Nome = 'a'"), kColumns); }), 3075);

    const auto atLimit = CompileCriteria(Nested(200), kColumns);
    EXPECT_EQ(atLimit.where, R"("Name" = ?1)");
    EXPECT_EQ(atLimit.params, std::vector<QString>{"a"});

    // The depth is that of the nesting, not the number of parentheses.
    QStringList siblings;
    // Each sibling goes 200 deep and comes back to the top level before the next OR. A counter
    // that was not lowered at a closing parenthesis would refuse the second sibling.
    for (int i = 0; i < 300; ++i) siblings << Nested(200);
    const auto side = CompileCriteria(siblings.join(" OR "), kColumns);
    EXPECT_EQ(side.params.size(), 300u);
    // The outer pair adds one level to each side, so both reach exactly 200.
    EXPECT_EQ(CompileCriteria("(" + Nested(199) + " AND " + Nested(199) + ")", kColumns).where,
              R"(("Name" = ?1 AND "Name" = ?2))");
}

TEST(FoldForLike, IgnoresCaseAndWidth) {
    EXPECT_EQ(FoldForLike(QStringLiteral("ｶﾀﾛｸﾞ")), FoldForLike(QStringLiteral("カタログ")));
    EXPECT_EQ(FoldForLike(QStringLiteral("ＡＢＣ")), QStringLiteral("abc"));
    EXPECT_EQ(FoldForLike(QStringLiteral("AbC")), QStringLiteral("abc"));
    EXPECT_EQ(FoldForLike(QStringLiteral("１２３")), QStringLiteral("123"));
    EXPECT_EQ(FoldForLike(QString()), QString());
    // Seven characters become five: か and the combining voiced mark join to が, half-width ｶ and
    // its mark join to ガ, Ａ becomes a, and the ideographic space becomes an ASCII one.
    EXPECT_EQ(FoldForLike(QStringLiteral("か\u3099ｶﾞＡ　x")), QStringLiteral("がガa x"));
}

// The folding takes shortcuts for common characters: it must agree with
// NFKC followed by case folding of the whole text, for every character alone
// and next to the characters that take the shortcut.
TEST(FoldForLike, AgreesWithNormalizingTheWholeText) {
    // The slow reference: the whole string is normalized first and then case-folded, with no
    // shortcut.
    auto full = [](const QString& s) {
        return s.normalized(QString::NormalizationForm_KC).toCaseFolded();
    };
    int disagreements = 0;
    // Covers the BMP and planes 1 and 2. Surrogates are skipped because they are not characters on
    // their own.
    for (char32_t c = 1; c < 0x30000; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const QString ch = QString::fromUcs4(&c, 1);
        // Neighbours matter because normalization can join characters: U+3099 alone stays a mark,
        // but after か the pair becomes が. A shortcut that folds one character at a time would miss
        // that.
        for (const QString& s :
             {ch, "か" + ch, "A" + ch + "日", "Ｅ" + ch, ch + "カ", "ｶ" + ch + "ﾞ"}) {
            const QString expected = full(s);
            QByteArray utf8;
            // The UTF-8 variant works on raw bytes and has to give the same result. Both temporary
            // byte arrays live until the call has returned, so the pointer stays valid for its
            // whole length.
            platform::db::detail::FoldUtf8ForLike(s.toUtf8().constData(), s.toUtf8().size(), utf8);
            // The counter goes up only on a disagreement, and the limit keeps the output to nine
            // messages. The check after the loop still sees the full count.
            if ((FoldForLike(s) != expected || utf8 != expected.toUtf8()) && ++disagreements < 10)
                ADD_FAILURE() << "U+" << std::hex << unsigned(c);
        }
    }
    EXPECT_EQ(disagreements, 0);
}

// Kana folding comes after the width and case folding, on both sides alike:
// half-width katakana, voiced ones included, become hiragana.
TEST(FoldForLike, WithKanaFoldsKatakanaToHiragana) {
    const FoldOptions kana{.kana = true};
    EXPECT_EQ(FoldForLike(QStringLiteral("カタカナ・ｶﾞｷﾞﾊﾟ ヽヾ ヵヶ ヴ ヷ ー Ａ"), kana),
              QStringLiteral("かたかな・がぎぱ ゝゞ ゕゖ ゔ ヷ ー a"));
    EXPECT_EQ(FoldForLike(QStringLiteral("㌔"), kana), QStringLiteral("きろ"));
    // Without it, nothing changes.
    EXPECT_EQ(FoldForLike(QStringLiteral("カタカナｶﾞ")), QStringLiteral("カタカナガ"));
    for (const QString& s : {QStringLiteral("ｶﾞｷﾞﾊﾟヽカ㌔"), QStringLiteral("ゃャｬ日本"),
                             QStringLiteral("e\u0301ß")}) {
        const QByteArray utf8 = s.toUtf8();
        QByteArray out;
        platform::db::detail::FoldUtf8ForLike(utf8.constData(), utf8.size(), out, kana);
        EXPECT_EQ(QString::fromUtf8(out), FoldForLike(s, kana)) << s.toStdString();
    }
}

// Matches as Like finds them, in positions of the text itself: a folding that
// changes lengths widens to the whole characters it came from.
struct Matches {
    const char* text;
    const char* pattern;
    bool kana;
    std::vector<std::pair<int, int>> spans;  // start, length
};

class LikeMatches : public ::testing::TestWithParam<Matches> {};

TEST_P(LikeMatches, AreFoundWhereTheyStand) {
    const Matches& m = GetParam();
    std::vector<std::pair<int, int>> found;
    for (const TextSpan& span :
         FindLikeMatches(QString::fromUtf8(m.text), QString::fromUtf8(m.pattern), {.kana = m.kana}))
        found.emplace_back(int(span.start), int(span.length));
    EXPECT_EQ(found, m.spans) << m.text << " / " << m.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LikeMatches,
    ::testing::Values(
        Matches{"abcABCａｂｃ", "abc", false, {{0, 3}, {3, 3}, {6, 3}}},
        Matches{"aaaa", "aa", false, {{0, 2}, {2, 2}}},  // not overlapping
        Matches{"カタカナ かたかな ｶﾀｶﾅ", "かた", false, {{5, 2}}},
        Matches{"カタカナ かたかな ｶﾀｶﾅ", "かた", true, {{0, 2}, {5, 2}, {10, 2}}},
        // a voiced half-width kana is two characters of the text
        Matches{"ｶﾞｷﾞが", "が", true, {{0, 2}, {4, 1}}}, Matches{"ｶﾞｷﾞ", "ガギ", false, {{0, 4}}},
        Matches{"ｶﾞｷﾞ", "カ", false, {}},
        // one character folding into several is marked whole
        Matches{"5㌔の道", "キ", false, {{1, 1}}}, Matches{"5㌔の道", "ロの", false, {{1, 2}}},
        Matches{"\uFB01le file", "FI", false, {{0, 1}, {4, 2}}},
        Matches{"été", "é", false, {{0, 2}, {3, 1}}}, Matches{"😀x😀", "x", false, {{2, 1}}},
        // ? is one character, * the shortest run; full-width ones are literal
        Matches{"a😀b axb ab", "a?b", false, {{0, 4}, {5, 3}}},
        Matches{"東京の大学と東京大学", "東京*大学", false, {{0, 5}, {6, 4}}},
        Matches{"x東京大学y東京大学", "*東京*学*", false, {{1, 4}, {6, 4}}},
        Matches{"a*b ab", "a＊b", false, {{0, 3}}}, Matches{"a?b ab", "a？b", false, {{0, 3}}},
        Matches{"abc", "*", false, {}}, Matches{"abc", "", false, {}},
        Matches{"ab", "abc", false, {}}, Matches{"??x", "?", false, {{0, 1}, {1, 1}, {2, 1}}}));

TEST(TextAround, CutsWithEllipsesAndBlanksForBreaks) {
    const QString text = QStringLiteral("一二三四五\r\n六七\t八九十");
    EXPECT_EQ(TextAround(text, {7, 2}, 2), QStringLiteral("… 六七 八…"));
    EXPECT_EQ(TextAround(text, {0, 1}, 2), QStringLiteral("一二三…"));
    EXPECT_EQ(TextAround(text, {12, 1}, 20), QStringLiteral("一二三四五 六七 八九十"));
    EXPECT_EQ(TextAround(text, {50, 3}, 2), QStringLiteral("…九十"));
    // never half of a surrogate pair, nor a sound mark without its kana
    EXPECT_EQ(TextAround(QStringLiteral("😀ab😀"), {2, 2}, 1), QStringLiteral("😀ab😀"));
    EXPECT_EQ(TextAround(QStringLiteral("xｶﾞyzw"), {3, 1}, 1), QStringLiteral("…ｶﾞyz…"));
}

// What the criteria find in a table.
class CriteriaFinds : public DbTest {
protected:
    // Each row serves a purpose: names in full and half width, a name that is itself an asterisk,
    // a NULL in Name and one in Explanation, an empty Explanation, an Object_ID with brackets, one
    // with a small m, and a value that reads like a condition.
    void SetUp() override {
        DbTest::SetUp();
        Fill(QStringLiteral("Main"), {
                                         {"カタログ", "M-01", "xxabcxx"},
                                         {"ＡＢＣ", "M-02", "O'Brien"},
                                         {"*", "M-03", QVariant()},
                                         {QVariant(), "M-[1]", "x' OR 'a'='a"},
                                         {"ｶﾀﾛｸﾞ二", "m-05", ""},
                                     });
        m_rs = m_db->OpenRecordset(QStringLiteral("Main"));
    }
    // Object_IDs of the rows that match, in table order.
    QStringList Matching(const QString& criteria) {
        // The filter acts on the recordset opened from m_rs, not on m_rs itself, so one m_rs
        // serves any number of calls and each call replaces the filter of the one before.
        m_rs->SetFilter(criteria);
        auto f = m_rs->OpenRecordset();
        return Walk(*f);
    }
    // Open on the whole of Main for the length of a test.
    std::shared_ptr<platform::db::Recordset> m_rs;
};

TEST_F(CriteriaFinds, TextColumnsIgnoreCaseAndWidth) {
    // Without a wildcard the pattern must cover the whole value, so m-05, whose name has one more
    // character, is not found here but is found by the next line.
    EXPECT_EQ(Matching("Name Like 'ｶﾀﾛｸﾞ'"), QStringList({"M-01"}));
    EXPECT_EQ(Matching("Name Like 'カタログ*'"), QStringList({"M-01", "m-05"}));
    EXPECT_EQ(Matching("Name Like 'abc'"), QStringList({"M-02"}));
    EXPECT_EQ(Matching("Explanation Like '*ABC*'"), QStringList({"M-01"}));
    EXPECT_EQ(Matching("Explanation Like '*o''b*'"), QStringList({"M-02"}));
    // a full-width asterisk is a literal character, not a wildcard
    EXPECT_EQ(Matching("Name Like '＊'"), QStringList({"M-03"}));
    // a NULL column never matches, not even "*"
    EXPECT_EQ(Matching("Name Like '*'"), QStringList({"M-01", "M-02", "M-03", "m-05"}));
    // M-03 is left out because its Explanation is NULL, while m-05 is found because an empty
    // string does match "*".
    EXPECT_EQ(Matching("Explanation Like '*'"), QStringList({"M-01", "M-02", "M-[1]", "m-05"}));
}

TEST_F(CriteriaFinds, IdColumnsAndEqualsAreExact) {
    EXPECT_EQ(Matching("Object_ID Like 'M-*'"), QStringList({"M-01", "M-02", "M-03", "M-[1]"}));
    EXPECT_EQ(Matching("Object_ID Like 'm-*'"), QStringList({"m-05"}));
    // If [1] were taken as a character class, this pattern would look for M-1 and miss the row.
    EXPECT_EQ(Matching("Object_ID Like 'M-[1]'"), QStringList({"M-[1]"}));
    EXPECT_EQ(Matching("Object_ID Like 'M-0?'"), QStringList({"M-01", "M-02", "M-03"}));
    EXPECT_EQ(Matching("Name = 'abc'"), QStringList());
    EXPECT_EQ(Matching("Name = 'ＡＢＣ'"), QStringList({"M-02"}));
    EXPECT_EQ(Matching("Object_ID = 'M-01' OR Object_ID = 'm-05'"), QStringList({"M-01", "m-05"}));
    // The parentheses decide the result: without them AND would bind first and M-01 would be found
    // too.
    EXPECT_EQ(Matching("(Object_ID = 'M-01' OR Object_ID = 'M-02') AND Name Like 'abc'"),
              QStringList({"M-02"}));
}

// The doubled quotes make one value, x' OR 'a'='a, which is stored in the Explanation of M-[1] and
// in no Name. Read as a condition it would be true for every row, so the empty result for Name
// shows that it was only compared.
TEST_F(CriteriaFinds, InjectionStaysOneValue) {
    EXPECT_EQ(Matching("Explanation = 'x'' OR ''a''=''a'"), QStringList({"M-[1]"}));
    EXPECT_EQ(Matching("Name = 'x'' OR ''a''=''a'"), QStringList());
    EXPECT_EQ(FailureOf([&] { m_rs->FindFirst("Name = 'x' OR 'a'='a'"); }), 3075);
    EXPECT_EQ(m_db->TableDefs().size(), 7);
}

// The query of FindFirst and Filter is served by an index where one exists.
class CriteriaPlan : public DbTest {
protected:
    // Returns the steps of SQLite's query plan for the criteria, joined into one line. The SQL
    // comes from MatchingRowidsSql and not from a copy in the test, so a change there shows up
    // here.
    QString Plan(const QString& table, const QString& criteria) {
        auto& state = m_db->tableState(table);
        const auto c = CompileCriteria(criteria, state.columns());
        const QByteArray sql =
            ("EXPLAIN QUERY PLAN " + platform::db::detail::MatchingRowidsSql(table, c.where))
                .toUtf8();
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db->handle(), sql.constData(), -1, &stmt, nullptr),
                  SQLITE_OK);
        // The values must be bound before the first step: SQLite can turn GLOB into an index range
        // only when it knows the fixed start of the pattern, such as A- in A-*. Parameters count
        // from 1, and SQLITE_TRANSIENT makes SQLite copy the bytes, as p is gone after each pass.
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            const QByteArray p = c.params[i].toUtf8();
            sqlite3_bind_text(stmt, int(i) + 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        }
        // Each row is one step of the plan, and column 3 holds its description.
        QStringList details;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            details << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
        sqlite3_finalize(stmt);
        return details.join(" | ");
    }
};

TEST_F(CriteriaPlan, UsesTheIndex) {
    // Made here for the case that looks up Category by Object_ID; the other cases rely on the
    // indexes that come with the tables.
    m_db->Execute("CREATE INDEX Category_Object ON Category (Object_ID)");
    const struct {
        const char* table;
        const char* criteria;
    } cases[] = {
        {"Main", "Object_ID ='M-0000000001'"},  {"RefDoc", "Object_ID = 'R-1'"},
        {"Category", "Category_ID Like 'A-*'"}, {"Category", "Category_ID = 'A-1'"},
        {"Category", "Object_ID = 'M-1'"},      {"Category_ID", "Category_ID ='A'"},
        {"Link", "Object_ID = 'M-1'"},
    };
    for (const auto& c : cases) {
        const QString plan = Plan(c.table, c.criteria);
        // SQLite says COVERING when the index alone holds all that the query needs, so both
        // wordings count.
        EXPECT_TRUE(plan.contains("USING INDEX") || plan.contains("USING COVERING INDEX"))
            << c.table << ": " << c.criteria << " -> " << plan.toStdString();
        // Needed besides the check above, since a plan can also read SCAN ... USING INDEX, which
        // walks the whole index instead of seeking in it.
        EXPECT_FALSE(plan.startsWith("SCAN")) << plan.toStdString();
    }
}

}  // namespace
