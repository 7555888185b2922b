#pragma once
// Category maintenance: the commands of the main window's category menu (in
// frmMainMenu) and the deletion of a category with its classifications.

#include <QString>

// Deletes the category's classifications and its row. Mode as for the
// deletion of items: 1 or 3 asks first, 2 or more reports afterwards. True
// when the deletion went ahead (also when the row was missing); false on
// Cancel and after a failure.
bool DeleteCategory(const QString& id, int mode);
