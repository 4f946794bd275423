/*
 * Reaches a database from processes other than the test's own: one runs a script to its end, one
 * keeps a transaction open for an object's lifetime, one is killed inside its transaction. The
 * holder sends SQL down one pipe and reads a single line back from another.
 */
#include "testkit/SqliteTool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "testkit/PythonOracle.h"
#include "testkit/TempPrefix.h"

namespace testkit {

std::string Sqlite3(const std::string& databasePath, const std::string& input, bool mayFail) {
    const std::string inputPath = CurrentPrefix() + "/sqlite3-input.sql";
    // The temporary stream closes at the end of this statement, so the script is whole on disk
    // before the shell opens it.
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

Sqlite3Holder::Sqlite3Holder(const std::string& databasePath, bool reading) {
    int in[2], out[2];
    // Close-on-exec keeps the shell from inheriting the write end of its own input, which would
    // hide the end of file the destructor relies on.
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    m_pid = fork();
    if (m_pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl("/usr/bin/sqlite3", "sqlite3", "-batch", "-safe", databasePath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_input = in[1];
    m_output = out[0];
    if (m_pid < 0) return;
    // Reading the schema inside the transaction takes the shared lock, kept until the transaction ends.
    const std::string begin = reading ? "BEGIN;\nSELECT 'held' WHERE (SELECT count(*) FROM sqlite_master) >= 0;\n"
                                      : "BEGIN EXCLUSIVE;\nSELECT 'held';\n";
    if (write(m_input, begin.data(), begin.size()) != ssize_t(begin.size())) return;
    std::string line;
    pollfd ready{m_output, POLLIN, 0};
    char c = 0;
    // The 30 s limit is for each byte; a shell that exits early ends the loop with no newline.
    while (line.find('\n') == std::string::npos && poll(&ready, 1, 30000) == 1 && read(m_output, &c, 1) == 1)
        line += c;
    m_held = line == "held\n";
}

Sqlite3Holder::~Sqlite3Holder() {
    // End of input makes the shell quit and its transaction roll back, so this must precede the
    // wait.
    if (m_input >= 0) close(m_input);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    if (m_output >= 0) close(m_output);
}

// The one-page cache pushes changed pages into the database before any commit. Statements must fit
// one line; "-9 True" means killed by signal 9 with the journal left.
std::string KillSqliteWriterInTransaction(const std::string& databasePath, const std::string& statements) {
    const auto lines = RunPython(R"PY(
import os, subprocess, sys
db, sql = sys.stdin.read().split('\n')[:2]
child = """
import os, sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.execute('PRAGMA cache_size = 1')
c.execute('BEGIN')
for s in sys.argv[2].split(';'):
    c.execute(s)
os.kill(os.getpid(), 9)
"""
r = subprocess.run(['/usr/bin/python3', '-c', child, db, sql])
print(r.returncode, os.path.exists(db + '-journal'))
)PY",
                                 {databasePath, statements});
    return lines.empty() ? "?" : lines[0];
}

} // namespace testkit
