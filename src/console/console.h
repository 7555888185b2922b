#pragma once
// The system command console of the main window: Shift+Escape asks for one
// command word, which repeats a menu command, shows the version or the
// command list, shows internal state for diagnosis or switches the operating
// mode. Every answer is a message box.

#include <QString>

#include "platform/ui/treeview.h"

// The main window as the commands see it: the menu commands they repeat,
// its tree and the filling of its list.
class ConsoleHost {
public:
    virtual void mnuFileNew_Click() = 0;
    virtual void mnuFileOpen_Click() = 0;
    virtual void mnuEnd_Click() = 0;
    virtual void mnuEntryMain_Click() = 0;
    virtual void mnuEntryRefDoc_Click() = 0;
    virtual void mnuEntryRefFile_Click() = 0;
    virtual void mnuCategoryEntry_Click() = 0;
    virtual void mnuCategoryDelete_Click() = 0;
    virtual void mnuToolCheck_Click() = 0;
    virtual void mnuInfoLink_Click() = 0;
    virtual void mnuInfoEntry_Click() = 0;
    virtual void mnuDataUndo_Click() = 0;
    virtual void mnuDataRedo_Click() = 0;
    virtual void mnuToolTrash_Click() = 0;
    virtual void SetDataList() = 0;
    virtual platform::ui::TreeView& CategoryTree() = 0;

protected:
    ~ConsoleHost() = default;
};

// Asks for a command word and carries it out. No handler of its own: the
// main window's key handler reports what a command lets through.
void RunSystemConsole(ConsoleHost& host);

// Carries out one command word, already in upper case; an unknown word (the
// empty word included) is refused with a message.
void ExecuteSystemCommand(ConsoleHost& host, const QString& strCommand);

// The public commands as the command "CMDLIST" shows them, CR LF between lines.
QString SystemCommandList();
