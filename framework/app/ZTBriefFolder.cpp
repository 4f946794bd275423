/*
 * Makes scratch folders under one root per application and records them in list files, so that a
 * later run can delete what was left behind. SetUpTemporaryRoot cleans the old root and then
 * publishes it; only after that can a ZTBriefFolder be constructed. Each object deletes its own
 * entries when destroyed, while CleanTemporaryRoot works from the list files alone. An open hold
 * file in every scratch folder tells a clean-up that its owner is still alive.
 */
#include "framework/app/ZTBriefFolder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>

#include "framework/app/ZTTextLineFile.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "win32compat/kernel/Files.h"

namespace Zantor {

namespace {

constexpr int32_t kRootCapacity = 1024;
constexpr char kRootFolderName[] = "7D28EE1D-B1AB-4297-9905-7D4523D25F73";
constexpr char kFileList[] = "brief_file.txt";
constexpr char kFolderList[] = "brief_folder.txt";
constexpr char kHoldFile[] = "brief.hold";

std::mutex gRootLock;
char16_t gRoot[kRootCapacity];
// Zero means that no root is set; the buffer's content counts only up to this length.
int32_t gRootLength = 0;
std::atomic<int32_t> gLivingFolders{0};
// SetUpTemporaryRoot takes this lock, through CleanTemporaryRoot, while it holds gRootLock. Code
// that holds this one must therefore not take gRootLock, or two threads could block each other.
std::mutex gRootListLock;

ZTString CurrentRoot() {
    std::lock_guard<std::mutex> hold(gRootLock);
    return ZTString(gRoot, gRootLength);
}

ZTString ListPath(const ZTString& folder, int32_t folderFlag) {
    ZTString path(folder);
    AppendPath(path, ZTString(folderFlag ? kFolderList : kFileList));
    return path;
}

bool IsExistingFile(const ZTString& path) { return PathExists(path) && !IsFolder(path); }
bool IsExistingFolder(const ZTString& path) { return PathExists(path) && IsFolder(path); }

size_t CountComponents(std::u16string_view p) {
    // One trailing backslash does not count as a component: "C:\a\b\" and "C:\a\b" both give 3.
    if (!p.empty() && p.back() == u'\\') p.remove_suffix(1);
    size_t count = 1;
    for (char16_t u : p) count += u == u'\\';
    return count;
}

// True when path lies inside base and none of the existing folders between base and its last name is a
// link: what the clean-up may delete without reaching outside the folder that listed it. The last name
// is the entry itself, a link there included (deleting it leaves the place it leads to alone).
bool IsPlainPathBelow(const ZTString& path, const ZTString& base) {
    if (!IsPathInside(path, base)) return false;
    std::u16string_view rest = path.GetView();
    if (!rest.empty() && rest.back() == u'\\') rest.remove_suffix(1);
    // Drops the base's components from the front. With base "C:\t\x" and path "C:\t\x\sub\f.txt"
    // the count is 3 and "sub\f.txt" remains, so the loop below tests "C:\t\x\sub" and leaves the
    // last name alone.
    for (size_t skip = CountComponents(base.GetView()); skip > 0; --skip) rest.remove_prefix(rest.find(u'\\') + 1);
    ZTString current(base);
    for (size_t at = rest.find(u'\\'); at != std::u16string_view::npos; at = rest.find(u'\\')) {
        AppendPath(current, ZTString(rest.substr(0, at)));
        // Below a folder that does not exist there can be no link, so the walk may stop here.
        if (!PathExists(current)) return true;
        if (IsLinkPath(current)) return false;
        rest = rest.substr(at + 1);
    }
    return true;
}

void DeleteListFiles(const ZTString& folder) {
    for (int32_t flag : {0, 1}) {
        // Each list has its own try, so a failure on one does not keep the other from being
        // deleted.
        try {
            const ZTString list = ListPath(folder, flag);
            if (IsExistingFile(list)) DeleteFile(list);
        } catch (...) {
        }
    }
}

ZTString HoldPath(const ZTString& folder) {
    ZTString path(folder);
    AppendPath(path, ZTString(kHoldFile));
    return path;
}

// The scratch folder's clean-up, once the folder is known to be no link inside its parent; false, with
// nothing touched, while a living process holds the folder.
bool RemoveCheckedBriefFolder(const ZTString& folder) {
    try {
        const ZTString hold = HoldPath(folder);
        // Deleting the hold file is the test for a living owner, which keeps it open. It must come
        // before any other deletion; a folder without a hold file counts as abandoned.
        if (IsExistingFile(hold) && DeleteFile(hold) != kPathRemoved) return false;
    } catch (...) {
        return false;
    }
    std::vector<ZTString> paths;
    if (ReadBriefFile(folder, paths, 0)) {
        for (const ZTString& file : paths) {
            try {
                if (IsPlainPathBelow(file, folder)) DeleteFile(file);
            } catch (...) {
            }
        }
    }
    if (ReadBriefFile(folder, paths, 1)) {
        // Sub-folders are listed in the order they were made, so going backwards removes the inner
        // ones first: for "a" and then "a\b", "a\b" goes before "a". The files went earlier,
        // because a folder has to be empty to be removed.
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
            try {
                if (IsExistingFolder(*it) && IsPlainPathBelow(*it, folder)) RemoveFolder(*it);
            } catch (...) {
            }
        }
    }
    DeleteListFiles(folder);
    try {
        if (IsExistingFolder(folder)) RemoveFolder(folder);
    } catch (...) {
    }
    // True says that no living process held the folder, not that every deletion succeeded.
    return true;
}

} // namespace

bool AppendBriefLine(const ZTString& folder, const ZTString& path, int32_t folderFlag) {
    try {
        ZTString line;
        if (!MakeRelativePath(line, path, folder)) return false;
        return AppendTextLine(ListPath(folder, folderFlag), line);
    } catch (...) {
        return false;
    }
}

bool ReadBriefFile(const ZTString& folder, std::vector<ZTString>& paths, int32_t folderFlag) {
    // Cleared at the start and again on an exception, so a caller that gets false finds no paths
    // from an earlier call.
    paths.clear();
    try {
        std::vector<ZTString> lines;
        if (!ReadTextLines(lines, ListPath(folder, folderFlag))) return false;
        // All lines are checked before any is resolved, so one malformed line yields no paths at
        // all instead of the part read before it.
        for (const ZTString& line : lines) {
            if (!IsRelativePathDescending(line)) return false;
        }
        std::vector<ZTString> kept;
        for (const ZTString& line : lines) {
            ZTString resolved;
            try {
                ResolveRelativePathInside(resolved, line, folder);
            } catch (const ZTFileException& e) {
                if (e.GetCode() == 2) continue;  // a line that leads out of the folder is dropped
                throw;
            }
            if (IsPathInside(resolved, folder)) kept.push_back(std::move(resolved));
        }
        paths = std::move(kept);
        return true;
    } catch (...) {
        paths.clear();
        return false;
    }
}

void RemoveBriefFolder(const ZTString& folder) {
    try {
        ZTString parent;
        GetParentPath(parent, folder);
        // Walked into, so no link itself either.
        if (!IsPlainPathBelow(folder, parent) || IsLinkPath(folder)) return;
        // The result is not needed: a folder still held by a living process is simply left as it
        // is.
        RemoveCheckedBriefFolder(folder);
    } catch (...) {
    }
}

void CleanTemporaryRoot(const ZTString& root) {
    try {
        if (!IsExistingFolder(root) || IsLinkPath(root)) return;
        std::vector<ZTString> folders;
        // Once a held folder is met, the root's list files must stay, since they are the only
        // record by which a later clean-up finds that folder.
        bool kept = false;
        if (ReadBriefFile(root, folders, 1)) {
            for (const ZTString& folder : folders) {
                if (!IsPlainPathBelow(folder, root) || IsLinkPath(folder)) continue;
                // Another running instance's folder stays, and so does its line.
                if (!RemoveCheckedBriefFolder(folder)) {
                    kept = true;
                    continue;
                }
                ZTString line;
                // Taken only around the edit of the list, not during the deletions, so threads
                // adding or removing their own lines wait briefly.
                std::lock_guard<std::mutex> hold(gRootListLock);
                if (MakeRelativePath(line, folder, root)) RemoveTextLine(ListPath(root, 1), line);
            }
        }
        if (!kept) DeleteListFiles(root);
    } catch (...) {
    }
}

void SetUpTemporaryRoot(const ZTString& applicationIdentifier) {
    std::lock_guard<std::mutex> hold(gRootLock);
    if (gRootLength > 0) return;
    ZTString root;
    try {
        GetSpecialFolderPath(root, kSpecialFolderTemporary);
        AppendPath(root, ZTString(kRootFolderName));
        AppendPath(root, applicationIdentifier);
    } catch (...) {
        return;
    }
    if (root.GetLength() >= kRootCapacity) return;
    // Runs before the length is set and under gRootLock, so a constructor asking for the root
    // waits and cannot create a folder in the middle of the clean-up.
    CleanTemporaryRoot(root);
    std::copy(root.GetBuffer(), root.GetBuffer() + root.GetLength(), gRoot);
    gRootLength = root.GetLength();
}

void ReleaseTemporaryRoot() {
    ZTString root;
    {
        std::lock_guard<std::mutex> hold(gRootLock);
        if (gRootLength == 0) return;
        root.Assign(gRoot, gRootLength);
        // Clearing the length first stops new scratch folders; the clean-up then runs on the local
        // copy without gRootLock.
        gRootLength = 0;
    }
    if (gLivingFolders.load() == 0) CleanTemporaryRoot(root);
}

ZTBriefFolder::ZTBriefFolder() {
    // Counted before the root is read. ReleaseTemporaryRoot clears the root before it reads the
    // count, so a constructor that still got a root is seen as living and the root is not cleaned
    // under it.
    ++gLivingFolders;
    try {
        const ZTString root = CurrentRoot();
        if (root.GetLength() == 0) throw ZTException(3, "", 0, "");
        // The folder is made only where none stood, so that two threads or processes never share one.
        for (int attempt = 0;; ++attempt) {
            MakeUniqueName(m_path, root, ZTString("brief"));
            if (CreateDirectoryW(m_path.GetBuffer(), nullptr)) break;
            // An existing name is tried again up to 64 times. Any other error, such as a root that
            // does not exist yet, goes to CreateFolderTree, which builds the whole path.
            if (GetLastError() != ERROR_ALREADY_EXISTS || attempt >= 64) {
                CreateFolderTree(m_path);
                break;
            }
        }
        try {
            m_hold = std::make_unique<ZTFileHandle>(HoldPath(m_path), ZTFileHandle::kCreateNew, ZTFileHandle::kWrite,
                                                    ZTFileHandle::kDeleteOnClose);
        } catch (...) {
            // RemoveDirectoryW takes only an empty folder, so whatever else might stand in it is
            // not lost.
            RemoveDirectoryW(m_path.GetBuffer());
            throw ZTException(101, "", 0, "");
        }
        bool listed = false;
        {
            // The root's list is one file: this process's threads take turns at it (another process's
            // hold is waited out by the retries of the text file).
            std::lock_guard<std::mutex> hold(gRootListLock);
            listed = AppendBriefLine(root, m_path, 1);
        }
        if (!listed) {
            // The handle is closed first: its file lies in the folder and goes on close, and until
            // then RemoveDirectoryW would fail.
            m_hold.reset();
            RemoveDirectoryW(m_path.GetBuffer());  // unlisted, the next start could not remove it
            throw ZTException(101, "", 0, "");
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the count is
        // taken back here.
        --gLivingFolders;
        throw;
    }
}

ZTBriefFolder::~ZTBriefFolder() {
    const ZTString root = CurrentRoot();
    for (const SEntry& e : m_entries) {
        if (e.folderFlag) continue;
        try {
            if (IsExistingFile(e.path) && IsPlainPathBelow(e.path, m_path)) DeleteFile(e.path);
        } catch (...) {
        }
    }
    // Folders follow the files and go in reverse order of creation, so that a nested folder is
    // gone before the one around it.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!it->folderFlag) continue;
        try {
            if (IsExistingFolder(it->path) && IsPlainPathBelow(it->path, m_path)) RemoveFolder(it->path);
        } catch (...) {
        }
    }
    DeleteListFiles(m_path);
    // Released only after the contents are deleted, which keeps another process's clean-up out
    // until then, but before the folder is removed, because the hold file lies inside it.
    m_hold.reset();
    try {
        if (IsExistingFolder(m_path)) RemoveFolder(m_path);
    } catch (...) {
    }
    // After ReleaseTemporaryRoot the root is empty; the folder's line then stays for a later
    // CleanTemporaryRoot to drop.
    if (root.GetLength() > 0) {
        try {
            ZTString line;
            std::lock_guard<std::mutex> hold(gRootListLock);
            if (MakeRelativePath(line, m_path, root)) RemoveTextLine(ListPath(root, 1), line);
        } catch (...) {
        }
    }
    // Lowered last, so that ReleaseTemporaryRoot does not start its clean-up while this folder is
    // still being removed.
    --gLivingFolders;
}

std::optional<int32_t> ZTBriefFolder::AddEntry(const ZTString& name, int32_t folderFlag) {
    try {
        ZTString relative(".\\");
        relative.Append(name);
        ZTString full;
        ResolveRelativePathInside(full, relative, m_path);
        if (!IsPathInside(full, m_path) || PathExists(full)) return std::nullopt;
        // A file entry is not created here, so PathExists alone would let the same name be added
        // twice before the caller writes the file.
        for (const SEntry& e : m_entries) {
            if (IsSamePathText(e.path, full)) return std::nullopt;
        }
        const int32_t flag = folderFlag ? 1 : 0;
        // Created before a serial is taken and the entry is stored, so a failure leaves both
        // unchanged.
        if (flag) CreateFolder(full);
        const int32_t serial = m_nextSerial++;
        m_entries.push_back({serial, flag, full});
        AppendBriefLine(m_path, full, flag);
        return serial;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<int32_t> ZTBriefFolder::AddNumberedEntry(int32_t folderFlag) {
    try {
        ZTString name;
        // Uses the number that AddEntry will hand out next: serial 26 gives the name "0000001a".
        ZTString::Format(name, ZTString("%08x"), m_nextSerial);
        return AddEntry(name, folderFlag);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ZTString> ZTBriefFolder::GetFilePath(int32_t serial) const {
    for (const SEntry& e : m_entries) {
        if (e.serial == serial) return e.folderFlag ? std::nullopt : std::optional<ZTString>(e.path);
    }
    return std::nullopt;
}

// Reserves a name and returns its path; the file itself does not exist until the caller creates
// it.
std::optional<ZTString> ZTBriefFolder::NewFilePath() {
    const std::optional<int32_t> serial = AddNumberedFile();
    if (!serial) return std::nullopt;
    return GetFilePath(*serial);
}

} // namespace Zantor
