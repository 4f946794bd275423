#pragma once
// File and folder access of the zip writer and extractor, straight over the stand-in's wide file calls.
// Internal to the zip code: the foundation's file stream and path helpers take over here once they exist.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor::zipfiles {

// One open file. Failures throw ZTFileException with the path: 103 open, 100 short read, 101 short write,
// 102 seek or size.
class File {
public:
    // creation: 1 create new, 2 open existing, 4 create or truncate, any other open always.
    // access: 1 read (others may read), 2 write, 3 read and write.
    File(const ZTString& path, int creation, int access);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void Write(const void* bytes, size_t count);
    void Read(void* buffer, size_t count);
    // Up to count bytes; 0 at the end.
    size_t ReadSome(void* buffer, size_t count);
    void Seek(int64_t position);
    int64_t GetPosition() const;
    int64_t GetSize() const;
    void SetSize(int64_t size);

private:
    void* m_handle;
    ZTString m_path;
};

bool PathExists(const ZTString& path);
// False for a missing path.
bool IsFolder(const ZTString& path);
// Throws ZTFileException 201 when missing.
int64_t GetFileSize(const ZTString& path);
// Creation time in local time as DOS time and date; years before 1980 give 1980-01-01 00:00.
void GetDosCreationTime(const ZTString& path, uint16_t& time, uint16_t& date);
// Creates the folder and its missing parents; a file in the way throws ZTFileException 200.
void CreateFolderTree(const ZTString& path);
// Full paths of a folder's entries in the system's order, "." and ".." left out. A missing folder
// throws ZTFileException 301, a file 303.
std::vector<ZTString> ListFolder(const ZTString& folder);
void DeleteFile(const ZTString& path);
// Removes an empty folder; nothing otherwise.
void RemoveFolder(const ZTString& path);
// Replaces target by source in one step.
void ReplaceFile(const ZTString& target, const ZTString& source);

// Text of the path before its last backslash (not counting a trailing one); 303 for roots and names.
ZTString GetParentPath(const ZTString& path);
// The drive ("X:\") or share root ("\\server\") of a path; empty when it has none.
ZTString GetRootPath(const ZTString& path);
// ".\a\b" when target lies inside base, "..\..\x" steps otherwise; the target itself on another root.
ZTString MakeRelativePath(const ZTString& target, const ZTString& baseFolder);
// A free sibling "title_%X" (no extension) in the path's folder.
ZTString MakeUniqueSiblingPath(const ZTString& path);
void AppendPath(ZTString& path, const ZTString& component);

// The Unix path behind a Windows path ("" when it names nothing here).
std::string UnixPathOf(const ZTString& path);

} // namespace Zantor::zipfiles
