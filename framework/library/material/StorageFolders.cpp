/*
 * Builds and works on paths below folders that are looked up by registered name. The Pick
 * functions compose path text without creating anything; MakeFreeMaterialPackageFolder takes its
 * places from PickMaterialFolder and claims one on disk. The deleting functions share
 * DeleteUpdateFiles or DeleteCachesBelow and let failures through. The status functions go the
 * other way: they swallow exceptions, and the reading ones then answer 0.
 */
#include "framework/library/material/StorageFolders.h"

#include <cmath>
#include <memory>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/foundation/ZTMath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/material/MaterialFolders.h"
#include "win32compat/Windows.h"

namespace Zantor {

namespace {

ZTString Registered(ZTIdentifier& key) {
    ZTString out;
    GetNamedString(key.Get(), out);
    return out;
}

// Needs n from 0 to 99: 7 gives "07", while 100 would put the character after '9' in the first
// place.
ZTString TwoDigits(int32_t n) {
    const char16_t text[2] = {char16_t(u'0' + n / 10), char16_t(u'0' + n % 10)};
    return ZTString(text, 2);
}

// One draw: two levels "00" to "99" from one random value.
void AppendDrawnLocation(ZTString& path) {
    // The random value has to stay below 1 for both levels to be two digits. A draw of 0.0734
    // gives n = 734, hence "07" and then "34".
    const auto n = int32_t(std::floor(GlobalRandom() * 10000.0));
    AppendPath(path, TwoDigits(n / 100));
    AppendPath(path, TwoDigits(n % 100));
}

// Names from outside (the cloud, a package) may only name a folder inside the one they are joined to.
bool IsPlainName(const ZTString& name) {
    if (name.GetLength() == 0) return false;
    // Neither of these holds a separator, so the character loop below would let them pass.
    if (ZTString::IsEqual(name, ZTString(".")) || ZTString::IsEqual(name, ZTString(".."))) return false;
    for (char16_t u : name.GetView())
        if (u == u'\\' || u == u'/' || u == u':' || u == 0) return false;
    return true;
}

bool IsFileAt(const ZTString& path) { return PathExists(path) && !IsFolder(path); }

void DeleteUpdateFiles(const ZTString& folder, const ZTString& name) {
    if (!PathExists(folder)) return;
    if (name.GetLength() > 0) {
        // A bad name has to return here; if it fell through, it would reach the loop that empties
        // the whole folder.
        if (!IsPlainName(name)) return;
        ZTString catalog = name, info = name;
        catalog.Append(ZTString("_catalog.xml"));
        info.Append(ZTString("_info.xml"));
        for (const ZTString& file : {name, catalog, info}) {
            ZTString path = folder;
            AppendPath(path, file);
            if (IsFileAt(path)) DeleteFile(path);
        }
        return;
    }
    ZTFilePathEnumerator entries(folder);
    ZTString path;
    while (entries.Next(path))
        if (!IsFolder(path)) DeleteFile(path);
}

ZTString StatusFilePath() {
    ZTString path = Registered(PreferenceFolder);
    AppendPath(path, ZTString("runUUIDSubstitutionStatus.dat"));
    return path;
}

// The catalog caches below folder; links are not followed.
void DeleteCachesBelow(const ZTString& folder) {
    ZTFilePathEnumerator entries(folder);
    for (ZTString path; entries.Next(path);) {
        // Tested before IsFolder, because a linked folder could lead out of the material folder or
        // back into it without end.
        if (IsLinkPath(path)) continue;
        if (IsFolder(path)) {
            DeleteCachesBelow(path);
            continue;
        }
        ZTString name;
        GetFileName(name, path);
        if (ZTString::IsEqual(name, ZTString("catalog.cac"), kStringFoldCase) ||
            ZTString::IsEqual(name, ZTString("catalogMaterial.cac"), kStringFoldCase))
            DeleteFile(path);
    }
}

} // namespace

void DeleteCatalogCacheFiles() {
    const ZTString root = Registered(MaterialFolder);
    if (root.GetLength() != 0 && PathExists(root) && IsFolder(root)) DeleteCachesBelow(root);
}

void PickMaterialFolder(ZTString& out, const ZTString& location) {
    out = Registered(MaterialFolder);
    if (location.GetLength() > 0) {
        ZTStringList pieces;
        ZTString::Split(pieces, location, ZTString("/"));
        // "12/34" is taken as given; "12", "12/34/56" or "12/.." falls through to a drawn place.
        if (pieces.size() == 2 && IsPlainName(*pieces[0]) && IsPlainName(*pieces[1])) {
            AppendPath(out, *pieces[0]);
            AppendPath(out, *pieces[1]);
            return;
        }
    }
    AppendDrawnLocation(out);
}

bool IsPlainPackageFolderName(const ZTString& name) {
    if (IsEmpty(name)) return false;
    for (char16_t unit : name.GetView())
        if (unit < 0x20 || unit == u'\\' || unit == u'/' || unit == u':' || unit == u'*' || unit == u'?' ||
            unit == u'"' || unit == u'<' || unit == u'>' || unit == u'|')
            return false;
    // The character test lets ".." through, so the name is also joined to a made-up root and must
    // still count as inside it.
    ZTString probe(u"C:\\root");
    AppendPath(probe, name);
    return IsPathTextInside(probe, ZTString(u"C:\\root"));
}

bool MakeFreeMaterialPackageFolder(ZTString& out, const ZTString& name) {
    if (!IsPlainPackageFolderName(name)) return false;
    // As many draws as there are places, but places repeat, so running out does not prove that
    // every place is taken.
    constexpr int32_t kDraws = 10000;
    for (int32_t draw = 0; draw < kDraws; ++draw) {
        ZTString target, parent;
        PickMaterialFolder(target, ZTString());
        AppendPath(target, name);
        if (PathExists(target)) continue;
        GetParentPath(parent, target);
        // CreateDirectoryW makes just the last level, so the drawn levels must exist first.
        CreateFolderTree(parent);
        // Made only where nothing stood, even when another thread or process made it meanwhile.
        if (CreateDirectoryW(ToSystemPath(target), nullptr)) {
            out = std::move(target);
            return true;
        }
        // Losing the race for this name leads to another draw; other errors would probably repeat,
        // so they end the search.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

void PickDocumentFolder(ZTString& out) {
    out = Registered(DocumentFolder);
    AppendDrawnLocation(out);
}

void PickDocumentDownloadPath(ZTString& out, const ZTString& name) {
    out = Registered(DocumentFolder);
    AppendPath(out, ZTString("DocumentDownload"));
    AppendDrawnLocation(out);
    AppendPath(out, name);
}

void DeleteMaterialUpdateFiles(const ZTString& name) { DeleteUpdateFiles(Registered(MaterialUpdateFolder), name); }

void DeleteMaterialUpdateCatalogFiles(const ZTString& name) {
    DeleteUpdateFiles(Registered(MaterialUpdateCatalogFolder), name);
}

int GetUuidSubstitutionState() {
    try {
        const ZTString path = StatusFilePath();
        if (!IsFileAt(path)) return 0;
        ZTString text;
        ReadUTF8File(text, path);
        return ZTString::IsEqual(text, ZTString("1")) ? 1 : 2;
    } catch (...) {
        return 0;
    }
}

void MarkUuidSubstitutionRun() {
    try {
        const ZTString path = StatusFilePath();
        // What counts is whether the file exists, not what it holds: the first run writes "1" and
        // later runs write "2".
        WriteSmallTextFile(path, ZTString(IsFileAt(path) ? "2" : "1"));
    } catch (...) {
    }
}

uint32_t ReadDocumentOutputValue() {
    try {
        ZTString path = Registered(DocumentDBFolder);
        AppendPath(path, ZTString("CatalogDocumentOutput.dat"));
        if (!IsFileAt(path)) return 0;
        ZTImportStream in(std::make_shared<ZTFileStream>(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0u));
        // A read that fails on a short file ends in the catch below, so callers cannot tell it
        // from a stored 0.
        return in.ReadUInt32BE();
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
