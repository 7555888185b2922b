/*
 * Translates a tree node's key into a description of its items and builds matching criteria texts;
 * it reads no recordset itself, so callers run the queries.
 */
#include "db/nodeitems.h"

#include "db/lookups.h"
#include "db/vocabulary.h"

NodeItems ItemsOfNode(const QString& key) {
    using Which = NodeItems::Which;
    if (key == node::Div) return {Which::Every, {}, {}};
    if (key == node::MainDiv) return {Which::Every, kind::Main, {}};
    if (key == node::RefDocDiv) return {Which::Every, kind::RefDoc, {}};
    if (key == node::RefFileDiv) return {Which::Every, kind::RefFile, {}};
    if (key == node::MainNoCategory) return {Which::Unclassified, kind::Main, {}};
    if (key == node::RefDocNoCategory) return {Which::Unclassified, kind::RefDoc, {}};
    if (key == node::RefFileNoCategory) return {Which::Unclassified, kind::RefFile, {}};
    if (key == node::MainUndefined) return {Which::Undefined, kind::Main, {}};
    if (key == node::Category) return {Which::None, {}, {}};
    // Any key left over is taken as a Category_ID, without checking that it is stored.
    return {Which::Category, {}, key};
}

QString OwnClassificationsCriteria(const QString& id) {
    return QStringLiteral("Category_ID = '") + CriteriaValue(id) + QLatin1Char('\'');
}

QString BelowClassificationsCriteria(const QString& id) {
    // The hyphen before the wildcard keeps siblings out: for "A" it finds "A-B" but neither "A"
    // nor "AB".
    return QStringLiteral("Category_ID Like '") + CriteriaValue(id) + QStringLiteral("-*'");
}

QString UndefinedCriteria() {
    return QStringLiteral("Explanation = '") + kUndefinedText + QLatin1Char('\'');
}
