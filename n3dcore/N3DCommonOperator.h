#pragma once
// The 3D core's files, folders and text encodings, reached through one operator. Paths are framework
// strings in the Windows form (backslash separators).
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "n3dcore/N3DString.h"

namespace N3DCore {

using N3DPathList = std::vector<std::shared_ptr<Zantor::ZTString>>;

class N3DCommonOperator {
public:
    virtual ~N3DCommonOperator() = default;
    virtual int32_t GetPlatformKind() = 0;
    virtual Zantor::ZTString StringFromStdString(const std::string& text) = 0;
    virtual Zantor::ZTString ResolvePath(const Zantor::ZTString& path, const Zantor::ZTString& base) = 0;
    virtual bool SplitPath(const Zantor::ZTString& path, Zantor::ZTString& folder, Zantor::ZTString& name) = 0;
    virtual Zantor::ZTString ResolveReferencedPath(const Zantor::ZTString& base,
                                                   const Zantor::ZTString& reference) = 0;
    virtual Zantor::ZTString ResolvePathFrom(const Zantor::ZTString& base, const Zantor::ZTString& path) = 0;
    virtual Zantor::ZTString MakeRelativePath(const Zantor::ZTString& folder, const Zantor::ZTString& path) = 0;
    virtual Zantor::ZTString JoinPath(const Zantor::ZTString& folder, const Zantor::ZTString& path) = 0;
    virtual Zantor::ZTString GetFileTitle(const Zantor::ZTString& path) = 0;
    virtual Zantor::ZTString GetExtension(const Zantor::ZTString& path) = 0;
    virtual Zantor::ZTString AppendExtension(const Zantor::ZTString& path, const Zantor::ZTString& extension) = 0;
    virtual bool CopyFile(const N3DString& source, const N3DString& target, bool overwrite) = 0;
    virtual bool CopyFileTo(const Zantor::ZTString& source, const Zantor::ZTString& target, bool overwrite) = 0;
    virtual void FindFiles(const Zantor::ZTString& folder, const char* suffix, N3DPathList& list, bool foldCase) = 0;
    virtual bool PathExists(const Zantor::ZTString& path) = 0;
    virtual bool CreateFolder(const Zantor::ZTString& path) = 0;
    virtual Zantor::ZTString GetTempFolder() = 0;
    virtual Zantor::ZTString GetWorkFolder() = 0;
    virtual Zantor::ZTString MakeUniqueFileName(const Zantor::ZTString& folder, const Zantor::ZTString& prefix,
                                                const Zantor::ZTString& suffix) = 0;
    virtual Zantor::ZTString GetPathSeparator() = 0;
};

class N3DDefaultCommonOperator : public N3DCommonOperator {
public:
    int32_t GetPlatformKind() override;
    Zantor::ZTString StringFromStdString(const std::string& text) override;
    Zantor::ZTString ResolvePath(const Zantor::ZTString& path, const Zantor::ZTString& base) override;
    bool SplitPath(const Zantor::ZTString& path, Zantor::ZTString& folder, Zantor::ZTString& name) override;
    Zantor::ZTString ResolveReferencedPath(const Zantor::ZTString& base, const Zantor::ZTString& reference) override;
    Zantor::ZTString ResolvePathFrom(const Zantor::ZTString& base, const Zantor::ZTString& path) override;
    Zantor::ZTString MakeRelativePath(const Zantor::ZTString& folder, const Zantor::ZTString& path) override;
    Zantor::ZTString JoinPath(const Zantor::ZTString& folder, const Zantor::ZTString& path) override;
    Zantor::ZTString GetFileTitle(const Zantor::ZTString& path) override;
    Zantor::ZTString GetExtension(const Zantor::ZTString& path) override;
    Zantor::ZTString AppendExtension(const Zantor::ZTString& path, const Zantor::ZTString& extension) override;
    bool CopyFile(const N3DString& source, const N3DString& target, bool overwrite) override;
    bool CopyFileTo(const Zantor::ZTString& source, const Zantor::ZTString& target, bool overwrite) override;
    void FindFiles(const Zantor::ZTString& folder, const char* suffix, N3DPathList& list, bool foldCase) override;
    bool PathExists(const Zantor::ZTString& path) override;
    bool CreateFolder(const Zantor::ZTString& path) override;
    Zantor::ZTString GetTempFolder() override;
    Zantor::ZTString GetWorkFolder() override;
    Zantor::ZTString MakeUniqueFileName(const Zantor::ZTString& folder, const Zantor::ZTString& prefix,
                                        const Zantor::ZTString& suffix) override;
    Zantor::ZTString GetPathSeparator() override;
    virtual std::string ToUTF8StdString(const Zantor::ZTString& text);
};

// The installed operator, else the process-wide default one.
N3DCommonOperator* GetCommonOperator();
// Null restores the default (tests install their own).
void SetCommonOperator(N3DCommonOperator* op);

// "/" becomes a backslash.
Zantor::ZTString ToNativePath(const Zantor::ZTString& path);
// A path starting with "." or ".." resolved against base; any other path, or a failure, unchanged.
Zantor::ZTString ResolvePath(const Zantor::ZTString& path, const Zantor::ZTString& base);
// An existing folder is its own folder (empty name); the folder always ends with a backslash.
bool SplitPath(const Zantor::ZTString& path, Zantor::ZTString& folder, Zantor::ZTString& name);
// A file named inside a model file, looked for beside the base file: a relative or bare name is appended
// to the base's folder, any other path contributes only its file name. Empty on failure.
Zantor::ZTString ResolveReferencedPath(const Zantor::ZTString& base, const Zantor::ZTString& reference);
Zantor::ZTString ResolvePathFrom(const Zantor::ZTString& base, const Zantor::ZTString& path);
// Empty when the two share no root.
Zantor::ZTString MakeRelativePath(const Zantor::ZTString& folder, const Zantor::ZTString& path);
// Passes the framework's exceptions on.
Zantor::ZTString JoinPath(const Zantor::ZTString& folder, const Zantor::ZTString& path);
Zantor::ZTString GetFileTitle(const Zantor::ZTString& path);
Zantor::ZTString GetExtension(const Zantor::ZTString& path);
Zantor::ZTString AppendExtension(const Zantor::ZTString& path, const Zantor::ZTString& extension);
bool PathExists(const Zantor::ZTString& path);
bool CreateFolder(const Zantor::ZTString& path);
Zantor::ZTString GetTempFolder();
// A new, empty folder "QKVTmp_<n>" in the temporary folder; empty on failure.
Zantor::ZTString GetWorkFolder();
// With a suffix: creates, exclusively and without following links, the empty file "<prefix>_0<n><suffix>"
// (n = 1, 2, ... in upper-case hexadecimal) in the folder (the temporary folder when empty) and returns
// its path, so that two callers never get one name. With an empty suffix: the free name "<prefix>_<n>",
// not created. Empty on failure.
Zantor::ZTString MakeUniqueFileName(const Zantor::ZTString& folder, const Zantor::ZTString& prefix,
                                    const Zantor::ZTString& suffix);
// Copies source to target when the source exists and overwrite is set or the target does not exist; the
// source is kept. False otherwise and on any failure.
bool CopyFile(const N3DString& source, const N3DString& target, bool overwrite);
bool CopyFileTo(const Zantor::ZTString& source, const Zantor::ZTString& target, bool overwrite);
// Files whose full path ends with the suffix (case folded with foldCase); false on a failure, keeping
// what was found.
bool FindFiles(const Zantor::ZTString& folder, const char* suffix, N3DPathList& list, bool foldCase,
               bool recursive);
void FindFilesRecursive(const Zantor::ZTString& folder, const char* suffix, N3DPathList& list, bool foldCase);
// The text after a round trip through the platform's 8-bit form.
Zantor::ZTString ToSystemString(const std::string& text);
int32_t StringToInt(const N3DString& text);
float StringToFloat(const N3DString& text);

} // namespace N3DCore
