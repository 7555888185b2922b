#include "platform/db/criteria.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/failure.h"

namespace platform::db {
namespace {

enum class Tok { End, Ident, Text, Equals, Open, Close };

struct Token {
    Tok kind = Tok::End;
    QString text;  // identifier or the unquoted value
};

[[noreturn]] void Malformed(const QString& criteria, const QString& why) {
    throw Failure(err::SyntaxError, why + QStringLiteral(" in criteria: ") + criteria);
}

std::vector<Token> Tokenize(const QString& s) {
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'=') {
            out.push_back({Tok::Equals, {}});
            ++i;
        } else if (c == u'(') {
            out.push_back({Tok::Open, {}});
            ++i;
        } else if (c == u')') {
            out.push_back({Tok::Close, {}});
            ++i;
        } else if (c == u'\'') {
            QString value;
            ++i;
            for (;;) {
                if (i >= n) Malformed(s, QStringLiteral("unbalanced quote"));
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        value += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            out.push_back({Tok::Text, value});
        } else if (c == u'[') {
            // A bracketed field name, as the engine also accepted.
            const qsizetype close = s.indexOf(u']', i + 1);
            if (close < 0) Malformed(s, QStringLiteral("unbalanced bracket"));
            const QString name = s.mid(i + 1, close - i - 1).trimmed();
            if (name.isEmpty()) Malformed(s, QStringLiteral("empty field name"));
            out.push_back({Tok::Ident, name});
            i = close + 1;
        } else if (c.isLetter() || c == u'_') {
            const qsizetype start = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_')) ++i;
            out.push_back({Tok::Ident, s.mid(start, i - start)});
        } else {
            Malformed(s, QStringLiteral("unexpected \"%1\"").arg(c));
        }
    }
    out.push_back({Tok::End, {}});
    return out;
}

bool IsKeyword(const Token& t, const char* word) {
    return t.kind == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QStringList& FoldedColumns() {
    static QStringList columns;
    return columns;
}

// Like ignores letter case and width on the folded text columns; on every
// other column (the ID columns among them) it is exact, and then a GLOB whose
// fixed prefix an index on the column can serve.
bool IsFoldedColumn(const QString& column) {
    return FoldedColumns().contains(column);
}

// A Like pattern as a GLOB pattern in which only ASCII * and ? are wildcards.
QString ExactGlob(const QString& pattern) {
    QString out;
    out.reserve(pattern.size() + 4);
    for (const QChar c : pattern) {
        if (c == u'[')
            out += QLatin1String("[[]");
        else
            out += c;
    }
    return out;
}

void AppendLiteral(QString& out, const QString& folded) {
    for (const QChar c : folded) {
        if (c == u'[')
            out += QLatin1String("[[]");
        else if (c == u'*')
            out += QLatin1String("[*]");
        else if (c == u'?')
            out += QLatin1String("[?]");
        else
            out += c;
    }
}

// A Like pattern as its wildcards and its literal runs, each run folded on
// its own: a character that folds into a wildcard (a full-width asterisk)
// stays literal.
struct PatternPart {
    QChar wildcard;  // '*' or '?'; null for a literal run
    QString literal;
};
std::vector<PatternPart> FoldedPattern(const QString& pattern, FoldOptions fold) {
    std::vector<PatternPart> parts;
    QString run;
    auto flush = [&] {
        if (!run.isEmpty()) parts.push_back({QChar(), FoldForLike(run, fold)});
        run.clear();
    };
    for (const QChar c : pattern) {
        if (c == u'*' || c == u'?') {
            flush();
            parts.push_back({c, {}});
        } else {
            run += c;
        }
    }
    flush();
    return parts;
}

// The same as a GLOB pattern.
QString FoldedGlob(const QString& pattern, FoldOptions fold) {
    QString out;
    for (const PatternPart& part : FoldedPattern(pattern, fold)) {
        if (part.wildcard.isNull())
            AppendLiteral(out, part.literal);
        else
            out += part.wildcard;
    }
    return out;
}

// Parentheses nest by recursion; deeper than any criteria a person writes,
// a text is refused before it can exhaust the stack.
constexpr int kMaxNesting = 200;

class Parser {
public:
    Parser(const QString& criteria, const QStringList& columns, FoldOptions fold)
        : m_criteria(criteria), m_columns(columns), m_fold(fold), m_tokens(Tokenize(criteria)) {}

    CompiledCriteria Compile() {
        if (peek().kind == Tok::End) Malformed(m_criteria, QStringLiteral("empty criteria"));
        CompiledCriteria out;
        out.where = Or();
        if (peek().kind != Tok::End) Malformed(m_criteria, QStringLiteral("text after the end"));
        // Only a well-formed text gets as far as the question of its fields.
        if (!m_unknownField.isEmpty())
            throw Failure(
                err::UnknownField,
                QStringLiteral("unknown field %1 in criteria: %2").arg(m_unknownField, m_criteria));
        out.params = std::move(m_params);
        return out;
    }

private:
    const Token& peek() const { return m_tokens[m_next]; }
    Token take() { return m_tokens[m_next++]; }

    QString Or() {
        QStringList parts{And()};
        while (IsKeyword(peek(), "OR")) {
            take();
            parts << And();
        }
        return parts.size() == 1
                   ? parts.front()
                   : QLatin1Char('(') + parts.join(QLatin1String(" OR ")) + QLatin1Char(')');
    }

    QString And() {
        QStringList parts{Factor()};
        while (IsKeyword(peek(), "AND")) {
            take();
            parts << Factor();
        }
        return parts.size() == 1
                   ? parts.front()
                   : QLatin1Char('(') + parts.join(QLatin1String(" AND ")) + QLatin1Char(')');
    }

    QString Factor() {
        if (peek().kind == Tok::Open) {
            take();
            if (++m_depth > kMaxNesting)
                Malformed(m_criteria, QStringLiteral("parentheses nested too deep"));
            QString inner = Or();
            if (take().kind != Tok::Close) Malformed(m_criteria, QStringLiteral("missing )"));
            --m_depth;
            return inner;
        }
        const Token field = take();
        if (field.kind != Tok::Ident || IsKeyword(field, "AND") || IsKeyword(field, "OR") ||
            IsKeyword(field, "LIKE"))
            Malformed(m_criteria, QStringLiteral("a field name expected"));
        bool like = false;
        if (peek().kind == Tok::Equals) {
            take();
        } else if (IsKeyword(peek(), "LIKE")) {
            take();
            like = true;
        } else {
            Malformed(m_criteria, QStringLiteral("= or Like expected"));
        }
        const Token value = take();
        if (value.kind != Tok::Text)
            Malformed(m_criteria, QStringLiteral("a quoted value expected"));

        const QString column = Column(field.text);
        const QString param = QStringLiteral("?%1").arg(m_params.size() + 1);
        const QString quoted = detail::QuoteName(column);
        if (!like) {
            m_params.push_back(value.text);
            return quoted + QLatin1String(" = ") + param;
        }
        if (IsFoldedColumn(column)) {
            m_params.push_back(FoldedGlob(value.text, m_fold));
            return (m_fold.kana ? QLatin1String("lx_fold_kana(") : QLatin1String("lx_fold(")) +
                   quoted + QLatin1String(") GLOB ") + param;
        }
        m_params.push_back(ExactGlob(value.text));
        return quoted + QLatin1String(" GLOB ") + param;
    }

    // The table's own spelling of a field name.
    QString Column(const QString& name) {
        for (const QString& c : m_columns)
            if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
        if (m_unknownField.isEmpty()) m_unknownField = name;
        return name;
    }

    const QString& m_criteria;
    const QStringList& m_columns;
    const FoldOptions m_fold;
    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
    int m_depth = 0;  // parentheses open around the current factor
    std::vector<QString> m_params;
    QString m_unknownField;
};

}  // namespace

CompiledCriteria CompileCriteria(const QString& criteria, const QStringList& columns,
                                 FoldOptions fold) {
    return Parser(criteria, columns, fold).Compile();
}

namespace {

// Characters whose folding is known without normalizing, and that never
// combine with the character before them: ASCII, the kana, the CJK
// ideographs of U+3400..U+9FFF and Japanese punctuation stay as they are (ASCII letters fold to
// small letters); the full-width forms of ASCII and the ideographic space
// become ASCII, the half-width katakana (not their sound marks) full-width
// ones. A run of other characters is normalized on its own together with the
// character before it.
bool FoldsAlone(char16_t c) {
    return c < 0x80 || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FC) ||
           (c >= 0x3400 && c <= 0x9FFF) || (c >= 0x3000 && c <= 0x3002) ||
           (c >= 0x3005 && c <= 0x3011) || (c >= 0xFF01 && c <= 0xFF5E) ||
           (c >= 0xFF61 && c <= 0xFF9D);
}

// The full-width forms of U+FF61..U+FF9D, as NFKC gives them.
char16_t HalfWidthKana(char16_t c) {
    static const std::array<char16_t, 0xFF9D - 0xFF61 + 1> table = [] {
        std::array<char16_t, 0xFF9D - 0xFF61 + 1> t{};
        for (char16_t k = 0xFF61; k <= 0xFF9D; ++k)
            t[k - 0xFF61] =
                QString(QChar(k)).normalized(QString::NormalizationForm_KC).at(0).unicode();
        return t;
    }();
    return table[c - 0xFF61];
}

char16_t FoldAlone(char16_t c) {
    if (c >= 0xFF61) return HalfWidthKana(c);
    if (c >= 0xFF01)
        c = char16_t(c - 0xFEE0);
    else if (c == 0x3000)
        c = u' ';
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Katakana as hiragana, on text already normalized (the half-width forms
// have become full-width ones by then). ヷ..ヺ have no hiragana and stay.
constexpr char16_t KanaFold(char16_t c) {
    return (c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE ? char16_t(c - 0x60) : c;
}

void KanaFold(QString& text) {
    for (QChar& c : text) c = QChar(KanaFold(c.unicode()));
}

QString NormalizeFold(const QString& run) {
    return run.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

bool IsHigh(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

// The length of the code point at i (a lone surrogate counts as one).
qsizetype PointLength(const char16_t* s, qsizetype n, qsizetype i) {
    return IsHigh(s[i]) && i + 1 < n && IsLow(s[i + 1]) ? 2 : 1;
}

// A character that joins the one before it in normalization: a combining
// mark, or a half-width sound mark, which NFKC makes one.
bool JoinsPrevious(const char16_t* s, qsizetype n, qsizetype i) {
    if (s[i] == 0xFF9E || s[i] == 0xFF9F) return true;
    const char32_t cp = PointLength(s, n, i) == 2 ? QChar::surrogateToUcs4(s[i], s[i + 1]) : s[i];
    return QChar::combiningClass(cp) != 0;
}

// Where each unit of a run's folding came from: each character with the
// marks that join it, when folding them one by one gives the same as the
// whole run; otherwise the whole run, for every unit.
void MapRun(const QString& text, qsizetype start, qsizetype end, const QString& folded,
            std::vector<qsizetype>& from) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    std::vector<std::pair<qsizetype, qsizetype>> groups;  // (start, length of its folding)
    QString joined;
    for (qsizetype i = start; i < end;) {
        qsizetype j = i + PointLength(s, n, i);
        while (j < end && JoinsPrevious(s, n, j)) j += PointLength(s, n, j);
        const QString part = NormalizeFold(text.mid(i, j - i));
        joined += part;
        groups.emplace_back(i, part.size());
        i = j;
    }
    if (joined != folded) {
        from.insert(from.end(), std::size_t(folded.size()), start);
        return;
    }
    for (const auto& [at, length] : groups) from.insert(from.end(), std::size_t(length), at);
}

// The folding of each UTF-16 unit that folds alone, kNotAlone for the others:
// one look-up a character where a long text is folded (U+FFFF is no
// folding's result).
constexpr char16_t kNotAlone = 0xFFFF;
const std::array<char16_t, 0x10000>& AloneFolding(bool kana) {
    static const auto make = [](bool kana) {
        auto table = std::make_unique<std::array<char16_t, 0x10000>>();
        for (char32_t c = 0; c < 0x10000; ++c) {
            const auto u = char16_t(c);
            (*table)[c] = !FoldsAlone(u) ? kNotAlone : kana ? KanaFold(FoldAlone(u)) : FoldAlone(u);
        }
        return table;
    };
    static const auto plain = make(false), withKana = make(true);
    return kana ? *withKana : *plain;
}

// The folding of Like; with `from`, also the original position of the
// character each folded unit comes from.
QString Fold(const QString& text, FoldOptions fold, std::vector<qsizetype>* from) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // Written through pointers, as FoldUtf8 does: the shortcut characters
    // never grow, and the buffers grow before a normalized run is copied in.
    QString out(n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    if (from) from->resize(std::size_t(n) + 1);
    qsizetype at = 0;
    qsizetype i = 0;
    std::vector<qsizetype> runFrom;
    const std::array<char16_t, 0x10000>& alone = AloneFolding(fold.kana);
    while (i < n) {
        if (const char16_t f = alone[s[i]]; f != kNotAlone) {
            if (from) (*from)[std::size_t(at)] = i;
            o[at++] = f;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && alone[s[j]] == kNotAlone) ++j;
        // The character before the run may combine with it (か + ゙).
        const qsizetype start = i > 0 ? i - 1 : i;
        if (start < i) --at;
        QString run = NormalizeFold(text.mid(start, j - start));
        if (from) {
            runFrom.clear();
            MapRun(text, start, j, run, runFrom);
        }
        if (fold.kana) KanaFold(run);
        if (at + run.size() + (n - j) > out.size()) {
            out.resize(at + run.size() + (n - j));
            o = reinterpret_cast<char16_t*>(out.data());
            if (from) from->resize(std::size_t(out.size()) + 1);
        }
        if (from) std::copy(runFrom.begin(), runFrom.end(), from->begin() + at);
        std::copy(run.utf16(), run.utf16() + run.size(), o + at);
        at += run.size();
        i = j;
    }
    out.resize(at);
    if (from) {
        from->resize(std::size_t(at) + 1);
        from->back() = n;
    }
    return out;
}

// One stretch of a pattern between its asterisks: literal runs and single
// characters (?), in order.
using Stretch = std::vector<PatternPart>;

// Whether the stretch matches the folded text at `at`; its end when it does.
bool MatchesAt(const Stretch& stretch, QStringView text, qsizetype at, qsizetype& end) {
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    for (const PatternPart& part : stretch) {
        if (!part.wildcard.isNull()) {
            if (at >= text.size()) return false;
            at += PointLength(s, text.size(), at);
        } else {
            if (!text.sliced(at).startsWith(part.literal)) return false;
            at += part.literal.size();
        }
    }
    end = at;
    return true;
}

// The first place at or after `from` where the stretch matches.
bool FindStretch(const Stretch& stretch, QStringView text, qsizetype from, qsizetype& start,
                 qsizetype& end) {
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    // The first literal run finds the candidates; the single characters
    // before it are counted back from there.
    std::size_t first = 0;
    while (first < stretch.size() && !stretch[first].wildcard.isNull()) ++first;
    if (first == stretch.size()) {
        start = from;
        return MatchesAt(stretch, text, from, end);
    }
    for (qsizetype at = text.indexOf(stretch[first].literal, from); at >= 0;
         at = text.indexOf(stretch[first].literal, at + 1)) {
        qsizetype back = at;
        std::size_t counted = 0;
        for (; counted < first && back > from; ++counted)
            back -= back - 2 >= from && IsLow(s[back - 1]) && IsHigh(s[back - 2]) ? 2 : 1;
        if (counted < first) continue;  // too close to `from` for them
        if (MatchesAt(stretch, text, back, end)) {
            start = back;
            return true;
        }
    }
    return false;
}

}  // namespace

void SetFoldedColumns(const QStringList& columns) {
    FoldedColumns() = columns;
}

QString FoldForLike(const QString& text, FoldOptions fold) {
    return Fold(text, fold, nullptr);
}

std::vector<TextSpan> FindLikeMatches(const QString& text, const QString& pattern,
                                      FoldOptions fold) {
    std::vector<TextSpan> out;
    // The asterisks split the pattern into stretches, each found after the
    // one before: the first place of the first stretch from which all the
    // others follow, each as early as it can, is the leftmost and shortest
    // match.
    std::vector<Stretch> stretches(1);
    for (PatternPart& part : FoldedPattern(pattern, fold)) {
        if (part.wildcard == u'*')
            stretches.emplace_back();
        else if (!part.wildcard.isNull() || !part.literal.isEmpty())
            stretches.back().push_back(std::move(part));
    }
    std::erase_if(stretches, [](const Stretch& s) { return s.empty(); });
    if (stretches.empty()) return out;

    std::vector<qsizetype> from;
    const QString folded = Fold(text, fold, &from);
    const QStringView view(folded);
    const qsizetype size = folded.size();
    qsizetype cursor = 0;
    for (;;) {
        qsizetype start = 0, end = 0;
        if (!FindStretch(stretches.front(), view, cursor, start, end)) break;
        bool whole = true;
        for (std::size_t k = 1; whole && k < stretches.size(); ++k) {
            qsizetype s = 0;
            whole = FindStretch(stretches[k], view, end, s, end);
        }
        if (!whole) break;
        // Back to whole characters of the text: from the start of the one
        // the match begins in to the end of the one it ends in.
        qsizetype next = end;
        while (next < size && from[std::size_t(next)] == from[std::size_t(end - 1)]) ++next;
        const qsizetype textStart = from[std::size_t(start)];
        const qsizetype textEnd = from[std::size_t(next)];
        out.push_back({textStart, textEnd - textStart});
        cursor = next;
    }
    return out;
}

QString TextAround(const QString& text, TextSpan span, int around) {
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    const qsizetype spanStart = std::clamp<qsizetype>(span.start, 0, n);
    const qsizetype spanEnd = std::clamp<qsizetype>(span.start + span.length, spanStart, n);
    qsizetype from = std::max<qsizetype>(0, spanStart - std::max(around, 0));
    qsizetype to = std::min(n, spanEnd + std::max(around, 0));
    // Never inside a surrogate pair, nor between a character and its marks.
    while (from > 0 && (IsLow(s[from]) || JoinsPrevious(s, n, from))) --from;
    while (to < n && (IsLow(s[to]) || JoinsPrevious(s, n, to))) ++to;
    QString out;
    out.reserve(to - from + 2);
    if (from > 0) out += QChar(0x2026);
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = s[i];
        if (c == u'\r' && i + 1 < to && s[i + 1] == u'\n') continue;  // CR LF is one break
        out += c == u'\r' || c == u'\n' || c == u'\t' || c == 0x2028 || c == 0x2029 ? QChar(u' ')
                                                                                    : QChar(c);
    }
    if (to < n) out += QChar(0x2026);
    return out;
}

namespace detail {

namespace {

template <bool Kana>
void FoldUtf8(const char* text, qsizetype n, QByteArray& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // Written through a pointer: the shortcut characters never grow, and the
    // buffer grows before a normalized run is copied in.
    out.resize(n);
    char* o = out.data();
    qsizetype at = 0;
    qsizetype prevIn = -1, prevOut = 0;  // the last character that took the shortcut
    qsizetype i = 0;
    // The length of the character at i; `code` its value when it takes the
    // shortcut, else -1.
    auto decode = [p, n](qsizetype i, int& code) -> qsizetype {
        const unsigned char b = p[i];
        if (b < 0x80) {
            code = b;
            return 1;
        }
        code = -1;
        if ((b & 0xF0) == 0xE0 && i + 2 < n && (p[i + 1] & 0xC0) == 0x80 &&
            (p[i + 2] & 0xC0) == 0x80) {
            const auto c =
                char16_t(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            if (c >= 0x800 && FoldsAlone(c)) code = c;
            return 3;
        }
        qsizetype len = 1;  // any other sequence, whole or broken
        while (i + len < n && (p[i + len] & 0xC0) == 0x80) ++len;
        return len;
    };
    while (i < n) {
        int c;
        const qsizetype len = decode(i, c);
        if (c >= 0) {
            prevIn = i;
            prevOut = at;
            char16_t f = FoldAlone(char16_t(c));
            if constexpr (Kana) f = KanaFold(f);
            if (f == c) {
                for (qsizetype k = 0; k < len; ++k) o[at++] = text[i + k];
            } else if (f < 0x80) {
                o[at++] = char(f);  // full-width forms of ASCII, small letters
            } else {                // kana: three bytes as before
                o[at++] = char(0xE0 | (f >> 12));
                o[at++] = char(0x80 | ((f >> 6) & 0x3F));
                o[at++] = char(0x80 | (f & 0x3F));
            }
            i += len;
            continue;
        }
        qsizetype j = i + len;
        while (j < n) {
            int d;
            const qsizetype l = decode(j, d);
            if (d >= 0) break;
            j += l;
        }
        const qsizetype start = prevIn >= 0 ? prevIn : i;  // with the character before the run
        if (start < i) at = prevOut;
        QString runText = NormalizeFold(QString::fromUtf8(text + start, j - start));
        if constexpr (Kana) KanaFold(runText);
        const QByteArray run = runText.toUtf8();
        if (at + run.size() + (n - j) > out.size()) {
            out.resize(at + run.size() + (n - j));
            o = out.data();
        }
        std::memcpy(o + at, run.constData(), std::size_t(run.size()));
        at += run.size();
        prevIn = -1;
        i = j;
    }
    out.resize(at);
}

template <bool Kana>
void FoldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    static thread_local QByteArray folded;  // reused from row to row
    FoldUtf8<Kana>(text, sqlite3_value_bytes(argv[0]), folded);
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

void FoldUtf8ForLike(const char* text, qsizetype n, QByteArray& out, FoldOptions fold) {
    if (fold.kana)
        FoldUtf8<true>(text, n, out);
    else
        FoldUtf8<false>(text, n, out);
}

void RegisterFold(sqlite3* db) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (const auto& [name, function] : {std::pair{"lx_fold", &FoldFunction<false>},
                                         std::pair{"lx_fold_kana", &FoldFunction<true>}}) {
        const int rc = sqlite3_create_function_v2(db, name, 1, kFlags, nullptr, function, nullptr,
                                                  nullptr, nullptr);
        if (rc != SQLITE_OK) ThrowEngine(db, rc, QStringLiteral("register ") + QLatin1String(name));
    }
}

}  // namespace detail

}  // namespace platform::db
