// Loading the catalog in a package folder: the archive from cache or from documents, the cache written for
// catalogs of catalogs and member openings, the info list, and the extra content delivered with it.
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTFilesArchive.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor {

namespace {

std::mutex g_cacheWriteHookLock;
std::function<void()> g_cacheWriteHook;

void RunCacheWriteHook() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> guard(g_cacheWriteHookLock);
        hook = g_cacheWriteHook;
    }
    if (hook) hook();
}

// Whether the cache at cachePath stands for the document whose stamp is source (0: no document stands
// there, and any cache file does). Every failure to tell is a cache that does not.
bool CacheStandsFor(const ZTString& cachePath, uint64_t source, bool documentThere) noexcept {
    try {
        if (!documentThere) return PathExists(cachePath) && !IsFolder(cachePath);
        return source != 0 && ZTCatalogData::CacheSourceStamp(cachePath) == source;
    } catch (...) {
        return false;
    }
}

// A cache that stands for another document goes; one that another program holds stays, unused.
void DropCache(const ZTString& cachePath) noexcept {
    try {
        if (IsExistingFile(cachePath)) DeleteFile(cachePath);
    } catch (...) {
        // Held by another program: its stamp keeps it from being used.
    }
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

void ZTCatalogData::SetCacheWriteHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(g_cacheWriteHookLock);
    g_cacheWriteHook = std::move(hook);
}

int32_t ZTCatalogData::Open(const ZTString* path, int32_t expand, const ZTString& member) {
    try {
        if (!bound && !path) return 0;
        // The files an unsaved edit dropped and the hub data it wrote go with that edit, which a reading
        // from disk forgets.
        ForgetRemovedFiles();
        SettleHubFiles(false);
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
        // What a cache must have been made from, taken before anything is read: a cache made from an
        // older document (read before another program's save) never stands for this one.
        const uint64_t source = CacheSourceStamp(reference);
        const bool documentThere = source != 0 || PathExists(reference);
        // A cache reached through a link in the package is no file of it: never read, dropped or written.
        const bool cacheInside = PassesNoLinkBelow(cachePath, folder);
        const bool useCache = cacheInside && CacheStandsFor(cachePath, source, documentThere);
        if (!useCache && documentThere && cacheInside) DropCache(cachePath);

        if (useCache && ReadCache(documents, cachePath, source) == 1) {
            openedFromCache = 1;
            m_cacheSource = source;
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
                    RunCacheWriteHook();
                    if (PassesNoLinkBelow(cachePath, folder)) {
                        if (!PathExists(cacheFolder)) CreateFolderTree(cacheFolder);
                        WriteCache(copy, cachePath, source);
                    }
                } catch (...) {
                    // No cache this time: the next opening reads the document again.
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
