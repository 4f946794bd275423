#pragma once
// Named locks between processes as lock files in a private folder: flock on the file (the kernel frees
// the holds of a process that dies), one open file description per side (a second flock on one
// description would silently turn a shared hold exclusive), and an open-file-description lock on byte 0
// for the upgradable hold and on byte 1 to stop new shared holders while an exclusive request promotes.
// Waits poll the stand-in's clock. Inside a process, a gate per file decides first, so that a thread
// never polls the kernel against a hold of its own process.
#include <cstdint>
#include <initializer_list>
#include <sys/types.h>
#include <memory>
#include <string>
#include <string_view>

namespace w32c {

struct LockFileGate;

class LockFile {
public:
    // Opens or creates the file at a Windows path (0600, links not followed); std::system_error when it
    // cannot.
    explicit LockFile(std::u16string_view windowsPath);
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();

    // Shared side; true when taken before timeoutMs passed (0: one attempt).
    bool LockShared(uint64_t timeoutMs);
    // From its start new shared requests of every process wait behind it; an upgradable hold first, then
    // promotion (old shared holders waited for). On time-out nothing of the lock is held.
    bool LockExclusive(uint64_t timeoutMs);
    // Release only what this object took: nothing when it holds no such side.
    void UnlockShared();
    void UnlockExclusive();

private:
    std::shared_ptr<LockFileGate> gate_;
    int shared_ = 0;  // shared holds taken through this object
    bool exclusive_ = false;
};

// Deletes the lock file only when no process holds or waits on any side of it; true when deleted.
bool RemoveLockFileIfFree(std::u16string_view windowsPath);

// Creates the folder when missing; true when it is a real folder (no link) owned by this user, then
// made 0700.
bool MakePrivateFolder(std::u16string_view windowsPath);

// Removes what lies in a folder: names beginning with "." are skipped; at depth 0 the entry named keep
// (when not empty) is skipped; files are deleted unless a process holds or waits on them as lock files,
// links as themselves; folders are emptied the same way and removed. False when a file or subfolder
// stayed; true when the folder cannot be read.
bool DeleteFolderContents(std::u16string_view windowsPath, std::u16string_view keep, int depth);

// The longest file name a folder holds, in bytes.
constexpr size_t kLongestNameBytes = 255;
// The stem of a side name beside a file of this name: the name itself while room more bytes beside it fit
// the longest name a folder holds, else "~" and 16 hexadecimal digits of a hash of it, so that
// side names never grow past that.
std::string SideNameStem(std::string_view name, size_t room);
// Marks the file at fd as one of ours, as side files are: the mark names the file itself, so that a user's file
// of the same name or a copy of ours never bears it; false where the file system keeps no mark.
bool MarkOwnFile(int fd);
// The file at fd bears the mark MarkOwnFile put on that very file.
bool BearsOwnMark(int fd);
// A fresh hidden file beside target (".<stem>.<slot>.new", the first free of a fixed few; past them the earlier
// form ".<stem>.<pid>.<n>.new"), created exclusively, 0600, no link
// followed, held locked through its descriptor and bearing a mark for itself, so that one a killed writer
// left is known for what it is; its descriptor, or -1. Its name fits beside a target of the longest name too.
int CreateSideFile(const std::string& target, std::string& sidePath);
// The side file at fd now has target's name (the descriptor still held): its mark and its lock go, and side
// files that killed writers left are deleted: target's at its slots' names, and those of the earlier form
// (".<stem>.<pid>.<n>.new") of any target once a run, at its first write into the folder.
void SettleSideFile(int fd, const std::string& target);
// Gives the side file at side target's name only when nothing stands there, never replacing what appeared
// meanwhile: an exclusive rename, else a second name made exclusively, else (a file system with neither) a
// look before the rename. 0, or -1 with errno (EEXIST: something stands at target; the side file stays).
int PlaceSideFile(const std::string& side, const std::string& target);
// A plain file read whole without following links, at most maxBytes; false when missing or unreadable.
bool ReadPlainFile(std::u16string_view windowsPath, std::string& out, size_t maxBytes);
// Replaces the file whole: the bytes go to a fresh file beside it (exclusive, 0600), are synced and then
// renamed over it, so that readers see the old contents or the new ones, never a part. On failure the
// fresh file is removed and the old one stays. A link at the path is replaced, never followed. The fresh
// file is held locked and bears a mark of its own while it lives, so that one a killed writer left is
// deleted by the next write of its target, and nothing else of such a name is.
bool WritePlainFile(std::u16string_view windowsPath, std::string_view bytes);
// How WriteHostFile writes: the new file's mode; durable: synced before it takes the name (a file that need not
// outlive a power cut is not); replace: over what stands at the path, else only where nothing does (EEXIST);
// kept: where the written file's descriptor is handed over, left open.
struct HostFileWrite {
    mode_t mode = 0600;
    bool durable = true;
    bool replace = true;
    int* kept = nullptr;
};
// The same as WritePlainFile at a host path, the pieces one after another; on failure errno tells why.
bool WriteHostFile(const std::string& path, std::initializer_list<std::string_view> pieces, const HostFileWrite& how);
// Tests: called with "opened" as a side file is named (before it is locked where it is named as it is made),
// "created" once it is made, and "written" and "synced" as a plain write reaches each step.
void SetPlainFileWriteHook(void (*hook)(const char* step));
// Tests: side files are made as on a file system without nameless files (named exclusively, then locked and
// marked), where "opened" comes before the lock.
void SetNoNamelessSideFilesForTests(bool on);
// Tests: runs whileHeld(context) holding the lock of the folders a run's writes have listed.
void HoldFolderMemoryForTests(void (*whileHeld)(void* context), void* context);
// A second name at to for the file at from in their folders, as linkat gives it; false with errno where none is
// made. A file system that gives a file one name alone (FAT, exFAT, some network shares) answers EPERM.
bool LinkHostFile(int fromFolder, const char* from, int toFolder, const char* to, int flags = 0);
// Tests: LinkHostFile answers EPERM, and no nameless file is made, as on such a file system.
void SetNoHardLinksForTests(bool on);
bool AreHardLinksOffForTests();
bool RemovePlainFile(std::u16string_view windowsPath);

} // namespace w32c
