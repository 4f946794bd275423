#pragma once
// Scratch folders under the process's temporary root (temporary folder\7D28EE1D-...\<application id>).
// Every scratch folder is listed in the root's "brief_folder.txt", and every file and sub-folder given to
// one in its own "brief_file.txt" and "brief_folder.txt" (paths relative to the folder, CR LF lines), so
// that the next start removes what a crashed run left. The clean-up deletes only what lies inside the
// folder whose brief file lists it, and leaves alone any path that passes through a link.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Called by the framework's start-up: cleans what an earlier run of the application left, then sets the
// root. Nothing when a root is set already, or when the root path would have 1,024 units or more.
void SetUpTemporaryRoot(const ZTString& applicationIdentifier);
// Called at teardown: no scratch folder can be made from here on; the root is cleaned when no scratch
// folder is alive (else the next start cleans it).
void ReleaseTemporaryRoot();
// Removes every scratch folder the root's "brief_folder.txt" lists, then the root's brief files; the
// root itself stays. Never throws.
void CleanTemporaryRoot(const ZTString& root);
// Deletes the listed files and (empty) sub-folders, the brief files and the folder itself. Never throws.
void RemoveBriefFolder(const ZTString& folder);
// The paths listed in a folder's "brief_folder.txt" (folderFlag 1) or "brief_file.txt" (0) that lie
// inside the folder. A line that is not a descending relative path rejects the whole file (false).
bool ReadBriefFile(const ZTString& folder, std::vector<ZTString>& paths, int32_t folderFlag);
// Adds path, relative to folder, to the folder's brief file of the kind; false on another root.
bool AppendBriefLine(const ZTString& folder, const ZTString& path, int32_t folderFlag);

class ZTFileHandle;

class ZTBriefFolder {
public:
    // A new scratch folder "brief_<n>" under the root, listed in the root's brief file. No root:
    // ZTException 3; the listing fails: ZTException 101.
    ZTBriefFolder();
    // Deletes the entries, the brief files and the folder, and unlists it from the root.
    ~ZTBriefFolder();
    ZTBriefFolder(const ZTBriefFolder&) = delete;
    ZTBriefFolder& operator=(const ZTBriefFolder&) = delete;

    // The entry's serial number; nothing when the name leaves the folder, the path exists already or is
    // listed, or anything fails. A folder entry is created, a file entry is left to the caller.
    std::optional<int32_t> AddEntry(const ZTString& name, int32_t folderFlag);
    std::optional<int32_t> AddFile(const ZTString& name) { return AddEntry(name, 0); }
    // Named after the next serial number in eight lower-case hexadecimal digits.
    std::optional<int32_t> AddNumberedEntry(int32_t folderFlag);
    std::optional<int32_t> AddNumberedFile() { return AddNumberedEntry(0); }
    // The path of a file entry; nothing for a folder entry or an unknown number.
    std::optional<ZTString> GetFilePath(int32_t serial) const;
    std::optional<ZTString> NewFilePath();

private:
    struct SEntry {
        int32_t serial;
        int32_t folderFlag;
        ZTString path;
    };
    ZTString m_path;
    int32_t m_nextSerial = 1;
    std::vector<SEntry> m_entries;
    // Held open, shared with nobody, for the folder's life: a clean-up of another process cannot delete it
    // while this one lives, and the system lets go of it when the process dies.
    std::unique_ptr<ZTFileHandle> m_hold;
};

} // namespace Zantor
