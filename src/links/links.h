#pragma once
// Links between items: one row of table Link per linked pair, in either
// orientation, and the link mode in which a record window is the source of
// the next link chosen in the data selection window.

#include <QString>

#include "app/globals.h"
#include "platform/ui/listview.h"

// The message-box modes of LinkData: a mode asks first when it is 1 or 3
// and reports the new link when it is 2 or more.
inline constexpr int kLinkSilent = 0;
inline constexpr int kLinkAsk = 1;     // the data selection window
inline constexpr int kLinkReport = 2;  // a drop on the definition window's link list
inline constexpr int kLinkAskAndReport = 3;

// Links a to b with one row (Link_Object_ID a, Object_ID b) unless the pair
// is linked already in either orientation. True when a row was written;
// false when the user cancelled, on a duplicate or when either item is not
// stored (which it says), and after a failure.
bool LinkData(const QString& a, const QString& b, int mode);

// Removes the link between a and b, whichever its orientation, and says so
// naming a first; also when there was none. False only after a failure.
bool DeleteLink(const QString& a, const QString& b);

// Fills a record window's link list with every item linked to id: its name,
// its short kind name and its Object_ID, in the order of the Link table.
void SetLinkList(platform::ui::ListView& list, const QString& id);
