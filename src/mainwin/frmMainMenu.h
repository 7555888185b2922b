#pragma once
// The main window: the category tree, the data list, the menus and the
// status bar. It lives for the whole run.

#include "platform/ui/forms.h"

class frmMainMenu : public platform::ui::Form {
    Q_OBJECT
public:
    frmMainMenu();
};
