#pragma once
// The category tree of the registered DbFileView (the main window's tree):
// the fixed nodes, then every category under its parent.

#include <QString>

#include "platform/ui/treeview.h"

// Builds the tree anew from grsCategory_ID. Failures are reported under
// "OpenDbFile".
void CreateCategoryTree();
// Builds the tree anew when another instance has changed the file since it
// was built, keeping the selected node and the open ones that are still
// there (a selected node that is gone leaves "形式別(全データ)" selected, as
// at opening); true when it did. Called when the user next acts on the tree,
// so that it follows the other instance. No handler of its own.
bool RefreshCategoryTree();
// 1-based position of the node with this key in the tree, 0 when there is
// none. No handler of its own.
int GetNodeIndex(const QString& key);
// The tree itself, for the procedures that read its nodes or its selection.
platform::ui::TreeView& CategoryTreeView();
