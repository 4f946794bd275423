// Loading the catalog in a package folder: the archive from cache or from documents, the cache written for
// catalogs of catalogs and member openings, the info list, and the extra content delivered with it.
#include <memory>
#include <tuple>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor {

namespace {

auto Fields(const SDateTime& t) { return std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second); }

// The cache counts as older only by whole seconds of local time.
bool IsOlderThan(const ZTString& path, const ZTString& reference) {
    SDateTime creation, access, cacheWrite, referenceWrite;
    GetFileTimes(creation, access, cacheWrite, path);
    GetFileTimes(creation, access, referenceWrite, reference);
    return Fields(cacheWrite) < Fields(referenceWrite);
}

void DeleteIfFile(const ZTString& path) {
    if (IsExistingFile(path)) DeleteFile(path);
}

// Loads a document of kind from its plain form, or else from its zipped form, written out plain when
// expand is set. 1 loaded, 0 failed, -1 neither form stands there.
int32_t LoadDocument(ZTCatalogData& data, int32_t kind, const char* plain, const char* zipped,
                     const ZTString& member, bool expand, bool zippedMustExist) {
    Q4TCatalogFile& files = data.documents;
    const ZTString plainPath = JoinedPath(data.packageFolder, {plain});
    if (PathExists(plainPath)) return files.Load(kind, plainPath, member, false) ? 1 : 0;
    const ZTString zippedPath = JoinedPath(data.packageFolder, {zipped});
    if (!zippedMustExist && !PathExists(zippedPath)) return -1;
    if (!files.Load(kind, zippedPath, member, true)) return 0;
    if (expand && !files.Save(files.roots[kind], plainPath, false, false)) return 0;
    return 1;
}

} // namespace

int32_t ZTCatalogData::Open(const ZTString* path, int32_t expand, const ZTString& member) {
    try {
        if (!bound && !path) return 0;
        memberMode = IsEmpty(member) ? 0 : 1;
        if (!bound) packageFolder = *path;
        const ZTString& folder = packageFolder;

        ZTString cachePath, cacheFolder = folder;
        if (memberMode) {
            cachePath = JoinedPath(folder, {"catalogMaterial.cac"});
            if (!PathExists(cachePath)) {
                cacheFolder = JoinInside(folder, member);
                cachePath = JoinedPath(cacheFolder, {"catalogMaterial.cac"});
            }
        } else {
            cachePath = JoinedPath(folder, {"catalog.cac"});
        }

        SweepStaleSideFiles(folder);
        // The cache stands for the plain catalog, or for the packed one where no plain one stands.
        const ZTString catalogXml = JoinedPath(folder, {"catalog.xml"});
        const ZTString catalogZip = JoinedPath(folder, {"catalog.zip"});
        const ZTString& reference = PathExists(catalogXml) ? catalogXml : catalogZip;
        bool useCache = PathExists(cachePath) && !IsFolder(cachePath);
        if (useCache && PathExists(reference) && IsOlderThan(cachePath, reference)) {
            DeleteFile(cachePath);
            useCache = false;
        }

        if (useCache && ReadCache(documents, cachePath) == 1) {
            openedFromCache = 1;
        } else {
            if (LoadDocument(*this, Q4TCatalogFile::kArchive, "catalog.xml", "catalog.zip", member, expand != 0,
                             true) != 1)
                return 0;
            openedFromCache = 0;
            const bool ofCatalogs = IsTypeCatalog();
            if (memberMode || ofCatalogs) {
                Q4TCatalogFile copy;
                copy.roots[Q4TCatalogFile::kArchive] = documents.roots[Q4TCatalogFile::kArchive]->Clone();
                if (memberMode && ofCatalogs) {
                    KeepOneMember(copy, member);
                } else if (memberMode) {
                    cachePath = JoinedPath(folder, {"catalogMaterial.cac"});
                    cacheFolder = folder;
                } else {
                    cachePath = JoinedPath(folder, {"catalog.cac"});
                    cacheFolder = folder;
                }
                // Failing to write the cache must not fail the open.
                try {
                    if (!PathExists(cacheFolder)) CreateFolderTree(cacheFolder);
                    WriteCache(copy, cachePath);
                } catch (...) {
                }
            }
        }

        if (LoadDocument(*this, Q4TCatalogFile::kInfoList, "info.xml", "info.zip", ZTString(), expand != 0, false) ==
            0)
            return 0;
        // A damaged archive stays for a later opening; the catalog itself opened.
        ExpandContentArchive(folder);
        return 1;
    } catch (...) {
        return 0;
    }
}

std::shared_ptr<ZTCatalogData> OpenCatalogData(const ZTString& path, int32_t expand, const ZTString& member) {
    try {
        if (!PathExists(path)) return nullptr;
        auto data = std::make_shared<ZTCatalogData>();
        data->Open(&path, expand, member);
        return data;
    } catch (...) {
        return nullptr;
    }
}

std::shared_ptr<ZTCatalogData> OpenPackageCatalogData(const ZTString& path) {
    ZTString scratch;
    auto dropCopies = [&] {
        if (IsEmpty(scratch)) return;
        for (const char* name : {"catalog.zip", "info.zip", "catalog.cac"}) {
            try {
                DeleteIfFile(JoinedPath(scratch, {name}));
            } catch (...) {
            }
        }
    };
    try {
        if (!PathExists(path)) return nullptr;
        auto data = std::make_shared<ZTCatalogData>();
        // A fresh folder of the thread's scratch space.
        ZTString catalogCopy;
        if (!CopyToTemporaryFolder(catalogCopy, path, ZTString("catalog.zip"))) return nullptr;
        GetParentPath(scratch, catalogCopy);
        CopyFileByEvent(JoinedPath(scratch, {"info.zip"}), JoinedPath(path, {"info.zip"}));
        // Plain documents or a cache beside the copies would be read in their place.
        for (const char* stale : {"catalog.xml", "info.xml", "catalog.cac"}) DeleteIfFile(JoinedPath(scratch, {stale}));
        if (data->Open(&scratch, 0, ZTString()) != 1) {
            dropCopies();
            return nullptr;
        }
        dropCopies();
        data->packageFolder = path;
        return data;
    } catch (...) {
        dropCopies();
        return nullptr;
    }
}

int32_t ZTCatalogData::ExtractAndOpen(const ZTString& folder, const ZTString& archivePath, int32_t removePlain,
                                      std::shared_ptr<ZTProgress> progress) {
    int32_t result = 0;
    try {
        result = ExtractFilesArchive(nullptr, folder, archivePath, std::move(progress));
        if (result != 1) return result;
        if (removePlain) {
            DeleteIfFile(JoinedPath(folder, {"catalog.xml"}));
            DeleteIfFile(JoinedPath(folder, {"info.xml"}));
        }
        Open(&folder, 1, ZTString());
        return result;
    } catch (...) {
        return result == 1 ? result : 0;
    }
}

} // namespace Zantor
