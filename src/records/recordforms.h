#pragma once
// The module procedures of the record windows: opening a stored item or a new
// one, the two modes, the input checks and closing every window.

#include <QString>

#include "platform/db/criteria.h"
#include "platform/ui/forms.h"
#include "records/textfield.h"

class frmMainData;
class frmRefDoc;

// Shows the item in a record window of its kind, bringing forward the one
// that shows it already; a file item is opened through ShowRefFile.
void ShowData(const QString& id);
// ShowData, and in the definition or document window that shows the item
// every place of the pattern marked, the first selected (RecordWindow::
// ShowMatches).
void ShowDataWithMatches(const QString& id, const QString& pattern,
                         platform::db::FoldOptions fold = {});
// Opens the kind's shared registration window ("M", "R"; "F" the file
// registration) with a fresh Object_ID in registration mode.
void CreateRegisterForm(const QString& kind);
// The shared registration windows, nullptr while closed.
frmMainData* SharedMainDataForm();
frmRefDoc* SharedRefDocForm();

inline constexpr int kRegisterMode = 1;
inline constexpr int kDisplayMode = 2;
// Switches a record window's menus and status to registration (1) or display
// (2); any other window or mode is left alone.
void SetFormMode(platform::ui::Form* window, int mode);

// True when the box holds text; says so otherwise.
bool NullCheck(const TextField& box);
// True when the box holds at most limit full-width characters (2 × limit
// CP932 bytes); says so otherwise, naming the field by its label.
bool MaxTextCheck(const TextField& box, double limit, const QString& label);

// Closes every window but the main window, each through its own closing
// questions.
void CloseAllForm();
// After rows changed underneath the windows (an undo, a restore): every
// record window in display mode shows its item as stored now, or closes
// without a question when the item is no longer stored.
void RefreshRecordWindows();

// A number as the program writes it: whole numbers without decimals, halves
// as ".5" ("25", "23.5", "-0.5").
QString NumberText(double value);
