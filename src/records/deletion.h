#pragma once
// Deleting an item: its record together with every link that touches it and
// every classification of it, so that nothing refers to an item that is gone.
// A file item loses its record only; its file stays in the RefFile folder.

#include <QString>

// The modes of DeleteData: whether it asks first and whether it reports the
// deletion afterwards.
inline constexpr int kDeleteSilent = 0;  // the main window, after its own question
inline constexpr int kDeleteAsk = 1;     // the data selection window
inline constexpr int kDeleteReport = 2;
inline constexpr int kDeleteAskAndReport = 3;  // the record windows

// Deletes the item with this Object_ID. Asks "<name> を削除しますか。" in
// modes 1 and 3 and reports "< name >を削除しました。" in modes 2 and 3. True
// when the record was found and deleted; false on Cancel (nothing is deleted
// then), when no record has the Object_ID (said in every mode; its links and
// classifications are removed all the same) and after a failure.
bool DeleteData(const QString& id, int mode);
// Deletes every row of Link that names the item on either side.
void DeleteRelationalLink(const QString& id);
// Deletes every classification of the item.
void DeleteRelationalCategory(const QString& id);
