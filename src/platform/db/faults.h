#pragma once
// A seam for tests: makes one write to the engine fail as a full disk (or
// any other result code) would, so that every failure point of a command can
// be tried in turn. Writes are counted at every statement that changes the
// file, at BEGIN and at COMMIT, over all databases of the process.

namespace platform::db::faults {

// The nth write from now (1-based) fails with the SQLite result code; 0
// turns the injection off. Counting starts again at 0.
void FailWrite(int nth, int sqliteCode);
// Writes since the last FailWrite or Reset.
int Writes();
void Reset();

}  // namespace platform::db::faults
