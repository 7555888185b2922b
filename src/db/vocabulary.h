#pragma once
// The facts that every subsystem shares about a knowledge base, its tree and
// its lists, each stated once.

#include <QString>

// The three kinds of item by the letter their Object_IDs begin with.
namespace kind {
inline const QString Main = QStringLiteral("M");     // definition items, table Main
inline const QString RefDoc = QStringLiteral("R");   // document items, table RefDoc
inline const QString RefFile = QStringLiteral("F");  // file items, table RefFile
}  // namespace kind

// An item's Object_ID, "M-240101-001": the kind's letter, the day, the
// number of the day.
inline constexpr int kObjectIdLength = 12;
// The widest Object_ID a column must show whole (M is the widest letter).
inline const QString kWidestObjectId = QStringLiteral("M-888888-888");
// The sub-item of a data list row (main window, data selection) that holds
// the item's Object_ID.
inline constexpr int kObjectIdColumn = 2;

// The keys of the tree's fixed nodes.
namespace node {
inline const QString Div = QStringLiteral("DIV");
inline const QString MainDiv = QStringLiteral("M_DIV");
inline const QString MainNoCategory = QStringLiteral("M_DIV_NOCATEGORY");
inline const QString MainUndefined = QStringLiteral("M_DIV_NODIF");
inline const QString RefDocDiv = QStringLiteral("R_DIV");
inline const QString RefDocNoCategory = QStringLiteral("R_DIV_NOCATEGORY");
inline const QString RefFileDiv = QStringLiteral("F_DIV");
inline const QString RefFileNoCategory = QStringLiteral("F_DIV_NOCATEGORY");
inline const QString Category = QStringLiteral("CATEGORY");
}  // namespace node

struct FixedNode {
    const QString& key;
    const char16_t* text;
    const QString* parent;  // nullptr: a root
};

// In their positions 1 to 9 of the tree; every other node is a category.
// "CATEGORY", the last of them, holds the categories.
inline const FixedNode kFixedNodes[] = {
    {node::Div, u"形式別(全データ)", nullptr},
    {node::MainDiv, u"定義データ", &node::Div},
    {node::MainNoCategory, u"未分類データ", &node::MainDiv},
    {node::MainUndefined, u"未定義データ", &node::MainDiv},
    {node::RefDocDiv, u"文献データ", &node::Div},
    {node::RefDocNoCategory, u"未分類データ", &node::RefDocDiv},
    {node::RefFileDiv, u"ファイルデータ", &node::Div},
    {node::RefFileNoCategory, u"未分類データ", &node::RefFileDiv},
    {node::Category, u"分類別", nullptr},
};
inline constexpr int kFixedNodeCount =
    static_cast<int>(sizeof(kFixedNodes) / sizeof(kFixedNodes[0]));

// The definition of a definition item registered before it is known.
inline const QString kUndefinedText = QStringLiteral("未定義");

// Said when a command needs a selected row and none is.
inline const QString kNotSelectedText = QStringLiteral("データが選択されていません。");
// Said when a command needs a category node and the selected node is none.
inline const QString kNoCategoryText = QStringLiteral("カテゴリが選択されていません。");
// Said when the item a command is to show or delete is not stored.
inline const QString kNotFoundText = QStringLiteral("指定されたデータが見つかりませんでした。");
// Before the number of rows the main window's list shows.
inline const QString kListCountPrefix = QStringLiteral("表示データ数 ： ");
// Before the number of rows a data selection window lists.
inline const QString kShownCountPrefix = QStringLiteral("表示データ数：");

// The question before deleting an item or a category, by its name.
inline QString DeleteQuestion(const QString& name) {
    return u'<' + name + QStringLiteral("> を削除しますか。");
}
