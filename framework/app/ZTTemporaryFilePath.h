#pragma once
// Safe writing of a file: when a file already stands at the target, the new content goes to a sibling
// work file made at once (CreateUniqueWorkFile, "<title>_<n in hex>") and only Commit puts it in the target's place (in one step, so that either the old or the
// new file is there whatever happens); an object destroyed uncommitted deletes what was written.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTTemporaryFilePath {
public:
    // A folder at the target throws ZTFileException 300.
    explicit ZTTemporaryFilePath(const ZTString& targetPath);
    // Unless committed, deletes the file at the write path; never throws.
    virtual ~ZTTemporaryFilePath();
    ZTTemporaryFilePath(const ZTTemporaryFilePath&) = delete;
    ZTTemporaryFilePath& operator=(const ZTTemporaryFilePath&) = delete;

    // The sibling path when the target existed, else the target.
    const ZTString& GetWritePath() const noexcept { return m_alternative != 0 ? m_alternativePath : m_targetPath; }
    // Effective once. Replaces the target by the written sibling when both are files; a replacement the
    // system refuses (a target held open) throws ZTException 2 and leaves the new content at the sibling.
    void Commit();

private:
    ZTString m_targetPath;
    ZTString m_alternativePath;
    int32_t m_alternative = 0;
    int32_t m_done = 0;
};

// Creates an empty work file in folder under the first free name "<title>_<n in hex>.<ext>" (n = 0, 1, ...):
// exclusively, never through a link, readable by the user alone; a name taken meanwhile by another thread
// or process moves on to the next one. out receives its path. ZTFileException 301 for a missing folder,
// 103 when the file cannot be made, 200 when no name is free.
void CreateUniqueWorkFile(ZTString& out, const ZTString& folder, const ZTString& title, const ZTString& ext);

} // namespace Zantor
