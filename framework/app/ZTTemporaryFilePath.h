#pragma once
// Safe writing of a file: the new content always goes to a side file made at once and exclusively beside
// the target, and only Commit puts it in the target's place in one step, so that a reader sees the old file
// or the whole new one whatever happens; an object destroyed uncommitted deletes its own side file and
// nothing else. Every side file of the system is named "<target's file name>.<n in hex>.saving" and is held
// locked by its writer while it lives, so that one left by a killed process is known for what it is and
// swept when the next save of its target starts.
#include <cstdint>
#include <functional>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Forms the file name for the counter n (0, 1, ...); false once n is past the last name it forms.
using ZTWorkFileNamer = std::function<bool(ZTString& name, uint32_t n)>;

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

private:
    ZTString m_targetPath;
    ZTString m_alternativePath;
    int32_t m_alternative = 0;  // 1 when the target stood there at construction
    int32_t m_done = 0;
    int m_holdFd = -1;  // the side file, locked while this writer lives
};

// The side file name for the target file name and counter n.
void FormatSideFileName(ZTString& out, const ZTString& targetName, uint32_t n);
// True for a side file name (of targetName's side files only, unless targetName is empty).
bool IsSideFileName(const ZTString& name, const ZTString& targetName = ZTString());
// Deletes the side files in folder (of targetName only, unless it is empty) that no living writer holds;
// errors are ignored. A target's side files are looked for at its first counters, up to eight missing in a
// row.
void SweepStaleSideFiles(const ZTString& folder, const ZTString& targetName = ZTString());

// Creates an empty work file in folder under the first free name "<title>_<n in hex>.<ext>" (n = 0, 1, ...),
// or the namer's names when one is given: exclusively, never through a link, readable by the user alone; a
// name taken meanwhile by another thread or process moves on to the next one. out receives its path.
// ZTFileException 301 for a missing folder, 103 when the file cannot be made, 200 when no name is free, 303
// for a name that would not lie directly in the folder (see IsSingleFileName).
void CreateUniqueWorkFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext,
                          const ZTWorkFileNamer& namer = nullptr);

} // namespace Zantor
