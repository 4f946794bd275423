/*
 * Copies, packs, unpacks and deletes files of package folders, and tells whether a path lies in
 * one of the material folders. Packing and unpacking write to a temporary path and commit it once
 * the content is complete, so a failure leaves the destination alone. Errors are handled
 * differently from one function to the next: CopyCatalogFiles and DeleteFolderTree let exceptions
 * out, while the scratch copies and container functions turn them into false.
 */
#include "framework/library/catalog/PackageFileOperations.h"

#include <memory>
#include <optional>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor {

namespace {

// Runs inside a catch handler, so a failing cleanup must not throw a second exception out of it.
void DeleteIfFile(const ZTString& path) noexcept {
    try {
        if (IsExistingFile(path)) DeleteFile(path);
    } catch (...) {
    }
}

// Tries every place where the folder's text occurs, since an early hit may end inside a longer
// name. With folder "C:\lib" (6 characters) and path "C:\library\x", the hit at 0 ends at index 6,
// which is "r" and no separator, so the search goes on from 1.
bool IsInFolderText(const ZTString& path, void (*getFolder)(ZTString&)) {
    ZTString folder;
    getFolder(folder);
    const int32_t length = folder.GetLength();
    // An unset folder must match nothing; an empty text would otherwise be looked for in every
    // path.
    if (length == 0) return false;
    const bool endsWithSeparator = folder.GetAt(length - 1) == u'\\';
    SRange hit{0, 0};
    for (int32_t from = 0; ZTString::Find(hit, path, SRange{from, path.GetLength() - from}, folder, kStringFoldCase);
         from = hit.start + 1) {
        const int32_t end = hit.start + length;
        if (endsWithSeparator || end == path.GetLength() || path.GetAt(end) == u'\\') return true;
    }
    return false;
}

} // namespace

bool HasCatalogFile(const ZTString& folder) {
    return PathExists(JoinedPath(folder, {"catalog.zip"})) || PathExists(JoinedPath(folder, {"catalog.xml"}));
}

bool CopyCatalogFiles(const ZTString& destinationFolder, const ZTString& sourceFolder) {
    bool catalogCopied = false;
    for (const char* name : {"catalog.zip", "catalog.xml", "info.zip", "info.xml", "cloud.xml"}) {
        const ZTString source = JoinedPath(sourceFolder, {name});
        if (!PathExists(source) || IsFolder(source)) continue;
        CopyFileByEvent(JoinedPath(destinationFolder, {name}), source);
        // Among the five names, "ca" begins only the two catalog forms; "cloud.xml" begins with
        // "cl", and the info files do not count towards the answer.
        if (name[0] == 'c' && name[1] == 'a') catalogCopied = true;
    }
    return catalogCopied;
}

bool CopyToTemporaryFolder(ZTString& out, const ZTString& folder, const ZTString& name, ZTBriefFolder& scratch) {
    out.Clear();
    try {
        // A numbered folder of its own, so that the name is kept and never meets an earlier copy.
        const std::optional<int32_t> holder = scratch.AddNumberedEntry(1);
        if (!holder) return false;
        ZTString entry;
        // The number becomes an eight-digit hexadecimal folder name: 26 gives "0000001a\".
        ZTString::Format(entry, ZTString("%08x\\"), *holder);
        entry.Append(name);
        const std::optional<int32_t> file = scratch.AddFile(entry);
        if (!file) return false;
        // out is set before the copy starts, so that the handler below can delete a half-written
        // file.
        out = *scratch.GetFilePath(*file);
        ZTString source = folder;
        AppendPath(source, name);
        CopyFileByEvent(out, source);
        return true;
    } catch (...) {
        DeleteIfFile(out);
        out.Clear();
        return false;
    }
}

bool CopyToTemporaryFolder(ZTString& out, const ZTString& folder, const ZTString& name) {
    thread_local std::unique_ptr<ZTBriefFolder> own;
    // The second round runs with a new scratch folder. A failure there drops that one too, so the
    // next call on this thread starts afresh.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (!own) own = std::make_unique<ZTBriefFolder>();
        } catch (...) {
            out.Clear();
            return false;
        }
        if (CopyToTemporaryFolder(out, folder, name, *own)) return true;
        own.reset();  // its folder may have been cleaned away under it
    }
    return false;
}

bool PackFileInPlace(const ZTString& path) {
    try {
        if (!PathExists(path)) return false;
        // The container is built at a separate write path while the original is still being read.
        // Only Commit puts it in place, so it must come after the packing has succeeded.
        ZTTemporaryFilePath target(path);
        if (IsEmpty(target.GetWritePath()) || !PackCatalogContainer(path, target.GetWritePath())) return false;
        target.Commit();
        return true;
    } catch (...) {
        return false;
    }
}

bool UnpackFileTo(const ZTString& destination, const ZTString& containerPath) {
    try {
        if (!PathExists(containerPath)) return false;
        ZTTemporaryFilePath target(destination);
        if (IsEmpty(target.GetWritePath()) || !UnpackCatalogContainer(containerPath, target.GetWritePath()))
            return false;
        target.Commit();
        return true;
    } catch (...) {
        return false;
    }
}

void ZipNameToXmlName(ZTString& path) {
    ZTString name;
    GetFileName(name, path);
    const char* replacement = nullptr;
    if (name.GetView() == u"catalog.zip") replacement = "catalog.xml";
    else if (name.GetView() == u"info.zip") replacement = "info.xml";
    if (!replacement) return;
    ZTString folder;
    GetParentPath(folder, path);
    AppendPath(folder, ZTString(replacement));
    path = folder;
}

bool IsInMaterialInstallFolder(const ZTString& path) { return IsInFolderText(path, GetMaterialInstallFolder); }

bool IsInMaterialInstall2Folder(const ZTString& path) { return IsInFolderText(path, GetMaterialInstall2Folder); }

bool IsInMaterialAliasFolder(const ZTString& path) {
    ZTString root, relative;
    GetMaterialFolder(root);
    // Components are judged relative to the material folder, so an "Alias" higher up in the root's
    // own path cannot match.
    if (IsEmpty(root) || !IsPathTextInside(path, root) || !MakeRelativePath(relative, path, root)) return false;
    const std::u16string_view text = relative.GetView();
    // Walks the components between separators of either kind. For "Pack\Alias\x" the first piece
    // is 0 to 4, the second 5 to 10, which matches. The last piece sets start to size + 1, which
    // ends the loop.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos) end = text.size();
        if (ZTString::IsEqual(ZTString(text.substr(start, end - start)), ZTString("Alias"), kStringFoldCase))
            return true;
        start = end + 1;
    }
    return false;
}

void ZTCatalogData::DeleteFolderTree(const ZTString& folder) {
    if (!PathExists(folder) || !IsFolder(folder)) return;
    // A link is removed itself and never entered; descending would delete the contents of the
    // folder it points to.
    if (IsLinkPath(folder)) {
        RemoveFolder(folder);
        return;
    }
    ZTString entry;
    ZTFilePathEnumerator entries(folder);
    while (entries.Next(entry)) {
        if (PathExists(entry) && IsFolder(entry)) DeleteFolderTree(entry);
        else DeleteFile(entry);
    }
    // An entry the listing does not show (a device name) keeps the folder: that is no tree deleted.
    if (RemoveFolder(folder) != kPathRemoved && PathExists(folder))
        throw ZTFileException(1, __FILE__, __LINE__, "the folder keeps entries", folder);
}

bool MakeFoldersBelow(const ZTString& folder, const ZTString& base) {
    // The base itself fails the "below" test, so it is admitted by name.
    if (!PassesNoLinkBelow(folder, base) && !IsSamePathText(folder, base)) return false;
    std::vector<ZTString> chain;
    // Collects the missing or present levels deepest first. For folder "C:\a\b\c" and base "C:\a"
    // the chain is "C:\a\b\c", "C:\a\b"; the loop further down walks it backwards and so makes "b"
    // before "c".
    for (ZTString at = folder; !IsSamePathText(at, base);) {
        chain.push_back(at);
        ZTString parent;
        GetParentPath(parent, at);
        // The root was reached without meeting base; going on would never end.
        if (IsEmpty(parent) || IsSamePathText(parent, at)) return false;
        at = parent;
    }
    try {
        // The caller's own folder comes first when it is not there yet.
        if (!PathExists(base)) CreateFolderTree(base);
        if (IsLinkPath(base)) return false;
        for (size_t i = chain.size(); i-- > 0;) {
            const ZTString& at = chain[i];
            // Each level is checked for a link before anything is made below it, so no folder is
            // created through a link.
            if (IsLinkPath(at)) return false;
            if (PathExists(at)) {
                if (!IsFolder(at)) return false;
                continue;
            }
            CreateFolder(at);
            // Made by us, so no link: unless something raced it into place.
            if (IsLinkPath(at) || !IsFolder(at)) return false;
        }
    } catch (const std::exception&) {
        // A folder that could not be made: the caller refuses the file.
        return false;
    }
    return true;
}

void DeleteCreatedFiles(const std::shared_ptr<ZTStringList>& created) {
    if (!created) return;
    for (auto file = created->rbegin(); file != created->rend(); ++file) {
        try {
            // Null entries are skipped, and so are paths that are gone or are folders.
            if (*file && IsExistingFile(**file)) DeleteFile(**file);
        } catch (...) {
            // The next file is tried all the same.
        }
    }
}

} // namespace Zantor
