#pragma once
// Which items a node of the category tree holds: what the main window lists
// for it, and what a search within it is limited to.

#include <QString>

struct NodeItems {
    enum class Which {
        Every,         // every item of the kinds
        None,          // the category root: it lists no item of its own
        Unclassified,  // the items of the kind that no category holds
        Undefined,     // the definition items whose explanation is still 未定義
        Category,      // the items of a category and of its sub-categories
    };
    Which which = Which::Every;
    QString kind;      // the letter of the only kind it holds; empty: all three
    QString category;  // for Which::Category, its Category_ID
};

// The items of the node with this key: a fixed node by its key, any other
// key a category.
NodeItems ItemsOfNode(const QString& key);

// Criteria on the classifications (grsCategory): those of the category itself,
// and those of every category below it ("A-B" and "A-B-C" for "A").
QString OwnClassificationsCriteria(const QString& id);
QString BelowClassificationsCriteria(const QString& id);
// Criteria on the definitions of those whose explanation is still 未定義.
QString UndefinedCriteria();
