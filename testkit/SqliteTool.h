#pragma once
#include <string>

namespace testkit {

// Runs Debian's sqlite3 command-line tool on a database file with the given input (dot commands and
// SQL), in safe mode so that the input can touch no other file. Answers its standard and error output;
// a failed run is a test failure unless mayFail.
std::string Sqlite3(const std::string& databasePath, const std::string& input, bool mayFail = false);

} // namespace testkit
