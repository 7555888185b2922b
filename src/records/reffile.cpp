#include "records/reffile.h"

// Opening file items (the RefFile folder and the shell) is not built yet;
// ShowData hands file items here so that nothing else changes when it is.
void ShowRefFile(const QString& id) {
    Q_UNUSED(id);
}
