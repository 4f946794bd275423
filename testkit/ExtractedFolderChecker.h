#pragma once
// The invariant of a folder after an extraction or a restore, read from the folder as it lies on disk: it
// holds the old version or the new one, each given whole (relative path with "/" to content), never a mix
// of the two, and nothing else: a file of neither version is a side file or record left behind. Links are
// listed as such, with their targets, and never followed. Answers what is not whole, each finding with its
// path; an empty list is a folder of one version.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "testkit/CheckerTally.h"

namespace testkit {

using FolderVersion = std::map<std::string, std::string>;

// A file past this size (a user's video beside the versions) is known by its mark, not read whole: its size,
// its place on disk, its last change (of its status too, which no program sets back) and its first and last
// bytes.
constexpr uintmax_t kWholeReadBytes = uintmax_t(16) << 20;
constexpr size_t kMarkEndBytes = 4096;

inline std::string LargeFileMark(const std::string& path) {
    struct stat st {};
    std::ifstream in(path, std::ios::binary);
    if (stat(path.c_str(), &st) != 0 || !in) return std::string("\0(large file unread)", 20);
    std::string head(kMarkEndBytes, '\0'), tail(kMarkEndBytes, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    in.seekg(std::streamoff(st.st_size) - std::streamoff(tail.size()));
    in.read(tail.data(), std::streamsize(tail.size()));
    return std::string("\0(large file) ", 15) + std::to_string(st.st_size) + " " + std::to_string(st.st_dev) + ":" +
           std::to_string(st.st_ino) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec) + " " + head + tail;
}

// Every file below folder (relative, "/" between components) with its content (a large one with its mark); a
// link (with its target) or another kind of entry that is no folder is listed with a content no file has.
inline FolderVersion ReadFolderVersion(const std::string& folder) {
    namespace fs = std::filesystem;
    FolderVersion files;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return files;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        const std::string name = it->path().lexically_relative(folder).generic_string();
        if (fs::is_directory(status)) continue;
        if (fs::is_symlink(status)) {
            std::error_code linkError;
            files[name] = std::string("\0(link) ", 8) + fs::read_symlink(it->path(), linkError).string();
            continue;
        }
        if (!fs::is_regular_file(status)) {
            // Its kind too: a pipe put where a socket was is another entry.
            files[name] = std::string("\0(no regular file) ", 19) + std::to_string(int(status.type()));
            continue;
        }
        std::error_code sizeError;
        if (it->file_size(sizeError) > kWholeReadBytes) {
            files[name] = LargeFileMark(it->path().string());
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        files[name] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
}

inline std::vector<std::string> ExtractedFolderFindings(const std::string& folder, const FolderVersion& oldVersion,
                                                        const FolderVersion& newVersion) {
    const FolderVersion now = ReadFolderVersion(folder);
    if (now == oldVersion || now == newVersion) return {};
    std::vector<std::string> findings;
    bool anyOld = false, anyNew = false;
    auto has = [](const FolderVersion& v, const std::string& name, const std::string& bytes) {
        const auto at = v.find(name);
        return at != v.end() && at->second == bytes;
    };
    for (const auto& [name, bytes] : now) {
        const bool ofOld = has(oldVersion, name, bytes), ofNew = has(newVersion, name, bytes);
        if (ofOld && !ofNew) anyOld = true;
        if (ofNew && !ofOld) anyNew = true;
        if (!ofOld && !ofNew) findings.push_back(name + ": of neither version (a side file or record left?)");
        else if (ofOld && !ofNew && !newVersion.count(name))
            findings.push_back(name + ": a file of the old version only, left beside the new");
        else if (ofOld && !ofNew)
            findings.push_back(name + ": the old content where the new version has another");
    }
    for (const auto& [name, bytes] : newVersion)
        if (!now.count(name)) findings.push_back(name + ": missing, though the new version holds it");
    if (anyOld && anyNew) findings.insert(findings.begin(), "folder: a mix of the old version and the new");
    if (findings.empty()) findings.push_back("folder: neither the old version nor the new");
    return findings;
}

inline std::vector<std::string> CheckExtractedFolder(const std::string& folder, const FolderVersion& oldVersion,
                                                     const FolderVersion& newVersion) {
    return Tallied("extracted folder", ExtractedFolderFindings(folder, oldVersion, newVersion));
}

} // namespace testkit
