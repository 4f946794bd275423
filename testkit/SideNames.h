#pragma once
// The tables of names at the edges of side files. Target names leave little or no room beside them for a
// side name (247-256 bytes in ASCII and in 3-byte UTF-8), or are names the platform does not hold (a
// newline) or that are no UTF-8. Side-name forms are the names side files and kept old contents bore or
// bear, which a user's own file, folder or link, or an archive's entry, may bear as well. Every writer that
// puts side files beside a user's files runs both tables whole: no user's file is deleted, renamed or given
// other content, and a name that can be held is written whole.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/CarriedTrees.h"

namespace testkit {

struct STargetName {
    const char* what;
    std::string name;  // bytes as an archive or a caller gives them
    // A file of this name can stand in a folder of the platform (at most 255 bytes, no control character).
    bool holdable;
    // The name as its folder holds it when holdable (its UTF-8 reading).
    std::string onDisk;
};

inline const std::vector<STargetName>& TargetNames() {
    static const std::vector<STargetName> names = [] {
        std::vector<STargetName> rows;
        for (size_t bytes : {size_t(247), size_t(248), size_t(251), size_t(255)}) {
            const std::string name = std::string(bytes - 4, 'n') + ".png";
            rows.push_back({"ASCII at the longest names", name, true, name});
        }
        rows.push_back({"256 ASCII bytes", std::string(252, 'n') + ".png", false, ""});
        // 3-byte UTF-8: 82 and 83 kana with an extension (250 and 253 bytes), 85 kana (255 bytes).
        rows.push_back({"82 kana and .png", KanaName(82) + ".png", true, KanaName(82) + ".png"});
        rows.push_back({"83 kana and .png", KanaName(83) + ".png", true, KanaName(83) + ".png"});
        rows.push_back({"85 kana", KanaName(85), true, KanaName(85)});
        rows.push_back({"85 kana and one byte (256 bytes)", KanaName(85) + "n", false, ""});
        rows.push_back({"86 kana", KanaName(86), false, ""});
        rows.push_back({"a newline", "a\nb.png", false, ""});
        // Read in the system's code page: the folder holds its UTF-8 reading.
        rows.push_back({"no UTF-8", "caf\xe9.png", true, "caf\xc3\xa9.png"});
        return rows;
    }();
    return names;
}

struct SSideNameForm {
    const char* what;
    std::string (*form)(const std::string& name);
};

// A name in the target's own folder, so that a target below folders keeps its side file beside it.
inline std::string BesideTarget(const std::string& n, const std::string& name) {
    const size_t slash = n.rfind('/');
    return n.substr(0, slash == std::string::npos ? 0 : slash + 1) + name;
}

// A plain side name of the target's last segment.
inline std::string PlainSideName(const std::string& n, const std::string& end) {
    const size_t slash = n.rfind('/');
    return BesideTarget(n, "." + n.substr(slash == std::string::npos ? 0 : slash + 1) + end);
}

// The forms, for a target name.
inline const std::vector<SSideNameForm>& SideNameForms() {
    static const std::vector<SSideNameForm> forms = {
        // The plain writer's and the file copy's side names: a target's own few, and the earlier form.
        {"a plain side name", [](const std::string& n) { return PlainSideName(n, ".0.new"); }},
        {"a plain side name past the first", [](const std::string& n) { return PlainSideName(n, ".3.new"); }},
        {"a short plain side name", [](const std::string& n) { return BesideTarget(n, ".~0123456789abcdef.0.new"); }},
        {"an earlier plain side name", [](const std::string& n) { return PlainSideName(n, ".1.0.new"); }},
        // The safe save's.
        {"kept 0", [](const std::string& n) { return n + ".0.kept"; }},
        {"kept 1", [](const std::string& n) { return n + ".1.kept"; }},
        {"kept f", [](const std::string& n) { return n + ".f.kept"; }},
        {"kept past the count", [](const std::string& n) { return n + ".10.kept"; }},
        {"saving 0", [](const std::string& n) { return n + ".0.saving"; }},
        {"saving 1f", [](const std::string& n) { return n + ".1f.saving"; }},
        {"a record's name", [](const std::string& n) { return n + ".r0.saving"; }},
        {"a short side name", [](const std::string& n) { return BesideTarget(n, "~0123456789abcdef.0.saving"); }},
        {"a short record name", [](const std::string& n) { return BesideTarget(n, "~0123456789abcdef.r0.saving"); }},
    };
    return forms;
}

// How a side-name form stands beside the target.
enum class ESideNameWay { UserFile, EntryBefore, EntryAfter, Folder, Link };

struct SSideNameWay {
    const char* what;
    ESideNameWay way;
};

inline const std::vector<SSideNameWay>& SideNameWays() {
    static const std::vector<SSideNameWay> ways = {
        {"a user's file", ESideNameWay::UserFile},     {"an entry before its real one", ESideNameWay::EntryBefore},
        {"an entry after its real one", ESideNameWay::EntryAfter}, {"a user's folder", ESideNameWay::Folder},
        {"a user's link", ESideNameWay::Link},
    };
    return ways;
}

// Beside the forms: a user's file of a record's name as large as a heavy user's video, made sparse so that it
// takes no room on the disk. A reader tells it is no record of its own by its first line, never by reading it
// whole; a checker knows it by its size and its ends (ReadFolderVersion).
constexpr uint64_t kLargeSideNamedBytes = uint64_t(1) << 30;

struct SLargeSideNamedFile {
    const char* what;
    std::string (*form)(const std::string& name);
};

inline const std::vector<SLargeSideNamedFile>& LargeSideNamedFiles() {
    static const std::vector<SLargeSideNamedFile> files = {
        {"a record's name, 1 GiB sparse", [](const std::string& n) { return n + ".r1.saving"; }},
        {"a short record name, 1 GiB sparse", [](const std::string& n) { return BesideTarget(n, "~fedcba9876543210.r0.saving"); }},
    };
    return files;
}

// A file of the given size whose bytes are a hole, a line of text at its start; false when it cannot be made.
inline bool MakeSparseFile(const std::string& path, uint64_t bytes, const std::string& start = "a user's video\n") {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool made = write(fd, start.data(), start.size()) == ssize_t(start.size()) && ftruncate(fd, off_t(bytes)) == 0;
    return close(fd) == 0 && made;
}

// How a writer's run beside both tables ends: each writer runs every end its operation can meet, and after
// each the folder holds the user's files as they were and the old version or the new one whole.
enum class ESideNameEnd { Stands, FailsAtABadInput, KilledAtEachDiskStep, FullDisk };

struct SSideNameEnd {
    const char* what;
    ESideNameEnd end;
};

inline const std::vector<SSideNameEnd>& SideNameEnds() {
    static const std::vector<SSideNameEnd> ends = {
        {"stands", ESideNameEnd::Stands},
        {"fails at a bad input", ESideNameEnd::FailsAtABadInput},
        {"killed before each disk step", ESideNameEnd::KilledAtEachDiskStep},
        {"on a disk that fills at each size", ESideNameEnd::FullDisk},
    };
    return ends;
}

} // namespace testkit
