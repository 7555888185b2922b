#pragma once
// The trash window ("ごみ箱"): the deleted items with their kind, the time
// of their deletion and the links and classifications they had; 元に戻す
// brings the chosen ones back, 完全に削除 removes them from the trash.

#include <QPushButton>
#include <vector>

#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "safety/trash.h"

class frmTrash : public platform::ui::Form {
    Q_OBJECT
public:
    frmTrash();

    platform::ui::ListView* lsvTrash;
    QPushButton* cmdRestore;
    QPushButton* cmdPurge;
    QPushButton* cmdClose;

    // Lists what the trash holds now.
    void Fill();
    void cmdRestore_Click();
    void cmdPurge_Click();
    void cmdClose_Click();

private:
    std::vector<TrashEntry> Chosen() const;
    std::vector<TrashEntry> m_entries;  // in the rows' order
};

// Shows the trash window, filled anew.
void ShowTrash();
