#pragma once
// Translation of the program's creation statements to SQLite.

#include <QString>

namespace platform::db {

// "CREATE TABLE T (C TEXT(n), D MEMO, CONSTRAINT X UNIQUE (C, D));" in the
// Jet form becomes the SQLite statement with the same table, columns, order
// and named constraints: TEXT(n) keeps its size and gains
// CHECK (length(C) <= n); MEMO becomes TEXT. Throws Failure 3290 for a
// statement of any other shape.
QString TranslateCreateStatement(const QString& statement);

// The table name of a creation statement (empty when it is none).
QString CreatedTableName(const QString& statement);

}  // namespace platform::db
