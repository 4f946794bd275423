#pragma once
#include <string>

namespace testkit {

// Runs Debian's sqlite3 command-line tool on a database file with the given input (dot commands and
// SQL), in safe mode so that the input can touch no other file. Answers its standard and error output;
// a failed run is a test failure unless mayFail.
std::string Sqlite3(const std::string& databasePath, const std::string& input, bool mayFail = false);

// A writer of another program (Python's sqlite3) killed in the middle of its transaction of the statements
// (split at ";"), the pages it changed spilled into the file: its journal stays beside the database. The
// writer's end and whether the journal is there, as "-9 True".
std::string KillSqliteWriterInTransaction(const std::string& databasePath, const std::string& statements);

// The sqlite3 tool holding an exclusive transaction on a database file, so that other connections find
// it busy, until the holder is let go (the tool then ends and the transaction is rolled back).
class Sqlite3Holder {
public:
    // reading: a read transaction instead, which lets others read and write but not commit.
    explicit Sqlite3Holder(const std::string& databasePath, bool reading = false);
    ~Sqlite3Holder();
    Sqlite3Holder(const Sqlite3Holder&) = delete;
    Sqlite3Holder& operator=(const Sqlite3Holder&) = delete;
    // The tool answered within 30 seconds that it holds the transaction.
    bool IsHeld() const { return m_held; }

private:
    int m_pid = -1;
    int m_input = -1, m_output = -1;
    bool m_held = false;
};

} // namespace testkit
