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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/CheckerFindings.h"
#include "testkit/CheckerTally.h"
#include "testkit/ExtractedFolderChecker.h"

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
    // Covers only findings that begin with the place (a path whose findings each begin with it).
    bool atStart = false;

    bool Explains(const std::string& finding) const {
        if (exact) return finding == place;
        if (place.empty()) return false;
        if (atStart)
            return finding.compare(0, place.size(), place) == 0 &&
                   (finding.size() == place.size() ||
                    std::string_view(" ,\"").find(finding[place.size()]) != std::string_view::npos);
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

// The data-folder move's record (in the default data folder): the copy at its target, which the catalog's
// records may name once the copy is whole (relinking, relinked); while it copies, no record names it.
inline constexpr std::string_view kDataFolderMoveKind = "data folder move";

inline std::vector<ExpectedFinding> DataFolderMovePlaces(const std::string& host) {
    return RecordedPlaces(ReadLeftRecord(host, kDataFolderMoveKind), {"target"}, {"copying"});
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

// The side records of an extraction or a safe save, as they lie in the folder they were made in: one line of
// the mark and the record file's own place, then one line per side file, kept old content, added file, made
// folder or commit point. Read from the files alone, as the sweep that rolls them back reads them.
namespace testkit {

namespace sidecheck {

constexpr std::string_view kRecordMark = "qv side record 2";
constexpr std::string_view kSideEnd = ".saving";
// The largest record the sweep reads.
constexpr off_t kLargestRecordBytes = off_t(256) << 20;

inline std::string Hex(uint64_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(n));
    return text;
}

// The file's handle as the record writes it ("-" where the file system gives none).
inline std::string HandleText(int fd) {
    alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + MAX_HANDLE_SZ] = {};
    auto* handle = reinterpret_cast<struct file_handle*>(storage);
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    if (name_to_handle_at(fd, "", handle, &mount, AT_EMPTY_PATH) != 0) return "-";
    std::string text = Hex(uint32_t(handle->handle_type)) + ":";
    char hex[4];
    for (unsigned i = 0; i < handle->handle_bytes && i < MAX_HANDLE_SZ; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", handle->f_handle[i]);
        text += hex;
    }
    return text;
}

// "<stem>.r<hex>.saving", the name a record stands at.
inline bool IsRecordName(const std::string& name) {
    if (name.size() <= kSideEnd.size() || name.compare(name.size() - kSideEnd.size(), kSideEnd.size(), kSideEnd) != 0)
        return false;
    const std::string rest = name.substr(0, name.size() - kSideEnd.size());
    const size_t dot = rest.rfind('.');
    return dot != std::string::npos && dot > 0 && rest.compare(dot + 1, 1, "r") == 0 && rest.size() > dot + 2 &&
           rest.find_first_not_of("0123456789abcdef", dot + 2) == std::string::npos;
}

// Lowercase hex digits only, as the sweep takes them.
inline bool IsHexDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A number field as the sweep parses it: at most 16 lowercase hex digits, nothing else.
inline bool Number(std::string_view field, uint64_t& out) {
    if (!IsHexDigits(field) || field.size() > 16) return false;
    out = std::strtoull(std::string(field).c_str(), nullptr, 16);
    return true;
}

inline bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !IsHexDigits(text.substr(i + 1, 2))) return false;
        out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return !out.empty();
}

} // namespace sidecheck

// One line of a side record: its kind ('S' side file, 'K' kept old content for target, 'A' added file, 'D' made
// folder under the side name target, 'C' committed, 'W' committed once the file of device and inode stands at
// rel), its names relative to the record's folder.
struct LeftSideLine {
    char kind = 'S';
    std::string rel, target;
    uint64_t device = 0, inode = 0;
};

// A side record as it lies: its name, relative to the folder read, and its whole lines (one cut short by a
// kill, or one the sweep does not parse, names nothing).
struct LeftSideRecord {
    std::string name;
    std::vector<LeftSideLine> lines;
};

// The side records in folder and every folder below it (links never followed) that bear the mark of the
// file they are: a copy or a user's file written alike is none.
inline std::vector<LeftSideRecord> ReadLeftSideRecords(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<LeftSideRecord> records;
    std::error_code error;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file(error) && !it->is_symlink(error) && sidecheck::IsRecordName(it->path().filename()))
            files.push_back(it->path());
    for (const fs::path& file : files) {
        const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0) continue;
        const bool stated = fstat(fd, &st) == 0;
        const std::string mark = std::string(sidecheck::kRecordMark) + " " + sidecheck::Hex(uint64_t(st.st_dev)) + " " +
                                 sidecheck::Hex(uint64_t(st.st_ino)) + " " + sidecheck::HandleText(fd) + "\n";
        // Only the mark is read before the file is known for a record: a user's file of such a name may be huge.
        std::string text(mark.size(), '\0');
        bool ours = stated && st.st_size <= sidecheck::kLargestRecordBytes &&
                    pread(fd, text.data(), text.size(), 0) == ssize_t(text.size()) && text == mark;
        if (ours) {
            text.resize(size_t(st.st_size));
            ours = pread(fd, text.data() + mark.size(), text.size() - mark.size(), off_t(mark.size())) ==
                   ssize_t(text.size() - mark.size());
        }
        close(fd);
        if (!ours) continue;
        const std::string base = file.parent_path().lexically_relative(folder).generic_string();
        const std::string prefix = base == "." ? std::string() : base + "/";
        LeftSideRecord record{prefix + file.filename().string(), {}};
        for (size_t at = mark.size(); at < text.size();) {
            const size_t end = text.find('\n', at);
            if (end == std::string::npos) break;
            std::vector<std::string_view> fields;
            const std::string_view line = std::string_view(text).substr(at, end - at);
            for (size_t from = 0; from <= line.size();) {
                const size_t space = std::min(line.find(' ', from), line.size());
                fields.push_back(line.substr(from, space - from));
                from = space + 1;
            }
            at = end + 1;
            LeftSideLine parsed;
            if (line == "C") {
                parsed.kind = 'C';
                record.lines.push_back(parsed);
                continue;
            }
            // The field counts of each kind, as the sweep takes them.
            const char kind = fields[0].size() == 1 ? fields[0][0] : '?';
            const size_t count = kind == 'S' || kind == 'A' || kind == 'W' ? 5 : kind == 'D' ? 6 : kind == 'K' ? 10 : 0;
            if (count == 0 || fields.size() != count || !sidecheck::Number(fields[1], parsed.device) ||
                !sidecheck::Number(fields[2], parsed.inode) || !sidecheck::Unescape(fields[3], parsed.rel))
                continue;
            if ((kind == 'D' || kind == 'K') && !sidecheck::Unescape(fields[4], parsed.target)) continue;
            uint64_t unused = 0;
            if (kind == 'K' && !(sidecheck::Number(fields[5], unused) && sidecheck::Number(fields[6], unused) &&
                                 sidecheck::Number(fields[7], unused)))
                continue;
            parsed.kind = kind;
            parsed.rel = prefix + parsed.rel;
            if (!parsed.target.empty()) parsed.target = prefix + parsed.target;
            record.lines.push_back(parsed);
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Past its commit point (a commit line, or the file a 'W' line names standing at its place): the sweep
// finishes the operation rather than undoing it.
inline bool IsCommitted(const std::string& folder, const LeftSideRecord& record) {
    for (const LeftSideLine& line : record.lines) {
        if (line.kind == 'C') return true;
        struct stat st {};
        if (line.kind == 'W' && lstat((folder + "/" + line.rel).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            uint64_t(st.st_dev) == line.device && uint64_t(st.st_ino) == line.inode)
            return true;
    }
    return false;
}

// The extracted folder's findings (each "<path>: ...") that the side records left in it explain: the record
// itself and every place its lines name that the sweep removes or puts back (what an operation past its
// commit point added stays: it is of the new version).
inline std::vector<ExpectedFinding> SideRecordPlaces(const std::string& folder, const std::vector<LeftSideRecord>& records) {
    std::vector<ExpectedFinding> expected;
    for (const LeftSideRecord& record : records) {
        const bool committed = IsCommitted(folder, record);
        const std::string why = "the side record " + record.name + (committed ? " (committed)" : " (undone)");
        // Each finding of the extracted folder begins with its path: a place found later in one is another path's.
        expected.push_back({why, record.name + ":", false, true});
        for (const LeftSideLine& line : record.lines) {
            if (line.kind == 'C' || line.kind == 'W') continue;
            if ((line.kind == 'A' || line.kind == 'D') && committed) continue;
            const std::string lineWhy = why + "'s " + std::string(1, line.kind) + " line";
            expected.push_back({lineWhy, line.rel + ":", false, true});
            if (!line.target.empty()) expected.push_back({lineWhy, line.target + ":", false, true});
        }
    }
    return expected;
}

// A folder an extraction or a safe save was killed in, before the sweep: with no side record it holds the old
// version or the new whole; with records, it differs from one of them only where the records' lines say (from
// the old one, which the sweep puts back before a record's commit point; or from the new one, which it keeps
// past it, or which a later operation that stood put over what the record names). "" when so, else the
// findings no record explains, against the version the sweep leaves by the records' commit points.
inline std::string UnexplainedBeforeTheSweep(const std::string& folder, const FolderVersion& oldVersion,
                                             const FolderVersion& newVersion) {
    const std::vector<LeftSideRecord> records = ReadLeftSideRecords(folder);
    if (records.empty()) return UnexplainedFindings(CheckExtractedFolder(folder, oldVersion, newVersion), {});
    const std::vector<ExpectedFinding> expected = SideRecordPlaces(folder, records);
    bool committed = false;
    for (const LeftSideRecord& record : records) committed = committed || IsCommitted(folder, record);
    const FolderVersion& left = committed ? newVersion : oldVersion;
    const FolderVersion& other = committed ? oldVersion : newVersion;
    const std::string unexplained = UnexplainedFindings(CheckExtractedFolder(folder, left, left), expected);
    if (unexplained.empty() || UnexplainedFindings(CheckExtractedFolder(folder, other, other), expected).empty())
        return {};
    return unexplained;
}

} // namespace testkit
