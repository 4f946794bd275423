// Paths of a package's files: through the document folder a document package names, copies of the
// referenced files into another package, unlisted files, and packing listed files in place.
#include <memory>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "win32compat/kernel/Files.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/TreeCarriage.h"

namespace Zantor {

bool ZTCatalogData::ReadDocumentFolder(ZTString& out) const { return ReadDocumentFolderFile(packageFolder, out); }

void ZTCatalogData::WriteDocumentFolder(const ZTString& path) const { WriteDocumentFolderFile(packageFolder, path); }

void ZTCatalogData::ResolvePath(ZTString& out, const ZTString& relative) const {
    out.Clear();
    try {
        ZTString folder;
        if (ReadDocumentFolderFile(packageFolder, folder)) {
            ResolveRelativePath(out, relative, folder);
            return;
        }
    } catch (...) {
    }
    out = relative;
}

bool CopyReferencedFiles(const ZTCatalogData& destination, const ZTCatalogData& source) {
    try {
        const Q4TCatalogFiles* files = FindFilesTable(source.documents.GetArchive());
        if (!files) return false;
        for (const auto& [id, record] : files->entries) {
            if (record.paths.empty()) return false;
            const ZTString& relative = record.paths.front();
            ZTString from, to;
            ResolveRelativePathInside(from, relative, source.packageFolder);
            if (PathExists(from)) {
                ResolveRelativePathInside(to, relative, destination.packageFolder);
            } else {
                source.ResolvePath(from, relative);
                ZTString documentFolder;
                // Without a document folder of its own the destination has no place for such a file.
                if (!PathExists(from) || !destination.ReadDocumentFolder(documentFolder)) continue;
                destination.ResolvePath(to, relative);
            }
            ZTString toFolder;
            GetParentPath(toFolder, to);
            if (!PathExists(toFolder)) CreateFolderTree(toFolder);
            CopyFileByEvent(to, from);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool IsPackageControlName(const ZTString& name) {
    // Folded as the disk folds names: a dotless i or a long s names the control file there.
    const std::u16string n = w32c::FoldCase(name.GetView());
    for (std::u16string_view stem : {u"catalog.", u"info.", u"update."})
        if (n.starts_with(w32c::FoldCase(stem))) return true;
    for (std::u16string_view own : {u"cloud.xml", u"documentfolder.txt", u"content.zip", u"uuid.txt", u"runningedit",
                                    u"runningjob", u"cloud_husk.dat", u"cloud_collision.dat", u"cloud_lost.dat",
                                    u"cloud_sync.dat", u"created.dat", u"xxx.dat"})
        if (n == w32c::FoldCase(own)) return true;
    return false;
}

bool ZTCatalogData::HasUnlistedFile(const ZTString& folder, const ZTSharedStringList& list) const try {
    if (!PathExists(folder) || !IsFolder(folder)) return false;
    // An entry the listing cannot show is listed nowhere either.
    if (w32c::FindUncarriedEntries(folder.GetView(), w32c::kCarryListed, false).count > 0) return true;
    ZTString entry;
    ZTFilePathEnumerator entries(folder);
    while (entries.Next(entry)) {
        if (IsFolder(entry)) {
            if (!IsLinkPath(entry) && HasUnlistedFile(entry, list)) return true;
            continue;
        }
        if (IsFileHidden(entry)) continue;
        // Left by a save that did not finish (by its record, never its name): no file of the package.
        if (IsRecordedSideFile(entry)) continue;
        bool listed = false;
        if (list) {
            for (const auto& path : *list) {
                if (!path) continue;
                ZTString resolved;
                ResolvePath(resolved, *path);
                if (IsSamePathText(entry, resolved)) {
                    listed = true;
                    break;
                }
            }
        }
        if (!listed) return true;
    }
    return false;
} catch (...) {
    return false;
}

bool PackListedFiles(const ZTSharedStringList& list, const ZTString& folder) {
    try {
        if (!list) return true;
        for (const auto& path : *list) {
            if (!path) continue;
            if (!PathExists(folder)) CreateFolderTree(folder);
            ZTString file;
            ResolveRelativePathInside(file, *path, folder);
            if (!PackFileInPlace(file)) return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
