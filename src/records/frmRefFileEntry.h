#pragma once
// The file registration window: a file chosen by its path is copied into the
// RefFile folder and becomes a new file item, classified into the categories
// listed. One shared instance; the main window's new-item command shows it
// modeless, a record window's file link modally (LinkNewRefFile).

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <array>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "records/textfield.h"

class frmRefFileEntry : public platform::ui::Form {
    Q_OBJECT
public:
    frmRefFileEntry();

    // Controls. txtFields(0) the path of the file, txtFields(1) the Object_ID
    // the new item gets.
    std::array<TextField, 2> txtFields;
    QLabel* lblPath;
    QLabel* lblLabels;
    QPushButton* cmdPath;
    platform::ui::FileDialog dlgPath;
    platform::ui::ListView* lsvCategory;
    QPushButton* cmdEntry;
    QPushButton* cmdCancel;
    QMenuBar* menuBar;
    QMenu* mnuData;
    QAction* mnuDataEntry;
    QAction* mnuDataLine;
    QAction* mnuOpeClose;

    // True when the window may close without the closing question: after a
    // registration and by the cancel button, until the closing attempt ends.
    bool blnCanClose = false;
    // The item the new file item is linked to as it is registered (a record
    // window's file link); empty from the main window.
    QString strLinkID;

    // Registers and closes the window; it stays open when the registration
    // did not happen.
    void mnuDataEntry_Click();
    void cmdPath_Click();
    void cmdCancel_Click();

    // The stored file's name for a file of this name: the name itself, or
    // "name (2).ext", "name (3).ext", ... when a file in the RefFile folder
    // or a stored file item has it already.
    static QString FreeStoredName(const QString& name);

    // A file is copied under this name next to its final one, and renamed
    // once its item is committed.
    static QString PartName(const QString& name);
    // The program's own entries of the RefFile folder, no stored files: the
    // copies on their way in and its hidden work folder.
    static bool OwnEntry(const QString& entry);
    // What a registration cut short left in the RefFile folder: a copy whose
    // item was committed gets its name; one whose item never was goes.
    static void RecoverStoredFiles();

protected:
    void Form_Unload(int& cancel) override;

private:
    void CreateControls();
    void CreateMenus();
    void ConnectHandlers();
    // Copies the file, stores the item, classifies it and links it, all or
    // nothing; true when the item is stored. Says why when it is not.
    bool RegisterFile();
};
