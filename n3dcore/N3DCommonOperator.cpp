/*
 * File, folder and text helpers written as free functions, plus a default operator whose methods
 * hand over to them. Code that goes through GetCommonOperator reaches the installed operator, or
 * the default one when none is installed, while direct calls to the free functions bypass that
 * choice. Most path and folder helpers catch the framework's exceptions and answer with an empty
 * string, false or the unchanged input, so callers must test the result. The name and extension
 * helpers, JoinPath and the text conversions to and from std::string have no such guard.
 */
#include "n3dcore/N3DCommonOperator.h"

#include <cstring>
#include <sstream>

#include <boost/rational.hpp>

#include "framework/app/ZTSystemInfo.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "n3dcore/N3DPlatform.h"

namespace N3DCore {

using Zantor::ZTString;

namespace {

N3DDefaultCommonOperator g_defaultOperator;
// Not owned: nothing here deletes it, so whoever installs an operator keeps it alive until another
// one or null replaces it. Access is not locked.
N3DCommonOperator* g_installedOperator = nullptr;

// Works on a copy, because the framework's ReplaceAll edits its first argument in place.
ZTString ReplaceAll(const ZTString& text, const char* from, const char* to) {
    ZTString out(text);
    ZTString::ReplaceAll(out, ZTString(from), ZTString(to));
    return out;
}

// Looks for backslashes only, so the path must have gone through ToNativePath; "a/b" would count
// as a bare name.
bool HasSeparator(const ZTString& path) { return path.GetView().find(u'\\') != std::u16string_view::npos; }

} // namespace

// Never null: without an installed operator the static default answers.
N3DCommonOperator* GetCommonOperator() { return g_installedOperator ? g_installedOperator : &g_defaultOperator; }

void SetCommonOperator(N3DCommonOperator* op) { g_installedOperator = op; }

ZTString ToNativePath(const ZTString& path) { return ReplaceAll(path, "/", "\\"); }

ZTString ResolvePath(const ZTString& path, const ZTString& base) {
    try {
        if (!Zantor::IsRelativePath(path)) return path;
        ZTString out;
        Zantor::ResolveRelativePath(out, path, base);
        return out;
    } catch (...) {
        return path;
    }
}

bool SplitPath(const ZTString& path, ZTString& folder, ZTString& name) {
    try {
        // The disk is asked first, since the text alone cannot tell a folder from a file. If the
        // query throws, the path is split as text below.
        if (Zantor::PathExists(path) && Zantor::IsFolder(path)) {
            folder = path;
            name.Clear();
            // Appending an empty part only adds the closing backslash.
            Zantor::AppendPath(folder, ZTString());
            return true;
        }
    } catch (...) {
    }
    try {
        // Locals hold both parts until every call has succeeded, so a failure in this block leaves
        // the caller's strings as they were. "C:\a\b.txt" gives "C:\a\" and "b.txt".
        ZTString f, n;
        Zantor::GetParentPath(f, path);
        Zantor::GetFileName(n, path);
        Zantor::AppendPath(f, ZTString());
        folder = std::move(f);
        name = std::move(n);
        return true;
    } catch (...) {
        return false;
    }
}

// The result is built without checking that the file exists. With base "C:\m\a.obj", both
// "wood.png" and "D:\x\wood.png" give "C:\m\wood.png".
ZTString ResolveReferencedPath(const ZTString& base, const ZTString& reference) {
    if (base.GetLength() == 0 || reference.GetLength() == 0) return ZTString();
    const ZTString b = ToNativePath(base), r = ToNativePath(reference);
    ZTString folder, name;
    if (!SplitPath(b, folder, name)) return ZTString();
    try {
        // The separator test catches bare names that IsRelativePath does not report as relative.
        if (Zantor::IsRelativePath(r) || !HasSeparator(r)) {
            Zantor::AppendPath(folder, r);
            return folder;
        }
        ZTString refFolder, refName;
        // If the reference is an existing folder, refName comes back empty and the result is the
        // base's folder.
        if (!SplitPath(r, refFolder, refName)) return ZTString();
        Zantor::AppendPath(folder, refName);
        return folder;
    } catch (...) {
        return ZTString();
    }
}

// Unlike ResolvePath, hands every path to the resolver, converts its slashes first, and returns an
// empty string on failure instead of the input.
ZTString ResolvePathFrom(const ZTString& base, const ZTString& path) {
    try {
        ZTString out;
        Zantor::ResolveRelativePath(out, ToNativePath(path), base);
        return out;
    } catch (...) {
        return ZTString();
    }
}

ZTString MakeRelativePath(const ZTString& folder, const ZTString& path) {
    try {
        ZTString out;
        // The framework takes the path before the folder, the reverse of this function's order.
        if (!Zantor::MakeRelativePath(out, path, folder)) return ZTString();
        return out;
    } catch (...) {
        return ZTString();
    }
}

ZTString JoinPath(const ZTString& folder, const ZTString& path) {
    ZTString out(folder);
    // Only the appended part is converted; slashes in folder stay as they are.
    Zantor::AppendPath(out, ToNativePath(path));
    return out;
}

ZTString GetFileTitle(const ZTString& path) {
    ZTString out;
    Zantor::GetFileTitle(out, path);
    return out;
}

ZTString GetExtension(const ZTString& path) {
    ZTString out;
    Zantor::GetExtension(out, path);
    return out;
}

ZTString AppendExtension(const ZTString& path, const ZTString& extension) {
    ZTString out(path);
    Zantor::AppendExtension(out, extension);
    return out;
}

bool PathExists(const ZTString& path) {
    try {
        return Zantor::PathExists(path);
    } catch (...) {
        // False therefore also covers a query that failed, not just a missing path.
        return false;
    }
}

bool CreateFolder(const ZTString& path) {
    try {
        Zantor::CreateFolder(path);
        return true;
    } catch (...) {
        return false;
    }
}

ZTString GetTempFolder() {
    try {
        ZTString out;
        Zantor::GetSpecialFolderPath(out, Zantor::kSpecialFolderTemporary);
        return out;
    } catch (...) {
        return ZTString();
    }
}

ZTString GetWorkFolder() {
    try {
        const ZTString temp = GetTempFolder();
        // An empty string is how GetTempFolder reports failure, so stop before a name is built on
        // it.
        if (temp.GetLength() == 0) return ZTString();
        ZTString path;
        Zantor::MakeUniquePath(path, temp, ZTString("QKVTmp"), ZTString());
        // MakeUniquePath only picks a free name; the folder exists once this call succeeds.
        return N3DCore::CreateFolder(path) ? path : ZTString();
    } catch (...) {
        return ZTString();
    }
}

ZTString MakeUniqueFileName(const ZTString& folder, const ZTString& prefix, const ZTString& suffix) {
    try {
        const ZTString where = folder.GetLength() ? folder : GetTempFolder();
        if (where.GetLength() == 0) return ZTString();
        ZTString base;
        Zantor::MakeUniquePath(base, where, prefix, ZTString());
        if (suffix.GetLength() == 0) return base;
        ZTString baseFolder, stem;
        // Split the free path again, because the creating call takes the folder and the file name
        // separately.
        Zantor::GetParentPath(baseFolder, base);
        Zantor::GetFileName(stem, base);
        // Chosen and created in one step: a name another thread or process took meanwhile is passed over.
        const Zantor::ZTWorkFileNamer namer = [&](ZTString& name, uint32_t n) {
            // Offers no name from this n on, so the largest number is FFFFFF. With stem "img_0"
            // and suffix ".png", n = 0 gives "img_01.png" and n = 9 gives "img_0A.png".
            if (n >= 0xFFFFFFu) return false;
            ZTString::Format(name, ZTString("%s%X%s"), stem, n + 1, suffix);
            return true;
        };
        ZTString out;
        Zantor::CreateUniqueWorkFile(out, baseFolder, prefix, suffix, namer);
        return out;
    } catch (...) {
        return ZTString();
    }
}

// Appends to list without clearing it, so results of several searches can be gathered. A null or
// empty suffix accepts every file.
bool FindFiles(const ZTString& folder, const char* suffix, N3DPathList& list, bool foldCase, bool recursive) {
    try {
        ZTString ending;
        if (suffix) Zantor::DecodeTextBytes(ending, suffix, int32_t(std::strlen(suffix)));
        const uint32_t flags = foldCase ? Zantor::kStringFoldCase : 0;
        Zantor::ZTFilePathEnumerator entries(folder);
        ZTString entry;
        while (entries.Next(entry)) {
            if (Zantor::IsFolder(entry)) {
                // The nested result is dropped: a subfolder that fails keeps what it had found,
                // and the walk goes on with the next entry.
                if (recursive) FindFiles(entry, suffix, list, foldCase, recursive);
                continue;
            }
            if (ending.GetLength()) {
                Zantor::SRange hit;
                // The last match must also end the path. For ".png", "C:\m\a.png" matches at 6 and
                // 6 + 4 equals its length 10; in "C:\m\a.png.bak" the match ends at 10 of 14, so
                // it is skipped.
                if (!ZTString::FindLastInWhole(hit, entry, ending, flags) ||
                    hit.start + hit.length != entry.GetLength())
                    continue;
            }
            // Each result gets its own string, as entry is reused by the next step.
            list.push_back(std::make_shared<ZTString>(entry));
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Drops the result, so a caller sees a failure only as missing entries.
void FindFilesRecursive(const ZTString& folder, const char* suffix, N3DPathList& list, bool foldCase) {
    try {
        FindFiles(folder, suffix, list, foldCase, true);
    } catch (...) {
    }
}

ZTString ToSystemString(const std::string& text) {
    std::string bytes;
    StdStringFromString(bytes, MakeStringFromStdString(text));
    return MakeStringFromStdString(bytes);
}

int32_t StringToInt(const N3DString& text) {
    try {
        Zantor::ZTRational value;
        if (!Zantor::ParseDecimal(value, text.GetString())) return 0;
        // Integer division cuts toward zero: "2.9" gives 2 and "-2.9" gives -2. Text that does not
        // parse gives 0 as well, so the two cannot be told apart.
        return int32_t(value.numerator() / value.denominator());
    } catch (...) {
        return 0;
    }
}

float StringToFloat(const N3DString& text) {
    std::istringstream in(MakeUTF8StdString(text.GetString()));
    // A new stream takes the global locale, which may expect a decimal comma; the classic one
    // always reads a point. It must be set before the extraction.
    in.imbue(std::locale::classic());
    float value = 0.0f;
    // Only the leading number is read, so "1.5 mm" gives 1.5. A value too large for float fails
    // the extraction and gives 0, not the largest float.
    if (!(in >> value)) return 0.0f;
    return value;
}

// The forwarding methods below name N3DCore:: explicitly where the free function shares their
// name; unqualified, the call would find the method itself and recurse without end.
int32_t N3DDefaultCommonOperator::GetPlatformKind() { return Zantor::GetPlatformKind(); }
ZTString N3DDefaultCommonOperator::StringFromStdString(const std::string& text) { return ToSystemString(text); }
ZTString N3DDefaultCommonOperator::ResolvePath(const ZTString& path, const ZTString& base) {
    return N3DCore::ResolvePath(path, base);
}
bool N3DDefaultCommonOperator::SplitPath(const ZTString& path, ZTString& folder, ZTString& name) {
    return N3DCore::SplitPath(path, folder, name);
}
ZTString N3DDefaultCommonOperator::ResolveReferencedPath(const ZTString& base, const ZTString& reference) {
    return N3DCore::ResolveReferencedPath(base, reference);
}
ZTString N3DDefaultCommonOperator::ResolvePathFrom(const ZTString& base, const ZTString& path) {
    return N3DCore::ResolvePathFrom(base, path);
}
ZTString N3DDefaultCommonOperator::MakeRelativePath(const ZTString& folder, const ZTString& path) {
    return N3DCore::MakeRelativePath(folder, path);
}
ZTString N3DDefaultCommonOperator::JoinPath(const ZTString& folder, const ZTString& path) {
    return N3DCore::JoinPath(folder, path);
}
ZTString N3DDefaultCommonOperator::GetFileTitle(const ZTString& path) { return N3DCore::GetFileTitle(path); }
ZTString N3DDefaultCommonOperator::GetExtension(const ZTString& path) { return N3DCore::GetExtension(path); }
ZTString N3DDefaultCommonOperator::AppendExtension(const ZTString& path, const ZTString& extension) {
    return N3DCore::AppendExtension(path, extension);
}
bool N3DDefaultCommonOperator::CopyFile(const N3DString& source, const N3DString& target, bool overwrite) {
    return N3DCore::CopyFile(source, target, overwrite);
}
bool N3DDefaultCommonOperator::CopyFileTo(const ZTString& source, const ZTString& target, bool overwrite) {
    return N3DCore::CopyFileTo(source, target, overwrite);
}
// Through the operator a search always includes subfolders; only the free FindFiles can stay in
// one folder.
void N3DDefaultCommonOperator::FindFiles(const ZTString& folder, const char* suffix, N3DPathList& list,
                                         bool foldCase) {
    FindFilesRecursive(folder, suffix, list, foldCase);
}
bool N3DDefaultCommonOperator::PathExists(const ZTString& path) { return N3DCore::PathExists(path); }
bool N3DDefaultCommonOperator::CreateFolder(const ZTString& path) { return N3DCore::CreateFolder(path); }
ZTString N3DDefaultCommonOperator::GetTempFolder() { return N3DCore::GetTempFolder(); }
ZTString N3DDefaultCommonOperator::GetWorkFolder() { return N3DCore::GetWorkFolder(); }
ZTString N3DDefaultCommonOperator::MakeUniqueFileName(const ZTString& folder, const ZTString& prefix,
                                                      const ZTString& suffix) {
    return N3DCore::MakeUniqueFileName(folder, prefix, suffix);
}
ZTString N3DDefaultCommonOperator::GetPathSeparator() { return Zantor::GetPathSeparator(); }
// Introduced by this class, not the base interface, so it cannot be called through the pointer
// GetCommonOperator returns.
std::string N3DDefaultCommonOperator::ToUTF8StdString(const ZTString& text) { return MakeUTF8StdString(text); }

} // namespace N3DCore
