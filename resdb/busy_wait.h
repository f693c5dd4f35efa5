#pragma once
// How a connection waits for a store that another connection or program keeps locked: paced as SQLite's own
// busy time-out, up to the time given, and never past the program's stop, so that a store held elsewhere
// keeps neither the start nor the shut-down from ending when the program is told to end.
struct sqlite3;

namespace resdb {

// Replaces the connection's busy handler; zero or less: none, a busy store fails at once.
void WaitWhileBusy(sqlite3* db, int milliseconds);

}  // namespace resdb
