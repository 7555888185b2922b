#include <QSet>
#include <QString>
#include <algorithm>
#include <utility>
#include <vector>

#include "db/tree.h"

#include "app/globals.h"
#include "app/handler.h"
#include "db/dbfileview.h"
#include "db/required.h"
#include "platform/db/recordset.h"

namespace ui = platform::ui;

namespace {

struct FixedNode {
    const char16_t* key;
    const char16_t* text;
    const char16_t* parent;  // empty: a root
};

// In their positions 1 to 9; every other node is a category.
constexpr FixedNode kFixedNodes[] = {
    {u"DIV", u"形式別(全データ)", u""},
    {u"M_DIV", u"定義データ", u"DIV"},
    {u"M_DIV_NOCATEGORY", u"未分類データ", u"M_DIV"},
    {u"M_DIV_NODIF", u"未定義データ", u"M_DIV"},
    {u"R_DIV", u"文献データ", u"DIV"},
    {u"R_DIV_NOCATEGORY", u"未分類データ", u"R_DIV"},
    {u"F_DIV", u"ファイルデータ", u"DIV"},
    {u"F_DIV_NOCATEGORY", u"未分類データ", u"F_DIV"},
    {u"CATEGORY", u"分類別", u""},
};

const QString kDivKey = QStringLiteral("DIV");
const QString kCategoryKey = QStringLiteral("CATEGORY");

using Category = std::pair<QString, QString>;  // Category_ID, Name

// Every category, parents first: a key sorts before every key that extends
// it, so ascending binary order of Category_ID is enough.
std::vector<Category> ReadCategories(platform::db::Recordset& rs) {
    std::vector<Category> categories;
    categories.reserve(static_cast<std::size_t>(rs.RecordCount()));
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        categories.emplace_back(rs.Text(0), rs.Value(1).toString());
    std::sort(categories.begin(), categories.end(),
              [](const Category& a, const Category& b) { return a.first < b.first; });
    return categories;
}

// Hangs the category under its parent. An ancestor without a record of its
// own gets a node carrying this category's name, so nothing drops out of
// the tree; should the ancestor's record still come, it renames that node.
// Any other node under the same key (a fixed one) is never taken over: the
// addition fails as a taken key does.
void AddCategoryNode(ui::TreeView& tree, const Category& category, QSet<QString>& placeholders) {
    const auto& [id, name] = category;
    QString parent = kCategoryKey;
    for (qsizetype dash = id.indexOf(u'-'); dash >= 0; dash = id.indexOf(u'-', dash + 1)) {
        const QString prefix = id.left(dash);
        if (tree.IndexOf(prefix) == 0) {
            tree.Add(parent, prefix, name);
            placeholders.insert(prefix);
        }
        parent = prefix;
    }
    if (placeholders.remove(id))
        tree.SetText(id, name);
    else
        tree.Add(parent, id, name);
}

}  // namespace

void CreateCategoryTree() {
    DbFileView* shown = nullptr;
    WithHandler(QStringLiteral("OpenDbFile"), [&] {
        DbFileView& view = CurrentDbFileView();
        shown = &view;
        ui::TreeView& tree = view.CategoryTree();
        ui::ProgressBar& progress = view.TreeProgress();
        tree.Clear();
        for (const FixedNode& node : kFixedNodes)
            tree.Add(QString::fromUtf16(node.parent), QString::fromUtf16(node.key),
                     QString::fromUtf16(node.text));

        auto& rs = Required(grsCategory_ID);
        const long count = rs.RecordCount();
        if (count > 0) {
            progress.SetMax(static_cast<int>(count));
            progress.setVisible(true);
            progress.SetMin(0);
            const std::vector<Category> categories = ReadCategories(rs);
            QSet<QString> placeholders;
            int done = 0;
            for (const Category& category : categories) {
                progress.SetValue(++done);
                AddCategoryNode(tree, category, placeholders);
            }
        }
        tree.SetExpanded(kDivKey, true);
        tree.SetExpanded(kCategoryKey, true);
        tree.Select(kDivKey);
    });
    // Also after a failure: a bar left standing would claim work goes on.
    if (shown) shown->TreeProgress().setVisible(false);
}

int GetNodeIndex(const QString& key) {
    return CategoryTreeView().IndexOf(key);
}

ui::TreeView& CategoryTreeView() {
    return CurrentDbFileView().CategoryTree();
}
