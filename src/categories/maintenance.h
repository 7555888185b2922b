#pragma once
// Category maintenance: the commands of the main window's category menu, on
// the tree that shows the categories, and the deletion of a category with its
// classifications. None arms a handler; the menu's handlers do.

#include <QString>

#include "platform/ui/treeview.h"

// The ID of a new category under strUnderID (blnRoot: at the top level):
// the first level code from "A" on that neither a category of the file nor
// a node of the tree carries. Inside the creation's transaction, the file's
// categories are those of every instance.
QString GetNewCategory_ID(const platform::ui::TreeView& tree, const QString& strUnderID,
                          bool blnRoot);
// Asks for the name of a new category under the selected node (at the top
// level under a fixed node), stores it and adds its node.
void EnterCategory(platform::ui::TreeView& tree);
// Asks for a new name of the selected category, stores it and shows it.
void RenameCategory(platform::ui::TreeView& tree);
// Deletes the selected category once the user agrees, removes its node and
// selects its parent. True when the node went, so the list is to be filled
// anew.
bool DeleteSelectedCategory(platform::ui::TreeView& tree);
// Deletes the category's classifications and its row. Mode as for the
// deletion of items: 1 or 3 asks first, 2 or more reports afterwards. True
// when the deletion went ahead (also when the row was missing); false on
// Cancel and after a failure.
bool DeleteCategory(const QString& id, int mode);
