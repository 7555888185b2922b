#pragma once
// The backup window: every backup of the open knowledge base, newest first,
// with its date and time, size, items of each kind and whether it was
// verified; 復元 puts the chosen one back in place of the open knowledge
// base. There is one instance; ShowBackupList opens and fills it.

#include <QLabel>
#include <QPushButton>
#include <vector>

#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "safety/backups.h"

class frmBackupList : public platform::ui::Form {
    Q_OBJECT
public:
    frmBackupList();

    platform::ui::ListView* lsvBackup;
    QLabel* lblFolder;
    QPushButton* cmdRestore;
    QPushButton* cmdClose;

    // Fills the list anew from the backup folder of the open knowledge base.
    void Refresh();
    void cmdRestore_Click();

private:
    std::vector<BackupEntry> m_backups;  // in the list's order
};

// Shows the window (an open one comes forward) and fills it.
void ShowBackupList();
