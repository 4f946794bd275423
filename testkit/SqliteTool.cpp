#include "testkit/SqliteTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "testkit/TempPrefix.h"

namespace testkit {

std::string Sqlite3(const std::string& databasePath, const std::string& input, bool mayFail) {
    const std::string inputPath = CurrentPrefix() + "/sqlite3-input.sql";
    std::ofstream(inputPath, std::ios::binary) << input;
    const std::string command =
        "/usr/bin/sqlite3 -batch -bail -safe '" + databasePath + "' < '" + inputPath + "' 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run sqlite3";
        return out;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    if (pclose(p) != 0 && !mayFail) ADD_FAILURE() << "sqlite3 failed on " << databasePath << ": " << out;
    return out;
}

} // namespace testkit
