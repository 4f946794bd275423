#pragma once
// A tally of the checkers' runs: with QV_CHECKER_TALLY naming a file, each run of a stored thing's checker
// appends one line to it, "<checker>\t<test>\t<findings>\t<on purpose>", the test being the running
// GoogleTest test's full name ("-" outside one) and "on purpose" 1 when that test said it leaves a stored
// thing not whole. Each line goes in one append, so that the test programs ctest runs at once share one
// file. scripts/checker-tally sums such a file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testkit {

// Where the running test's name comes from: set by the test main, none in the fuzz targets.
using TestNameSource = std::string (*)();
inline TestNameSource& CurrentTestNameSource() {
    static TestNameSource source = nullptr;
    return source;
}

// The environment variable that carries the running test's name to the programs a test starts.
inline constexpr const char* kTalliedTestVariable = "QV_CHECKER_TALLY_TEST";

// The reason the running test gave for leaving a stored thing not whole; empty when it gave none.
inline std::string& LeftNotWholeReason() {
    static std::string why;
    return why;
}

// Called by the fixtures' "leave not whole" declarations.
inline void NoteLeftNotWhole(const char* why) { LeftNotWholeReason() = why ? why : ""; }

// Records one run of checker with its findings, and answers them.
inline std::vector<std::string> Tallied(const char* checker, std::vector<std::string> findings) {
    const char* file = std::getenv("QV_CHECKER_TALLY");
    if (!file || !*file) return findings;
    std::string test = CurrentTestNameSource() ? CurrentTestNameSource()() : std::string();
    if (test.empty()) {
        const char* inherited = std::getenv(kTalliedTestVariable);
        test = inherited && *inherited ? inherited : "-";
    }
    const std::string line = std::string(checker) + "\t" + test + "\t" + std::to_string(findings.size()) + "\t" +
                             (LeftNotWholeReason().empty() ? "0" : "1") + "\n";
    const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // A tally line lost to a full disk costs a count, never the test.
        (void)!write(fd, line.data(), line.size());
        close(fd);
    }
    return findings;
}

} // namespace testkit
