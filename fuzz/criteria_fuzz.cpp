// Criteria texts from arbitrary bytes. A refusal (3075 malformed, 3070 an
// unknown field) is an ordinary outcome. Whatever compiles must be a query the
// engine accepts, with exactly the parameters it binds and no value of its own
// in the SQL; and the folding of a Like pattern must agree with that of the
// column (lx_fold) and with normalizing the whole text.

#include <sqlite3.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

// lx_fold, as the database layer registers it for every connection.
void Fold(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    QByteArray folded;
    detail::FoldUtf8ForLike(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                            sqlite3_value_bytes(argv[0]), folded);
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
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
        if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
            sqlite3_create_function_v2(db, "lx_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                       nullptr, &Fold, nullptr, nullptr, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, setup, nullptr, nullptr, nullptr) != SQLITE_OK)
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

void CheckFolding(const char* data, std::size_t size) {
    QByteArray utf8Folded;  // what lx_fold gives, for any bytes a column may hold
    detail::FoldUtf8ForLike(data, qsizetype(size), utf8Folded);
    const QByteArrayView bytes(data, qsizetype(size));
    if (!bytes.isValidUtf8()) return;
    const QString text = QString::fromUtf8(bytes);
    const QString expected = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    if (FoldForLike(text) != expected)
        Fault("FoldForLike differs from normalizing the whole text", text, FoldForLike(text));
    if (utf8Folded != expected.toUtf8())
        Fault("lx_fold differs from normalizing the whole text", text,
              QString::fromUtf8(utf8Folded));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    CheckFolding(bytes, size);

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
