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
#include "db/vocabulary.h"
#include "platform/db/recordset.h"

namespace ui = platform::ui;

namespace {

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
    QString parent = node::Category;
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
        for (const FixedNode& fixed : kFixedNodes)
            tree.Add(fixed.parent ? *fixed.parent : QString(), fixed.key,
                     QString::fromUtf16(fixed.text));

        auto& rs = Required(grsCategory_ID);
        const long count = rs.RecordCount();
        if (count > 0) {
            progress.SetMax(static_cast<int>(count));
            progress.setVisible(true);
            progress.SetMin(0);
            const std::vector<Category> categories = ReadCategories(rs);
            QSet<QString> placeholders;
            // A few hundred steps at most: each costs the bar more than a node.
            const int total = static_cast<int>(categories.size());
            const int stride = std::max(1, total / 256);
            int done = 0;
            for (const Category& category : categories) {
                if (++done % stride == 0 || done == total) progress.SetValue(done);
                AddCategoryNode(tree, category, placeholders);
            }
        }
        tree.SetExpanded(node::Div, true);
        tree.SetExpanded(node::Category, true);
        tree.Select(node::Div);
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
