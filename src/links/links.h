#pragma once
// Links between items: one row of table Link per linked pair, in either
// orientation.

#include <QString>

class RecordWindow;

// Fills the window's link list with every item linked to id: its name, its
// short kind name and its Object_ID, in the order of the Link table.
void SetLinkList(RecordWindow& window, const QString& id);
