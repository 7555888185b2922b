/*
 * Rewrites a Jet-style CREATE TABLE text as the SQLite statement for the same table, or refuses it
 * by throwing through Refuse. TranslateCreateStatement first matches the statement as a whole, has
 * SplitItems cut its body into items, and then turns them in order into columns and UNIQUE
 * constraints. The column names gathered on the way decide whether a later item is accepted.
 * CreatedTableName stands apart and looks just at the head of a statement.
 */
#include "platform/db/dialect.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/failure.h"

namespace platform::db {
namespace {

const QString kIdent = QStringLiteral("[A-Za-z_][A-Za-z0-9_]*");

[[noreturn]] void Refuse(const QString& statement, const QString& why) {
    throw Failure(err::CreateTableSyntax, why + QStringLiteral(": ") + statement);
}

// The items between the outer parentheses, split at the commas outside any
// inner parentheses.
QStringList SplitItems(const QString& body) {
    QStringList items;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        // A closing parenthesis without an opening one takes the depth to -1. An empty list can
        // stand for unbalanced text because a balanced body gives at least one item, even if that
        // item is an empty string.
        if (depth < 0) return {};
        // In "A TEXT(5), CONSTRAINT U UNIQUE (A, B)" the first comma is met at depth 0 and splits;
        // the one between A and B is met at depth 1 and stays inside its item.
        if (c == u',' && depth == 0) {
            items << body.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    if (depth != 0) return {};
    // The last item has no comma after it. A trailing comma therefore leaves an empty item here,
    // which the translation refuses as unknown.
    items << body.mid(start).trimmed();
    return items;
}

}  // namespace

QString CreatedTableName(const QString& statement) {
    static const QRegularExpression re(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(%1)").arg(kIdent),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString TranslateCreateStatement(const QString& statement) {
    // The body may run over several lines, hence DotMatchesEverythingOption. The greedy (.*)
    // reaches to the last closing parenthesis, so the inner ones stay in the body.
    static const QRegularExpression whole(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(%1)\\s*\\((.*)\\)\\s*;?\\s*$").arg(kIdent),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(
        QStringLiteral("^(%1)\\s+(?:(TEXT)\\s*(?:\\(\\s*(\\d+)\\s*\\))?|(MEMO))$").arg(kIdent),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unique(
        QStringLiteral("^CONSTRAINT\\s+(%1)\\s+UNIQUE\\s*\\(([^()]*)\\)$").arg(kIdent),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ident(QStringLiteral("^%1$").arg(kIdent));

    const auto m = whole.match(statement);
    if (!m.hasMatch()) Refuse(statement, QStringLiteral("not a creation statement"));
    const QString table = m.captured(1);
    const QStringList items = SplitItems(m.captured(2));
    if (items.isEmpty()) Refuse(statement, QStringLiteral("unbalanced parentheses"));

    QStringList out;
    QSet<QString> declared;  // lower-cased: SQLite's names ignore letter case
    bool constraintsStarted = false;
    for (const QString& item : items) {
        if (const auto c = column.match(item); c.hasMatch()) {
            if (constraintsStarted) Refuse(statement, QStringLiteral("column after a constraint"));
            const QString name = c.captured(1);
            if (declared.contains(name.toLower()))
                Refuse(statement, QStringLiteral("column declared twice"));
            declared.insert(name.toLower());
            const QString q = detail::QuoteName(name);
            if (!c.captured(4).isEmpty()) {
                out << q + QStringLiteral(" TEXT");
                continue;
            }
            // TEXT without a size is the engine's default size.
            bool ok = false;
            // TEXT(50) gives 50 and plain TEXT gives 255. ok stays false when no size is written,
            // so it counts only together with digits; digits too large for an int fail there.
            const int size = c.captured(3).isEmpty() ? 255 : c.captured(3).toInt(&ok);
            if (!c.captured(3).isEmpty() && !ok) Refuse(statement, QStringLiteral("bad size"));
            if (size < 1 || size > 255) Refuse(statement, QStringLiteral("size out of range"));
            // SQLite does not enforce the number in TEXT(n), so the CHECK has to. With TEXT(50) a
            // text of 51 characters is refused, while a NULL passes.
            out << QStringLiteral("%1 TEXT(%2) CHECK (length(%1) <= %2)").arg(q).arg(size);
            continue;
        }
        if (const auto u = unique.match(item); u.hasMatch()) {
            constraintsStarted = true;
            QStringList cols;
            for (const QString& raw : u.captured(2).split(u',')) {
                const QString name = raw.trimmed();
                // Columns cannot follow a constraint, so declared is already complete when the
                // first constraint is checked against it.
                if (!ident.match(name).hasMatch() || !declared.contains(name.toLower()))
                    Refuse(statement, QStringLiteral("constraint on an unknown column"));
                cols << detail::QuoteName(name);
            }
            out << QStringLiteral("CONSTRAINT %1 UNIQUE (%2)")
                       .arg(detail::QuoteName(u.captured(1)), cols.join(QStringLiteral(", ")));
            continue;
        }
        Refuse(statement, QStringLiteral("unknown item \"%1\"").arg(item));
    }
    if (declared.isEmpty()) Refuse(statement, QStringLiteral("no columns"));
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(detail::QuoteName(table), out.join(QStringLiteral(", ")));
}

}  // namespace platform::db
