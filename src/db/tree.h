#pragma once
// The category tree of the registered DbFileView (the main window's tree):
// the fixed nodes, then every category under its parent.

#include <QString>

#include "platform/ui/treeview.h"

// Builds the tree anew from grsCategory_ID. Failures are reported under
// "OpenDbFile".
void CreateCategoryTree();
// 1-based position of the node with this key in the tree, 0 when there is
// none. No handler of its own.
int GetNodeIndex(const QString& key);
// The tree itself, for the procedures that read its nodes or its selection.
platform::ui::TreeView& CategoryTreeView();
