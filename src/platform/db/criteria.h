#pragma once
// The criteria language of FindFirst and Filter, turned into SQL with bound
// parameters. No text of a criteria ever reaches SQL itself.
//
//   Field = 'text'   exact, binary comparison
//   Field Like 'pat' ASCII * any run, ASCII ? one character, all else literal;
//                    ignoring letter case and the full-/half-width
//                    difference on the folded columns, exact on all others
//   AND, OR, parentheses; keywords in any letter case; blanks optional around
//   operators; a quote inside a value written twice.

#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3;

namespace platform::db {

// How Like folds beyond letter case and width.
struct FoldOptions {
    // Hiragana, katakana and half-width katakana match each other.
    bool kana = false;
};

struct CompiledCriteria {
    QString where;                // SQL with ?1, ?2, ... placeholders
    std::vector<QString> params;  // bound in order
};

// Throws Failure 3075 for a malformed text (parentheses nested deeper than 200
// included) and 3070 for a field that is not a column of `columns` (matched
// case-insensitively, as the engine did).
CompiledCriteria CompileCriteria(const QString& criteria, const QStringList& columns,
                                 FoldOptions fold = {});

// The text columns on which Like folds both sides; the program names them
// once, before its first criteria. None until then.
void SetFoldedColumns(const QStringList& columns);

// The folding applied to both sides of Like on text columns (NFKC, case-folded;
// with kana, katakana then become hiragana).
QString FoldForLike(const QString& text, FoldOptions fold = {});

// A place in a text, in its UTF-16 characters.
struct TextSpan {
    qsizetype start = 0;
    qsizetype length = 0;
};
// Every place of text that a Like '*pattern*' on it finds, in order and not
// overlapping: what the search matched, to be shown where it stands. Each is
// the leftmost and shortest match left after the one before, widened to the
// whole characters of text it was folded from (ｶﾞ for が, ㌔ for キ). A
// pattern of asterisks alone marks nothing.
std::vector<TextSpan> FindLikeMatches(const QString& text, const QString& pattern,
                                      FoldOptions fold = {});
// The text around a place: about `around` characters on each side, "…"
// where the text was cut, line breaks and tabs as blanks.
QString TextAround(const QString& text, TextSpan span, int around = 20);

namespace detail {
// Makes lx_fold(text) and lx_fold_kana(text), the folding of Like for the
// column side, known to a connection.
void RegisterFold(sqlite3* db);
}  // namespace detail

}  // namespace platform::db
