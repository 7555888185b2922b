#pragma once
// Error numbers of the database layer. 3021 is fixed by the program's design;
// the others follow the numbers the Jet engine used for the same refusals,
// or are our own where Jet had none.

namespace platform::db::err {
inline constexpr long NoCurrentRecord = 3021;   // no current record
inline constexpr long Duplicate = 3022;         // a second row under a unique constraint
inline constexpr long CouldNotFindFile = 3024;  // the database file does not exist
inline constexpr long DiskFull = 3026;          // no space left for the write
inline constexpr long ReadOnly = 3027;          // the file cannot be written
inline constexpr long TableExists = 3010;       // CREATE TABLE of an existing table
inline constexpr long NotInEditMode = 3020;     // Update or a field write without AddNew/Edit
// Writes refused because the file holds objects of another program that
// act on writes (triggers, virtual tables): it is open read-only.
inline constexpr long ForeignObjects = 3033;
// Writes refused because another program holds the file in its write-ahead
// log, which cannot be turned back into the rollback journal meanwhile.
inline constexpr long SharedJournal = 3034;
// A failed command whose rollback could not be completed: the file may hold
// a part of it until the journal is played back; writes are refused.
inline constexpr long NotRolledBack = 3035;
inline constexpr long DiskIo = 3043;             // reading or writing the file failed
inline constexpr long Damaged = 3049;            // the file's pages are damaged
inline constexpr long CannotOpenFile = 3051;     // a folder, no read permission, locked
inline constexpr long UnknownField = 3070;       // a criteria names a field the table lacks
inline constexpr long SyntaxError = 3075;        // a malformed criteria text
inline constexpr long TableNotFound = 3078;      // a table that does not exist
inline constexpr long FieldTooSmall = 3163;      // a text longer than its column
inline constexpr long DatabaseExists = 3204;     // creating over an existing file
inline constexpr long Locked = 3218;             // another connection holds the write lock
inline constexpr long ItemNotFound = 3265;       // a field position or name that does not exist
inline constexpr long CreateTableSyntax = 3290;  // a creation statement the dialect does not know
inline constexpr long NotADatabase = 3343;       // a file that is not a database of ours
inline constexpr long EngineFailure = 3000;      // any other refusal of the engine
}  // namespace platform::db::err
