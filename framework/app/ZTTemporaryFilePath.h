#pragma once
// Safe writing of a file: the new content always goes to a side file made at once and exclusively beside
// the target, and only Commit puts it in the target's place in one step, so that a reader sees the old file
// or the whole new one whatever happens; an object destroyed uncommitted deletes its own side file and
// nothing else. Every side file of the system is named "<stem>.<n in hex>.saving" (the stem is the
// target's file name, or a short one of its own where that is long) and is held locked by its writer while
// it lives; a side record beside it names it, so that one left by a killed process is known for what it is
// and swept when the next save of its target starts, and a user's file of such a name is left alone.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "win32compat/kernel/LockFiles.h"

namespace Zantor {

// Forms the file name for the counter n (0, 1, ...); false once n is past the last name it forms.
using ZTWorkFileNamer = std::function<bool(ZTString& name, uint32_t n)>;

class ZTSideRecord;

class ZTTemporaryFilePath {
public:
    // A folder at the target throws ZTFileException 300; a side file that cannot be made, what
    // CreateUniqueWorkFile throws. With no folder to make it in, the write path is empty. Side files of the
    // same target that no living writer holds are deleted first.
    explicit ZTTemporaryFilePath(const ZTString& targetPath);
    // Unless committed, deletes the side file; never throws.
    virtual ~ZTTemporaryFilePath();
    ZTTemporaryFilePath(const ZTTemporaryFilePath&) = delete;
    ZTTemporaryFilePath& operator=(const ZTTemporaryFilePath&) = delete;

    const ZTString& GetTargetPath() const noexcept { return m_targetPath; }
    // The side file (empty when there is no folder for it).
    const ZTString& GetWritePath() const noexcept { return m_alternativePath; }
    // Effective once; returns only with the new content at the target (or, with an empty write path, when
    // nothing was written). A side file that is gone throws ZTFileException 303. A target that stands there
    // is replaced, and the new file keeps its mode; a refused replacement (a target held open) throws
    // ZTException 2 and leaves the new content at the side file. A free target place, also one that a
    // target standing at construction has left since, is taken without replacing: when a file appeared
    // there meanwhile (another writer's), ZTException 2, and the side file is deleted. A new file has the
    // mode a plain create gives; one whose target went away keeps the side file's (the user's alone).
    void Commit();
    // Tests only: called with "moving" just before the side file is moved to the target and "moved" just
    // after, the commit's kill points in the tests' tables (a save killed there leaves what a crash would).
    static void SetStepHookForTests(void (*hook)(const char* step));
    // Tests only: runs whileHeld(context) holding the lock of this process's living writers.
    static void HoldLivingWritersForTests(void (*whileHeld)(void* context), void* context);

private:
    ZTString m_targetPath;
    ZTString m_alternativePath;
    int32_t m_alternative = 0;  // 1 when the target stood there at construction
    int32_t m_done = 0;
    int m_holdFd = -1;  // the side file, locked while this writer lives
    std::unique_ptr<ZTSideRecord> m_record;  // names the side file
};

// The side file name for the target file name and counter n.
void FormatSideFileName(ZTString& out, const ZTString& targetName, uint32_t n);
// True for a side file name or a side record's (of targetName's only, unless targetName is empty).
bool IsSideFileName(const ZTString& name, const ZTString& targetName = ZTString());
// True when the file at path is ours: a side record bearing our mark, or a side file or kept old content a
// record of ours beside it names (known by its place on disk). A user's file of such a name is none.
bool IsRecordedSideFile(const ZTString& path);
// Deletes the side files in folder (of targetName only, unless it is empty) that a stale side record names
// and rolls back the rest of what such records name; errors are ignored. A target's side files are looked
// for at its first counters, up to eight missing in a row.
void SweepStaleSideFiles(const ZTString& folder, const ZTString& targetName = ZTString());

// Side names and side records, by the UTF-8 names a folder holds.
// The longest file name a folder holds, in bytes.
constexpr size_t kLongestFileName = w32c::kLongestNameBytes;
// The stem of a target's side names: the name itself while "<name>.r<8 hex digits>.saving" fits the longest
// name, else "~" and 16 hexadecimal digits of a hash of it, so that no side name grows past that.
std::string SideFileStem(std::string_view targetName);
// "<stem>.<n in hex>.saving", and its record's name "<stem>.r<n in hex>.saving".
std::string SideFileName(std::string_view stem, uint32_t n);
std::string SideRecordName(std::string_view stem, uint32_t n);
// A record's name gives the name of the side file it stands beside; false for any other name.
bool SideFileOfRecord(std::string_view recordName, std::string& sideName);

// A file without a name in folder, open for reading and writing (-1 where the file system makes none), and
// the name it is given at once, never over a file that stands there (false then, errno EEXIST).
int OpenNamelessFile(int folder, mode_t mode);
bool NameNamelessFile(int fd, int folder, const std::string& name);
// Creates the file name in folder, held open: made without a name, made ready (ready gets its descriptor,
// e.g. to lock it and note it in a record) and then named at once, so that a kill never leaves it named
// but not ready; where the file system makes no nameless files, named exclusively first. -1 when it cannot
// be made or ready fails, errno EEXIST when the name is taken (nothing is left then).
int CreateReadyFile(int folder, const std::string& name, mode_t mode, const std::function<bool(int fd)>& ready);

// Opens the file at name in folder when it is a stale side file: opened without following a link, a regular
// file, its lock free (the answer holds it), still the file the name gives, and bearing our mark (ours reads
// it from the open file: a record's first line, or the file a record names). -1 otherwise.
using ZTSideMark = std::function<bool(int fd, const struct stat& opened)>;
int OpenStaleSideFile(int folder, const std::string& name, const ZTSideMark& ours);

// The record of what one operation made beside a user's files: a file made exclusively and held locked while
// the operation lives, one line per side file or kept old content, each named from the record's folder and
// known by its place on disk. A record whose lock is free (its operation gone) is rolled back by the next
// sweep of its folder (side files deleted, old contents put back, then the record deleted), or finished
// when it got past its commit point (old contents deleted instead).
class ZTSideRecord {
public:
    // What one line names: a side file made (rel), or a replaced file's old content kept at rel for target,
    // which then holds the file fresh; a file the operation added at rel, or a folder it made there (made
    // under the side name target first; an intent line, noted before the folder is, has no place yet and
    // names the side name alone); or the operation's commit point, noted as such or as the file whose move
    // to rel commits it. What it added stays when it stands.
    struct SLine {
        // 'S' side file, 'K' kept old content, 'A' added file, 'D' made folder, 'C' committed, 'W' committed
        // once the file noted stands at rel
        char kind = 'S';
        dev_t device = 0;
        ino_t inode = 0;
        std::string rel;
        std::string target;
        ino_t fresh = 0;
        // The last changes of a kept old content and of the file fresh (nanoseconds; 0 for a side file,
        // which is written after it is noted): an inode number a deleted file freed may be given again.
        int64_t keptChanged = 0, freshChanged = 0;
        // The handles of the file rel names and of the file fresh where the file system gives them: a
        // handle knows its file however it is written to since, and no other file that took its inode number.
        std::string handle, freshHandle;
    };

    ZTSideRecord() = default;
    // Closes the record (its lock goes): it stays for the next sweep unless Finish or RollBack ended it.
    ~ZTSideRecord();
    ZTSideRecord(const ZTSideRecord&) = delete;
    ZTSideRecord& operator=(const ZTSideRecord&) = delete;

    // Made exclusively at name in folder (a descriptor, which the record takes a copy of) and locked; false
    // when it cannot be made, errno EEXIST when the name is taken.
    bool Create(int folder, const std::string& name);
    bool IsOpen() const noexcept { return m_fd >= 0; }
    const std::string& Name() const noexcept { return m_name; }
    // Each noted before the step that leaves it on disk; false when the line is not written whole.
    // fd, when given, is the side file's (which may have no name yet).
    bool NoteSide(const struct stat& side, const std::string& rel, int fd = -1);
    bool NoteKept(const struct stat& kept, const std::string& rel, const std::string& target, const struct stat& fresh);
    // A new file the operation puts at rel (fd its open file, which may have no name yet).
    bool NoteAdded(const struct stat& added, const std::string& rel, int fd);
    // A folder the operation makes at rel under the side name side first: before it is made (made null), then
    // once it is, before it is named rel (fd its open folder).
    bool NoteFolder(const std::string& rel, const std::string& side, const struct stat* made = nullptr, int fd = -1);
    // The operation's commit point: from here on a sweep finishes it rather than undoing it.
    bool NoteCommitted();
    // The commit point as another writer's move of its file fd to rel, noted before that move: a sweep
    // finishes the operation once that very file stands there, so that a kill between that writer's commit
    // and this record's leaves no half undone; any other file there (a third writer's) commits nothing.
    bool NoteCommitWhenPlaced(const std::string& rel, int fd);
    // The operation stands: its commit point noted, kept old contents and side files left are deleted, then
    // the record (left for the next sweep when one of them cannot be).
    void Finish() noexcept;
    // The operation is undone: side files deleted, old contents put back (the latest first), then the
    // record deleted (left for the next sweep when one of them cannot be).
    void RollBack() noexcept;
    // The record deleted, what it names left as it is (a side file now named elsewhere, or handed on).
    void Remove() noexcept;
    // The record closed and left as it stands, for the next sweep of its folder to act on.
    void Leave() noexcept;

private:
    bool Note(const SLine& line);

    int m_folder = -1;
    int m_fd = -1;
    std::string m_name;
    std::vector<SLine> m_lines;
};

// Rolls back every stale side record in folder (a descriptor), found by listing it; errors are ignored.
// madeLevels, when given, gets how many folders, this one and its parents up, an operation undone made
// (noted as folders made at "." and "..", "../..", upward) and still stand as made.
void RollBackStaleSideRecords(int folder, size_t* madeLevels = nullptr);

// Creates an empty work file in folder under the first free name "<title>_<n in hex>.<ext>" (n = 0, 1, ...),
// or the namer's names when one is given: exclusively, never through a link, readable by the user alone; a
// name taken meanwhile by another thread or process moves on to the next one. out receives its path.
// ZTFileException 301 for a missing folder, 103 when the file cannot be made, 200 when no name is free, 303
// for a name that would not lie directly in the folder (see IsSingleFileName).
void CreateUniqueWorkFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext,
                          const ZTWorkFileNamer& namer = nullptr);

} // namespace Zantor
