#pragma once
// Classifying the items of a list by dropping them on a category node, and
// removing the classifications of the listed items. No handler of their own:
// the main window's handlers arm it.

#include <QString>

#include "platform/ui/listview.h"
#include "platform/ui/treeview.h"

// Classifies the item whose Object_ID was dropped (text) into the category
// of the node under key once the user agrees; all the selected rows of the
// list when the item is one of them.
void ClassifyDropped(const platform::ui::TreeView& tree, const platform::ui::ListView& list,
                     const QString& text, const QString& key);
// Removes the selected rows' classifications into the selected category and
// its descendants, then the rows. True when rows were examined, so the count
// is to be written anew.
bool DeleteListedClassifications(const platform::ui::TreeView& tree, platform::ui::ListView& list);
