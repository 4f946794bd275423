#pragma once
// What a kill left, checked before the next start's recovery: the stored thing is whole, or each finding of
// its checker is one the records left on disk say the recovery finishes or undoes. The records are read
// here from their files alone (an operation's record as its kind writes it, a database's hot journal),
// never from the memory of the operation that was killed.
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/CheckerFindings.h"
#include "testkit/CheckerTally.h"

namespace testkit {

namespace killcheck {

// The layout of an operation's record: one block of the kind's heading and the state's lines, or of the
// heading and the place of the state in one of the areas behind the block.
constexpr size_t kBlockSize = 4096;
constexpr size_t kSpillAreaBytes = 32768;
constexpr std::string_view kMark = "Quilvane operation record ";
constexpr std::string_view kSpillMark = "\x1fspilled ";

} // namespace killcheck

// An operation's record as it lies on disk: its kind and the lines of its state.
struct LeftRecord {
    std::string kind;
    std::string state;

    // The value of "key=..." in the state; empty when there is none.
    std::string Value(std::string_view key) const {
        const std::string start = std::string(key) + "=";
        for (size_t at = 0; at < state.size();) {
            const size_t end = state.find('\n', at);
            const std::string_view line = std::string_view(state).substr(at, end - at);
            if (line.substr(0, start.size()) == start) return std::string(line.substr(start.size()));
            if (end == std::string::npos) break;
            at = end + 1;
        }
        return {};
    }
};

// The record of the kind at host path; nothing when there is none, or none whose state a recovery would act
// on (made and killed before its first state, cut short, its last line or its spilled state cut, another
// kind's).
inline std::optional<LeftRecord> ReadLeftRecord(const std::string& host, std::string_view kind) {
    using namespace killcheck;
    const int fd = open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string block(kBlockSize, '\0');
    const ssize_t got = pread(fd, block.data(), block.size(), 0);
    const std::string heading = std::string(kMark) + std::string(kind) + "\n";
    block.resize(std::strlen(block.c_str()));
    std::optional<LeftRecord> record;
    // Each state is written whole in lines: one whose last line is cut is refused, as the recovery does.
    const auto whole = [](const std::string& state) {
        return state.find('\0') == std::string::npos && (state.empty() || state.back() == '\n');
    };
    if (got == ssize_t(kBlockSize) && block.compare(0, heading.size(), heading) == 0 &&
        whole(block.substr(heading.size()))) {
        std::string state = block.substr(heading.size());
        bool read = true;
        if (state.compare(0, kSpillMark.size(), kSpillMark) == 0) {
            // Exactly "area length\n", in digits, as the recovery parses it.
            const std::string rest = state.substr(kSpillMark.size());
            const size_t space = rest.find(' ');
            const auto digits = [](const std::string& s) {
                return !s.empty() && s.size() < 10 && s.find_first_not_of("0123456789") == std::string::npos;
            };
            const std::string area = space == std::string::npos ? "" : rest.substr(0, space);
            const std::string length =
                space == std::string::npos ? "" : rest.substr(space + 1, rest.size() - space - 2);
            read = digits(area) && digits(length) && std::stoul(area) < 2 && std::stoul(length) <= kSpillAreaBytes;
            if (read) {
                state.assign(std::stoul(length), '\0');
                read = pread(fd, state.data(), state.size(), off_t(kBlockSize + std::stoul(area) * kSpillAreaBytes)) ==
                           ssize_t(state.size()) &&
                       whole(state);
            }
        }
        if (read) record = LeftRecord{std::string(kind), state};
    }
    close(fd);
    return record;
}

// A finding a kill may leave: named for what explains it, it covers every finding that names the place given
// whole (the place after the finding's start, a space or a quote, and followed by the finding's end, a space,
// a comma or a quote; never a longer name, nor the end of a longer path).
struct ExpectedFinding {
    std::string name;
    std::string place;
    // Covers only the one finding of this text, whole.
    bool exact = false;

    bool Explains(const std::string& finding) const {
        if (exact) return finding == place;
        if (place.empty()) return false;
        for (size_t at = finding.find(place); at != std::string::npos; at = finding.find(place, at + 1)) {
            const size_t end = at + place.size();
            const bool starts = at == 0 || finding[at - 1] == ' ' || finding[at - 1] == '"';
            const bool ends =
                end == finding.size() || std::string_view(" ,\"").find(finding[end]) != std::string_view::npos;
            if (starts && ends) return true;
        }
        return false;
    }
};

// The findings an operation's record explains: each place its keys name (the paths it says it made, moved or
// has in hand), unless it names nothing in hand (no record, or its step is one of the idle ones).
inline std::vector<ExpectedFinding> RecordedPlaces(const std::optional<LeftRecord>& record,
                                                   const std::vector<std::string>& keys,
                                                   const std::vector<std::string>& idleSteps = {"idle"}) {
    std::vector<ExpectedFinding> expected;
    if (!record) return expected;
    const std::string step = record->Value("step");
    for (const std::string& idle : idleSteps)
        if (step == idle) return expected;
    for (const std::string& key : keys)
        if (!record->Value(key).empty())
            expected.push_back({"the " + record->kind + " record's " + key + " at its step \"" + step + "\"",
                                record->Value(key)});
    return expected;
}

// The database as a writer cut in its unit leaves it once its hot journal (the database's own record of that
// unit) is rolled back, as the next writer does: a copy of both in folder, rolled back there by SQLite itself;
// the database itself when no journal lies beside it. Throws when the copy cannot be made or read.
inline std::string RolledBackCopy(const std::string& database, const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string journal = database + "-journal";
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(journal, error)) || fs::file_size(journal, error) == 0)
        return database;
    fs::create_directories(folder);
    const std::string copy = (fs::path(folder) / fs::path(database).filename()).string();
    fs::copy_file(database, copy, fs::copy_options::overwrite_existing);
    fs::copy_file(journal, copy + "-journal", fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    const bool read = sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                      sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) == SQLITE_OK;
    const std::string why = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    if (!read) throw std::runtime_error("RolledBackCopy: the copy of " + database + " does not read: " + why);
    return copy;
}

// A writer of database killed in its unit after sql (run in a transaction of its own, one page of cache so
// that changed pages reach the file): the database as it stands, its hot journal beside it. False when the
// writer did not get that far or the journal is not there.
inline bool LeaveKilledWriter(const std::string& database, const std::string& sql) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(2);
        const std::string unit = "PRAGMA cache_size=1; BEGIN IMMEDIATE; " + sql;
        if (sqlite3_exec(db, unit.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
           std::filesystem::exists(database + "-journal");
}

// The findings the store held before the operation began (a state the test made on purpose, said by why):
// each stays covered as long as it stays the same finding.
inline std::vector<ExpectedFinding> FoundBefore(const std::vector<std::string>& findings, const std::string& why) {
    // Findings the test arranged: it leaves the store not whole on purpose, as the checkers' tally counts it.
    if (!findings.empty()) NoteLeftNotWhole(why.c_str());
    std::vector<ExpectedFinding> expected;
    for (const std::string& finding : findings) expected.push_back({why, finding, true});
    return expected;
}

// The findings no expected one explains, each with the list of what was expected; "" when every finding is
// explained (or there is none).
inline std::string UnexplainedFindings(const std::vector<std::string>& findings,
                                       const std::vector<ExpectedFinding>& expected) {
    std::vector<std::string> left;
    for (const std::string& finding : findings) {
        bool explained = false;
        for (const ExpectedFinding& e : expected) explained = explained || e.Explains(finding);
        if (!explained) left.push_back(finding);
    }
    if (left.empty()) return {};
    std::string out = JoinedFindings(left, "\n  ");
    out += "\n  (explained by the records on disk:";
    if (expected.empty()) out += " none";
    for (const ExpectedFinding& e : expected) out += "\n    " + e.name + ": " + e.place;
    return out + ")";
}

} // namespace testkit
