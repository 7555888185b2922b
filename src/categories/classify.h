#pragma once
// Classifying items into categories: one row of table Category per item and
// category. Classifying into a category removes the item's classifications
// into every ancestor of it (the ancestors of A-B-C are A and A-B).

#include <QString>

#include "db/references.h"
#include "platform/ui/listview.h"

// Fills a record window's category list with the item's categories: name
// and Category_ID, in the order of the Category table.
void AddCategory(platform::ui::ListView& list, const QString& objectID);
// Classifies the item into the category (once) and out of its ancestors.
// What is not stored, the item or the category, when it wrote nothing for
// that reason (its caller says so, once its transaction has ended).
Missing ClassifyCategory(const QString& categoryID, const QString& objectID);
// Removes the item's classifications into the ancestors of the category.
void DeleteParentCategory(const QString& categoryID, const QString& objectID);
// Removes the item's classification into the category; nothing when there
// is none.
void DeleteClassify(const QString& categoryID, const QString& objectID);
// Lets the user pick a category of the main tree in frmCategory (modal) and
// classifies the item into it; nothing when the picker is cancelled. Says
// so when the item or the category is gone meanwhile.
void SelectCategory(const QString& objectID);
// Removes the rows of a window's category list (Category_ID in sub-item 1)
// whose category is no longer stored.
void DropVanishedCategories(platform::ui::ListView& list);
