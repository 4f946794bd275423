#pragma once
// Paths as ZTString values: text operations, file system queries and changes, unique names, special
// folders, and the enumerators of a folder's entries and of the drive roots. The separator is the
// backslash; "/" is an ordinary character except in the slash converters. Component comparisons fold
// case as ZTString does with kStringFoldCase. Failures are ZTException or ZTFileException (carrying the
// path concerned) with the framework's codes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {

struct SDateTime;

// Special folder kinds of GetSpecialFolderPath.
enum ESpecialFolder : int32_t {
    kSpecialFolderProgramFile = 1,
    kSpecialFolderResource = 2,
    kSpecialFolderProgram = 3,
    kSpecialFolderProgramAlias = 4,
    kSpecialFolderTemporary = 5,
    kSpecialFolderSystemDrive = 6,
    kSpecialFolderRoamingAppData = 7,
    kSpecialFolderDocuments = 8,
    kSpecialFolderDocumentsAlias = 9,
    kSpecialFolderDesktop = 10,
    kSpecialFolderCommonAppData = 11,
    kSpecialFolderCommonDocuments = 12,
    kSpecialFolderDownloads = 13,
};

// What DeleteFile and RemoveFolder answer when the file or folder is gone: a value that no system error
// code takes, so that a failure with any code (1 included) is never read as success.
constexpr uint32_t kPathRemoved = 0xFFFFFFFFu;

// ---- Path text (no file system access) ----

// A drive root ("C:", "C:\") or a share root ("\\server", "\\server\").
bool IsRootPath(const ZTString& path) noexcept;
// "X:\" for a drive path, "\\server\" (or the whole "\\server") for a share path; else ZTFileException 303.
void GetRootPath(ZTString& out, const ZTString& path);
// The units before the last backslash, a trailing one not counted; a root or no backslash: 303.
void GetParentPath(ZTString& out, const ZTString& path);
// The last name less one trailing backslash; a root gives itself, a path without backslash the whole.
void GetFileName(ZTString& out, const ZTString& path);
// The name up to its last "."; a root: ZTFileException 203.
void GetFileTitle(ZTString& out, const ZTString& path);
// The name after its last "." without the dot, empty without one; a root: ZTFileException 203.
void GetExtension(ZTString& out, const ZTString& path);
// The index after the last backslash (a trailing one not counted); a root or no backslash: 303.
int32_t GetFileNameStart(const ZTString& path);
// Replaces the name's extension, or adds "." and ext (after removing one trailing backslash).
void ChangeExtension(ZTString& path, const ZTString& ext);
// A backslash when the path is not empty and does not end with one, then the component.
void AppendPath(ZTString& path, const ZTString& component);
// One name a folder can hold: not empty, no "\\" or "/" (the file layer splits at both), no ":" (a drive or
// a stream), no control unit, not made of dots and spaces only (it could act as "." or "..").
bool IsSingleFileName(const ZTString& name) noexcept;
// AppendPath for a name that must stay in the folder: a name that is not IsSingleFileName gives
// ZTFileException 303 with the joined text, the path unchanged.
void AppendChildName(ZTString& path, const ZTString& name);
// A "." when the path is not empty and does not end with one, then ext.
void AppendExtension(ZTString& path, const ZTString& ext);
int ComparePaths(const ZTString& a, const ZTString& b);
// The texts are equal, case folded (walks that go by the text, names, extensions, and lookups of a
// stored path among others, where the stored text is the identity and a look at the disk per row would
// cost a lookup its speed).
bool IsSamePathText(const ZTString& a, const ZTString& b);
// IsSamePathText, or for two paths with a drive both naming one place on disk: the nearest existing
// ancestor of each taken as its real path (links resolved, names as stored), the rest of the names
// appended and compared case folded. Each side is resolved on disk (a real path per level, tens of
// microseconds a pair): for the guards of moves, deletions, recycles and overwrites; a path looked up
// among many goes through ZTSamePathIndex.
bool ResolvesToSamePath(const ZTString& a, const ZTString& b);

// Paths each resolved once as ResolvesToSamePath takes them, each with a value: the one among many that
// names the same place as another path is found at the cost of one resolution, not one per pair.
class ZTSamePathIndex {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    // A path's real form: its names, the first `existing` of them as stored on disk.
    struct SForm {
        std::vector<std::string> names;
        size_t existing = 0;
    };

    // The value of the first path added that ResolvesToSamePath with path; kNone when there is none.
    size_t Find(const ZTString& path) const;
    void Add(const ZTString& path, size_t value);
    // Find; when there is none, Add with value. The value found, or value.
    size_t FindOrAdd(const ZTString& path, size_t value);

private:
    struct SEntry {
        ZTString text;
        std::u16string textKey, formKey;
        std::optional<SForm> form;
        size_t value = 0;
    };
    static SEntry Resolve(const ZTString& path);
    size_t FindEntry(const SEntry& probe) const;
    void Insert(SEntry entry);

    std::vector<SEntry> m_entries;
    // Case-folded keys to the entries that may match: the text, and the real form's names.
    std::unordered_map<std::u16string, std::vector<size_t>> m_byText, m_byForm;
};
// The extension equals ext, case folded; false on any failure.
bool HasExtension(const ZTString& path, const ZTString& ext) noexcept;
// The file name is prefix, "_" and a base-16 number.
bool IsNumberedFileName(const ZTString& path, const ZTString& prefix) noexcept;
void ColonsToBackslashes(ZTString& out, const ZTString& path);
void BackslashesToColons(ZTString& out, const ZTString& path);
void SlashesToBackslashes(ZTString& out, const ZTString& path);
void BackslashesToSlashes(ZTString& out, const ZTString& path);
// The relative path (".\b", "..\x", ".") from baseFolder to target and true; a copy of the target and
// false when their roots differ. No root in either: ZTFileException 303.
bool MakeRelativePath(ZTString& out, const ZTString& target, const ZTString& baseFolder);
// Joins a path beginning with "." or ".." to baseFolder; ".." may climb above it. Not relative:
// ZTFileException 2 with the relative path; ".." above a root: 303.
void ResolveRelativePath(ZTString& out, const ZTString& relative, const ZTString& baseFolder);
// ResolveRelativePath for relative paths from outside data (catalogs, packages, brief files): "/" is
// read as a separator, and a component made of dots and spaces only (other than "." and ".."), a ".."
// that climbs out of baseFolder (even to come back) or a result that does not begin with baseFolder unit
// for unit is refused with ZTFileException 2 carrying the relative path.
void ResolveRelativePathInside(ZTString& out, const ZTString& relative, const ZTString& baseFolder);
bool IsRelativePath(const ZTString& path) noexcept;
// A relative path whose net depth ("." 0, ".." -1, any other +1) is positive.
bool IsRelativePathDescending(const ZTString& path) noexcept;
// The path lies strictly inside the folder as text: "\\" and "/" separate, "." and ".." are resolved, a
// ".." that climbs out of the folder (even to come back) or a name of dots and spaces only counts as
// outside; the folder's components compared case folded.
bool IsPathTextInside(const ZTString& path, const ZTString& folder) noexcept;

// ---- File system queries ----

// The text a system call gets for a path: its units, or for a text holding a NUL unit (where the call
// would stop reading, and so act on another path than the one checked) a name no file can have, so that
// the call fails as for an invalid name. Every call of this layer takes its paths through it.
const char16_t* ToSystemPath(const ZTString& path) noexcept;

bool PathExists(const ZTString& path) noexcept;
// A link, whatever it points to (walks never pass through one); false for a missing path.
bool IsLinkPath(const ZTString& path) noexcept;
// An existing entry whose last name its folder holds exactly as given: never one found only by the
// case-blind lookup (a case twin of the name).
bool IsSpeltAsStored(const ZTString& path) noexcept;
// The long form of an existing path (no short 8.3 names) and true; false, out unchanged, when the system
// gives none.
bool GetLongPathForm(ZTString& out, const ZTString& path);
// Missing: ZTFileException 303.
bool IsFolder(const ZTString& path);
// 2 removable, 3 fixed, 1 any other kind, for a volume root; no root directory: ZTException 303.
int32_t GetDriveType(const ZTString& path);
// 0 for a folder or an unreadable size; missing: ZTFileException 201; cannot be opened for reading: 103.
uint64_t GetFileSizeOfPath(const ZTString& path);
// Bytes free to the calling user; 0 when unknown.
uint64_t GetFreeDiskSpace(const ZTString& path) noexcept;
// Missing: ZTFileException 201.
bool IsFileHidden(const ZTString& path);
bool IsFileReadOnly(const ZTString& path);
// Local times. Missing: ZTFileException 201; cannot be opened: 103; a time not readable: ZTException 2.
void GetFileTimes(SDateTime& creation, SDateTime& lastAccess, SDateTime& lastWrite, const ZTString& path);
// See ESpecialFolder; any other kind leaves out unchanged.
void GetSpecialFolderPath(ZTString& out, int32_t kind);

// IsPathTextInside, and where the path's folder exists, also on disk: the real paths (links resolved,
// names as stored) of that folder and of the folder given must nest. A path that is not inside as text
// (another drive's spelling, a link on the way) is inside when the real form of the folder holding its
// last name, as ResolvesToSamePath takes it, followed by that name, lies below the folder's; a ".." or a name of
// dots and spaces only in its text still counts as outside. The last name is never resolved: a link is
// inside where it stands, wherever it leads.
bool IsPathInside(const ZTString& path, const ZTString& folder) noexcept;

// ---- File system changes ----

// Nothing when the folder exists. A file there: ZTFileException 200; refused: ZTException 301 (no path
// to it), 303 (name too long), 300 (exists), 1 (other).
void CreateFolder(const ZTString& path);
// With every missing parent; a root or an existing folder is accepted. A file in the way: 200.
void CreateFolderTree(const ZTString& path);
// kPathRemoved, else the system's error code. Missing: ZTFileException 201; a folder: 203.
uint32_t DeleteFile(const ZTString& path);
// Removes an empty folder: kPathRemoved, else the system's error code. Missing: 301; not a folder: 303.
uint32_t RemoveFolder(const ZTString& path);
// To the recycle bin. Missing: ZTFileException 201; a folder: 203; refused: 2.
void RecycleFile(const ZTString& path);
// Missing: ZTFileException 301; not a folder: 303; refused: 2.
void RecycleFolder(const ZTString& path);
// The same, turn asked before each entry a recycle across disks copies and between stretches of a large
// file (a progress window's turn, say): false when it answered false, the folder then whole where it was.
bool RecycleFolder(const ZTString& path, const std::function<bool()>& turn);
// Missing: ZTFileException 201; a change the system refuses: ZTException 1.
void SetFileHidden(const ZTString& path, bool on);
void SetFileReadOnly(const ZTString& path, bool on);
// On a folder only the creation time is set. Bad time: ZTException 2 (before the path is touched);
// missing: ZTFileException 201; cannot be opened for writing: 103; refused: ZTException 2.
void SetFileTimes(const ZTString& path, const SDateTime& creation, const SDateTime& lastAccess,
                  const SDateTime& lastWrite);
// Renames or moves a file on one volume, writing through. Old path missing: ZTFileException 303; old
// path a folder, new path existing, or other root: ZTException 2; refused: ZTException 1.
void RenameFile(const ZTString& newPath, const ZTString& oldPath);
// Moves a file on one volume into the place of whatever file stands at the new path, in one step and
// writing through: readers see the old file or the new one, never none. Old path missing:
// ZTFileException 303; either path a folder or other root: ZTException 2; refused: ZTException 1.
void ReplaceFile(const ZTString& newPath, const ZTString& oldPath);
// Copies the source's access list onto the target. Missing: ZTFileException 303; a folder: ZTException 2.
void CopyFileSecurity(const ZTString& target, const ZTString& source);
// Called after copying times and before copying security: the source's permission bits onto the target.
// Either path missing: ZTFileException 303; refused: ZTException 1.
void CopyPlatformAttributes(const ZTString& target, const ZTString& source);
// "title_<n>.ext" with n in upper-case hexadecimal from 0: the first that does not exist. The folder is
// created when missing; a file there: ZTFileException 303; no free name: 200 (with the folder); a name
// that would not lie directly in the folder (see IsSingleFileName): 303.
// "<title>_<n in hex>.<ext>", or "<title>_<n in hex>" for an empty ext.
void FormatNumberedName(ZTString& out, const ZTString& title, uint32_t n, const ZTString& ext);
void MakeUniquePath(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext);
void MakeUniqueName(ZTString& out, const ZTString& folder, const ZTString& title);
// In the path's folder, with its title and no extension.
void MakeUniqueSiblingPath(ZTString& out, const ZTString& path);
// The work folder "name" of a volume (in the temporary folder on its volume), created when missing.
void GetVolumeWorkFolder(ZTString& out, const ZTString& volumeRoot, const ZTString& name);
// base joined with subPath, created when missing; nothing when base is empty or it is no folder.
std::optional<ZTString> EnsureFolder(const ZTString& base, const ZTString& subPath);
// Deletes a "qvlcommand" file; file failures are swallowed.
void DeleteCommandFile(const ZTString& path);

// The named-string table that holds the user-data root lies above this layer: the application installs
// the function that stores the folder there before calling SetUserDataRoot.
using ZTUserDataRootRegistrar = void (*)(const ZTString& folder);
void SetUserDataRootRegistrar(ZTUserDataRootRegistrar registrar) noexcept;
// Registers documents\parent\name; nothing when parent is empty; ZTException 1 without a registrar.
void SetUserDataRoot(const ZTString& name, const ZTString& parent);

// ---- Enumerators ----

// The entries of a folder, files and folders alike, in the system's order; "." and ".." left out.
class ZTFilePathEnumerator {
public:
    // Missing: ZTFileException 301; not a folder or no search: 303.
    explicit ZTFilePathEnumerator(const ZTString& folder);
    virtual ~ZTFilePathEnumerator();
    ZTFilePathEnumerator(const ZTFilePathEnumerator&) = delete;
    ZTFilePathEnumerator& operator=(const ZTFilePathEnumerator&) = delete;

    // The full path of the next entry; false once exhausted, and ever after.
    bool Next(ZTString& out);
    // What the listing saw of the entry Next gave last (IsFolder and IsLinkPath without asking again).
    bool IsEntryFolder() const noexcept;
    bool IsEntryLink() const noexcept;

private:
    struct SSearch;
    ZTString m_folder;
    SSearch* m_search = nullptr;
    bool m_done = false;
};

// The drive roots in letter order, as "c:\".
class ZTVolumeEnumerator {
public:
    ZTVolumeEnumerator();
    virtual ~ZTVolumeEnumerator();
    ZTVolumeEnumerator(const ZTVolumeEnumerator&) = delete;
    ZTVolumeEnumerator& operator=(const ZTVolumeEnumerator&) = delete;

    bool Next(ZTString& out);

private:
    struct SDrives {
        uint32_t mask;
        int32_t next;
    };
    std::optional<SDrives> m_drives;
    bool m_done = false;
};

} // namespace Zantor
