/*
 * Counts the writes announced through AtWrite and throws in place of the chosen one, before it
 * reaches the engine.
 */
#include "platform/db/faults.h"

#include "platform/db/engine.h"
#include "platform/failure.h"

namespace platform::db {
namespace {
// Process-wide and unsynchronized: a seam for single-threaded tests.
int gWrites = 0;
int gFailAt = 0;
int gCode = 0;
}  // namespace

void faults::FailWrite(int nth, int sqliteCode) {
    gWrites = 0;
    gFailAt = nth;
    gCode = sqliteCode;
}

int faults::Writes() {
    return gWrites;
}

void faults::Reset() {
    FailWrite(0, 0);
}

void detail::AtWrite(const QString& what) {
    ++gWrites;
    // After FailWrite(3, SQLITE_FULL) the third write throws DiskFull, and the fourth passes again
    // because the count has moved on.
    if (gFailAt > 0 && gWrites == gFailAt)
        throw Failure(ErrorNumberOf(gCode), QStringLiteral("injected failure %1 at write %2: %3")
                                                .arg(gCode)
                                                .arg(gWrites)
                                                .arg(what));
}

}  // namespace platform::db
