#include <QScopeGuard>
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
#include "platform/db/database.h"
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

namespace {

// The connection and its count of commits from elsewhere when the tree was
// last built: another instance's changes since then are not in it.
const platform::db::Database* s_builtFrom = nullptr;
std::uint64_t s_builtAt = 0;

void BuildTree(DbFileView& view) {
    ui::TreeView& tree = view.CategoryTree();
    ui::ProgressBar& progress = view.TreeProgress();
    tree.Clear();
    for (const FixedNode& fixed : kFixedNodes)
        tree.Add(fixed.parent ? *fixed.parent : QString(), fixed.key,
                 QString::fromUtf16(fixed.text));

    auto& database = Required(gdbData);
    s_builtFrom = nullptr;
    const std::uint64_t seen = database.ChangesElsewhere();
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
    s_builtFrom = &database;
    s_builtAt = seen;
}

}  // namespace

void CreateCategoryTree() {
    DbFileView* shown = nullptr;
    WithHandler(QStringLiteral("OpenDbFile"), [&] {
        shown = &CurrentDbFileView();
        BuildTree(*shown);
    });
    // Also after a failure: a bar left standing would claim work goes on.
    if (shown) shown->TreeProgress().setVisible(false);
}

bool RefreshCategoryTree() {
    if (!gdbData || s_builtFrom != gdbData.get() || s_builtAt == gdbData->ChangesElsewhere())
        return false;
    DbFileView& view = CurrentDbFileView();
    ui::TreeView& tree = view.CategoryTree();
    const QString selected = tree.SelectedKey();
    QStringList expanded;
    for (int index = 1; index <= tree.Count(); ++index)
        if (tree.Expanded(tree.Key(index))) expanded << tree.Key(index);
    const auto hideBar = qScopeGuard([&view] { view.TreeProgress().setVisible(false); });
    BuildTree(view);
    for (const QString& key : expanded)
        if (tree.IndexOf(key) != 0) tree.SetExpanded(key, true);
    if (!selected.isEmpty() && tree.IndexOf(selected) != 0) tree.Select(selected);
    return true;
}

int GetNodeIndex(const QString& key) {
    return CategoryTreeView().IndexOf(key);
}

ui::TreeView& CategoryTreeView() {
    return CurrentDbFileView().CategoryTree();
}
