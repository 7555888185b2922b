#pragma once
// What the opening of a knowledge base and the tree build show while they
// run: the window that implements this (the main window) registers itself,
// so that src/db knows no window.

#include <QString>

#include "platform/ui/listview.h"
#include "platform/ui/progressbar.h"
#include "platform/ui/treeview.h"

class DbFileView {
public:
    // A step of the opening, seen at once although the event loop is blocked.
    virtual void ShowDbStatus(const QString& text) = 0;
    // The menus that wait for an open database.
    virtual void EnableDatabaseMenus() = 0;
    // The list of the previous database's items, emptied by the opening.
    virtual platform::ui::ListView& DataList() = 0;
    virtual platform::ui::TreeView& CategoryTree() = 0;
    virtual platform::ui::ProgressBar& TreeProgress() = 0;
    // The tree and the list anew, after rows changed underneath them (an
    // undo, a restore from the trash).
    virtual void ShowChangedData() = 0;
    // The stored files of the open knowledge base may have changed: it was
    // opened, or a file item was registered. Called outside any transaction.
    virtual void StoredFilesChanged() {}

protected:
    ~DbFileView() = default;
};

// The view the opening and the tree build report to. Unregistering a view
// that is no longer the registered one leaves the registered one.
void RegisterDbFileView(DbFileView* view);
void UnregisterDbFileView(DbFileView* view);
// The registered view; without one the failure of an object that is not
// there.
DbFileView& CurrentDbFileView();
// The registered view, or nullptr when there is none.
DbFileView* RegisteredDbFileView();
