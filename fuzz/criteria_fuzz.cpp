// Criteria texts from arbitrary bytes. A refusal (3075 malformed, 3070 an
// unknown field) is an ordinary outcome. Whatever compiles must be a query the
// engine accepts, with exactly the parameters it binds and no value of its own
// in the SQL; and the folding of a Like pattern must agree with that of the
// column (lx_fold, lx_fold_kana) and with normalizing the whole text. Bytes
// with a NUL among them are also a text and a pattern: the places
// FindLikeMatches gives lie in the text, ascending and apart, and there is one
// exactly when Like finds the pattern in the text.

#include <sqlite3.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/db/criteria.h"
#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/failure.h"

namespace {

using namespace platform::db;

// The columns of the tables the program filters: the ID columns, the folded
// text columns and one other.
const QStringList kColumns{"Name",           "Object_ID",   "Explanation",
                           "Link_Object_ID", "Category_ID", "AppName"};

// As the program gives them before main.
[[maybe_unused]] const bool kFoldedColumnsGiven = [] {
    SetFoldedColumns({"Name", "Explanation"});
    return true;
}();

[[noreturn]] void Fault(const char* what, const QString& criteria, const QString& detail = {}) {
    std::fprintf(stderr, "fuzz_criteria: %s\n  criteria: %s\n  %s\n", what,
                 criteria.toUtf8().constData(), detail.toUtf8().constData());
    std::abort();
}

// One in-memory table for the whole run, with a few rows for the query to walk.
sqlite3* Engine() {
    static sqlite3* const db = [] {
        sqlite3* db = nullptr;
        const char* setup =
            "CREATE TABLE Main (Name TEXT, Object_ID TEXT, Explanation TEXT, Link_Object_ID TEXT,"
            " Category_ID TEXT, AppName TEXT);"
            "INSERT INTO Main VALUES ('カタログ', 'M-01', 'ＡＢＣ', 'M-02', 'A-1', 'x');"
            "INSERT INTO Main VALUES ('ｶﾀﾛｸﾞ', 'M-[1]', NULL, '*', '?', '''');"
            "INSERT INTO Main VALUES (NULL, NULL, 'か\xE3\x82\x99', '', 'A-*', 'Ab');";
        if (sqlite3_open(":memory:", &db) != SQLITE_OK)
            Fault("cannot open the engine", {}, QString::fromUtf8(sqlite3_errmsg(db)));
        detail::RegisterFold(db);  // as the database layer does for every connection
        if (sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fault("cannot set up the engine", {}, QString::fromUtf8(sqlite3_errmsg(db)));
        return db;
    }();
    return db;
}

void CheckQuery(const QString& criteria, const CompiledCriteria& compiled) {
    // Values travel only as parameters; the SQL quotes names with " alone.
    if (compiled.where.contains(u'\'')) Fault("a value reached the SQL", criteria, compiled.where);
    sqlite3* db = Engine();
    const QByteArray sql =
        detail::MatchingRowidsSql(QStringLiteral("Main"), compiled.where).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        Fault("the engine refuses the query", criteria,
              compiled.where + " : " + QString::fromUtf8(sqlite3_errmsg(db)));
    if (std::size_t(sqlite3_bind_parameter_count(stmt)) != compiled.params.size())
        Fault("parameters and placeholders differ", criteria, compiled.where);
    for (std::size_t i = 0; i < compiled.params.size(); ++i) {
        const QByteArray p = compiled.params[i].toUtf8();
        sqlite3_bind_text(stmt, int(i) + 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        Fault("the query fails", criteria, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(stmt);
}

// Katakana as hiragana, by the definition the folding follows.
QString KanaFolded(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x30A1 && u <= 0x30F6) || u == 0x30FD || u == 0x30FE)
            c = QChar(char16_t(u - 0x60));
    }
    return text;
}

void CheckFolding(const char* data, std::size_t size) {
    const QByteArrayView bytes(data, qsizetype(size));
    for (const bool kana : {false, true}) {
        QByteArray utf8Folded;  // what lx_fold gives, for any bytes a column may hold
        detail::FoldUtf8ForLike(data, qsizetype(size), utf8Folded, {.kana = kana});
        if (!bytes.isValidUtf8()) continue;
        const QString text = QString::fromUtf8(bytes);
        QString expected = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
        if (kana) expected = KanaFolded(expected);
        const QString folded = FoldForLike(text, {.kana = kana});
        if (folded != expected)
            Fault("FoldForLike differs from normalizing the whole text", text, folded);
        if (utf8Folded != expected.toUtf8())
            Fault("lx_fold differs from normalizing the whole text", text,
                  QString::fromUtf8(utf8Folded));
    }
}

// Whether Like '*pattern*' on the text, compiled as the program compiles it,
// finds it in the engine.
bool LikeFinds(const QString& text, const QString& pattern, FoldOptions fold) {
    QString quoted = pattern;
    quoted.replace(u'\'', QStringLiteral("''"));
    const CompiledCriteria compiled =
        CompileCriteria("Name Like '*" + quoted + "*'", kColumns, fold);
    const QByteArray sql =
        (QStringLiteral("SELECT ") +
         QString(compiled.where).replace(QStringLiteral("\"Name\""), QStringLiteral("?2")))
            .toUtf8();
    sqlite3* db = Engine();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        Fault("the engine refuses the match", pattern, QString::fromUtf8(sqlite3_errmsg(db)));
    const QByteArray p = compiled.params.front().toUtf8(), t = text.toUtf8();
    sqlite3_bind_text(stmt, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 1;
    sqlite3_finalize(stmt);
    return found;
}

void CheckMatches(const char* data, std::size_t size) {
    // The first byte chooses the folding, a NUL ends the text.
    if (size < 2) return;
    const auto* nul = static_cast<const char*>(std::memchr(data + 1, 0, size - 1));
    if (!nul) return;
    const FoldOptions fold{.kana = (data[0] & 1) != 0};
    const QString text = QString::fromUtf8(data + 1, nul - data - 1);
    // The engine's GLOB ends a text at a NUL, so the pattern ends there too.
    const char* end = static_cast<const char*>(std::memchr(nul + 1, 0, data + size - nul - 1));
    const QString pattern = QString::fromUtf8(nul + 1, (end ? end : data + size) - nul - 1);
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    auto insidePair = [&](qsizetype at) {
        return at > 0 && at < text.size() && QChar::isLowSurrogate(s[at]) &&
               QChar::isHighSurrogate(s[at - 1]);
    };
    qsizetype last = 0;
    const std::vector<TextSpan> spans = FindLikeMatches(text, pattern, fold);
    for (const TextSpan& span : spans) {
        if (span.start < last || span.length <= 0 || span.start + span.length > text.size())
            Fault("a place outside the text, out of order or overlapping", pattern, text);
        if (insidePair(span.start) || insidePair(span.start + span.length))
            Fault("a place cuts a surrogate pair", pattern, text);
        last = span.start + span.length;
        const QString around = TextAround(text, span);
        if (around.contains(u'\n') || around.contains(u'\r') || around.contains(u'\t'))
            Fault("a break left in the text around a place", pattern, around);
    }
    // A pattern of asterisks alone has no place to show.
    if (QString(pattern).remove(u'*').isEmpty()) return;
    if (spans.empty() == LikeFinds(text, pattern, fold))
        Fault(spans.empty() ? "Like finds what FindLikeMatches does not"
                            : "FindLikeMatches finds what Like does not",
              pattern, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    CheckFolding(bytes, size);
    CheckMatches(bytes, size);

    const QString criteria = QString::fromUtf8(bytes, qsizetype(size));
    CompiledCriteria compiled;
    try {
        compiled = CompileCriteria(criteria, kColumns);
    } catch (const platform::Failure& e) {
        if (e.number() != err::SyntaxError && e.number() != err::UnknownField)
            Fault("refused with another number", criteria, QString::number(e.number()));
        return 0;
    }
    CheckQuery(criteria, compiled);
    return 0;
}
