#pragma once
// The rows of Link and Category point at items and categories by their IDs.
// They are written here and nowhere else, and only while what they point at
// is stored: a row for an item deleted meanwhile (from another window, by
// another instance of the program) would be inherited by the next item that
// is given the same Object_ID, a row for a vanished category would classify
// into nothing.

#include <QString>

// What a row would point at that is not stored; nothing when all is.
struct Missing {
    enum class What { Nothing, Item, Category };
    What what = What::Nothing;
    QString id;
    explicit operator bool() const { return what != What::Nothing; }
};

// The first of the items that is not stored. Inside a transaction it sees
// the file as the transaction holds it: every commit of another instance
// before the lock was taken, and nothing after.
Missing MissingItem(const QString& a, const QString& b = QString());
Missing MissingCategory(const QString& id);

// Appends (Link_Object_ID a, Object_ID b) once both items are stored. Only
// inside the command's transaction; when something is missing it writes
// nothing and says what, and the command writes nothing either.
[[nodiscard]] Missing AddLinkRow(const QString& a, const QString& b);
// Appends (Category_ID, Object_ID) once the category and the item are
// stored; as AddLinkRow.
[[nodiscard]] Missing AddClassificationRow(const QString& categoryID, const QString& objectID);

// Tells the user, after the transaction: "指定されたデータが見つかりませんでした。"
// under the kind of the item (定義, 文献, FILE, as its window says it), or
// under the title of the data survey for a category.
void SayMissing(const Missing& missing);
