// Puts a standalone material package into a collection catalog, copying its files into the member's
// folder, and moves a document package's absolute data paths so they sit under its document folder.
#include <memory>
#include <optional>

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor {

namespace {

// Used on the catalog and on the package; a 0 from either refuses the package before anything has
// changed.
bool ReadFacts(ZTCatalogData& data) {
    SCatalogInfo info;
    return InitCatalogInfo(info) != 0 && data.ReadCatalogInfo(info, ZTString()) != 0;
}

// The first child of source that stands for child of the copied tree.
Q4TCatalogElement* Counterpart(Q4TCatalogElement* source, const Q4TCatalogElement* child) {
    // Groups and items can repeat under one parent, so they are paired by tag and uuid. Other
    // children, and those without a uuid, take the first child with the same tag. A copied group
    // or item must therefore still carry its source's uuid when its files are copied, or it finds
    // no counterpart.
    const ZTString* uuid = HasTag(child, u"group") || HasTag(child, u"item") ? child->OwnUuid() : nullptr;
    if (!uuid) return source->FindChildByTag(child->tag);
    for (Q4TCatalogElement* candidate : source->children) {
        if (!candidate || candidate->tag.GetView() != child->tag.GetView()) continue;
        const ZTString* own = candidate->OwnUuid();
        if (own && own->GetView() == uuid->GetView()) return candidate;
    }
    return nullptr;
}

bool IsWithin(const Q4TCatalogElement* element, const Q4TCatalogElement* ancestor) {
    // The element itself counts as within; a null element gives false.
    for (; element; element = element->parent)
        if (element == ancestor) return true;
    return false;
}

} // namespace

// Returns 1 once the catalog is saved, otherwise 0. The variables undo works on are declared
// outside the try block, so that the catch can use them too, and each must be set as soon as its
// change is made.
int32_t ZTCatalogData::AddPackageToCatalog(const ZTString& sourceFolder, const ZTString& memberUuid) {
    Q4TCatalogElement* firstGroup = nullptr;
    Q4TCatalogElement* added = nullptr;
    Q4TCatalogElement* addedInfo = nullptr;
    auto created = std::make_shared<ZTStringList>();
    // The files table as it was: the copy adds records to it, and a record outliving the undo would
    // be saved later for files that are gone.
    std::optional<decltype(Q4TCatalogFiles::entries)> recordsBefore;
    // Tells an empty table from a missing one: undo refills the first and deletes the second.
    bool tableBefore = false;
    if (const Q4TCatalogFiles* files = FindFilesTable(documents.GetArchive())) {
        recordsBefore = files->entries;
        tableBefore = true;
    }
    const Q4TCatalogArchive* archiveBefore = documents.GetArchive();
    const ZTString versionBefore = archiveBefore ? archiveBefore->version : ZTString();
    auto undo = [&] {
        // For an item, added is the new group around it, so the copied item goes with that group.
        if (firstGroup && added) firstGroup->DeleteChild(added);
        added = nullptr;
        // An exception while the tree is put back must not keep the copied files below from being
        // deleted.
        try {
            Q4TCatalogArchive* archive = documents.GetArchive();
            if (archive) archive->version = versionBefore;
            if (auto* files = const_cast<Q4TCatalogFiles*>(FindFilesTable(archive))) {
                if (tableBefore) files->entries = *recordsBefore;
                else archive->DeleteChild(files);
            }
            if (addedInfo) {
                if (Q4TCatalogInfoList* infoList = documents.GetInfoList()) infoList->DeleteChild(addedInfo);
            }
        } catch (...) {
        }
        addedInfo = nullptr;
        DeleteCreatedFiles(created);
        return 0;
    };
    try {
        if (!ReadFacts(*this)) return 0;
        if (!PathExists(sourceFolder)) return 0;
        ZTCatalogData source;
        if (source.Open(&sourceFolder, 1, ZTString()) != 1 || source.IsTypeCatalog()) return 0;
        if (!ReadFacts(source)) return 0;
        const Q4TCatalogArchive* sourceArchive = source.documents.GetArchive();
        const ZTString sourceVersion = sourceArchive ? sourceArchive->version : ZTString();

        const bool singleModel = source.IsSingleModelCatalog();
        // The unit that joins is the first group for a single model, otherwise the first item of
        // the first group.
        Q4TCatalogEntry* const main = singleModel ? AsCatalogEntry(source.GetGroupAt(nullptr, 0))
                                                  : AsCatalogEntry(source.GetItemAt(nullptr, 0, 0));
        // The member named is the one copied: a single model joins whole, so an element of it names it.
        Q4TCatalogEntry* member = IsEmpty(memberUuid) ? main : AsCatalogEntry(source.FindElement(nullptr, memberUuid));
        // The uuid of an item inside the model leads to the whole main group; one outside it gives
        // null and a return of 0.
        if (member && singleModel) member = IsWithin(member, main) ? main : nullptr;
        if (!member || !HasTag(member, singleModel ? u"group" : u"item")) return 0;
        const ZTString memberFolder = JoinInside(packageFolder, member->uuid);
        if (!PathExists(memberFolder)) CreateFolderTree(memberFolder);

        firstGroup = GetGroupAt(nullptr, 0);
        if (!firstGroup) firstGroup = AddGroup(nullptr, ZTString(), ZTString("material"), false);
        if (!firstGroup) return 0;

        // A clone, because the source tree is still needed: CopyTreeFiles walks both trees side by
        // side to find the files.
        Q4TCatalogElement* copy = member->Clone();
        if (singleModel) {
            firstGroup->AddChild(copy);
            added = copy;
            ResetElementIdentity(copy);
        } else {
            // Owns the clone until the holder takes it, so it is freed if AddGroup returns null or
            // throws.
            std::unique_ptr<Q4TCatalogElement> item(copy);
            Q4TCatalogGroup* holder = AddGroup(firstGroup, ZTString(), ZTString("material"), false);
            if (!holder) return 0;
            added = holder;
            auto* entry = static_cast<Q4TCatalogEntry*>(copy);
            entry->ServerId().Clear();
            entry->userId.Clear();
            entry->registeredAt.Clear();
            entry->ver.Clear();
            holder->AddChild(item.release());
        }

        // From here on files and records may have been added, so a failure has to leave through
        // undo.
        if (CopyTreeFiles(copy, source, member, packageFolder, memberFolder, sourceFolder, created) == 0)
            return undo();
        RemoveDanglingFileReferences(copy, 5);
        Q4TCatalogInfoList* infoList = documents.GetInfoList();
        const Q4TCatalogInfoList* sourceInfoList = source.documents.GetInfoList();
        // Without an information list on both sides this step is left out, which is not a failure.
        if (infoList && sourceInfoList) {
            // The member's own information; the package's first stands in only for its main element.
            const Q4TCatalogElement* memberInfo = sourceInfoList->FindInfo(member->uuid);
            if (!memberInfo && member == main) memberInfo = sourceInfoList->FindChildByTag(ZTString("info"));
            if (memberInfo) {
                // Kept in addedInfo so that undo can take it out of the list again.
                addedInfo = memberInfo->Clone();
                // A stand-in describes the copy: it takes the copy's name, or it would name no element.
                if (auto* info = dynamic_cast<Q4TCatalogInfo*>(addedInfo))
                    info->uuid = static_cast<Q4TCatalogEntry*>(copy)->uuid;
                infoList->AddChild(addedInfo);
            }
        }
        // The catalog takes over the package's version when its own does not reach it. This comes
        // before Save so that it is stored with the copy, and undo puts versionBefore back.
        if (!IsVersionAtLeast(sourceVersion)) documents.GetArchive()->version = sourceVersion;
        if (Save()) return 1;
        return undo();
    } catch (...) {
        return undo();
    }
}

int32_t ZTCatalogData::CopyTreeFiles(Q4TCatalogElement* target, ZTCatalogData& source,
                                     Q4TCatalogElement* sourceElement, const ZTString& targetFolder,
                                     const ZTString& memberFolder, const ZTString& sourceFolder,
                                     const ZTSharedStringList& created) {
    try {
        // A null target or source element stands for the catalog element of its own side.
        if (!target) target = GetCatalogElement();
        if (!target) return 0;
        // The element's own files go first, for kinds 0 to 4, then those of its children. A 0 at
        // any depth goes straight up to the caller, and created still lists what was copied until
        // then.
        for (int32_t kind = 0; kind < 5; ++kind)
            if (CopyElementFiles(target, source, sourceElement, kind, targetFolder, memberFolder, sourceFolder,
                                 created) == 0)
                return 0;
        Q4TCatalogElement* from = sourceElement ? sourceElement : source.GetCatalogElement();
        if (!from) return 0;
        // A snapshot: replacing references moves the lists among the children.
        const std::vector<Q4TCatalogElement*> children = target->children;
        for (Q4TCatalogElement* child : children) {
            if (!child || HasTag(child, u"data") || HasTag(child, u"thumbnail") || HasTag(child, u"description") ||
                HasTag(child, u"metadata") || HasTag(child, u"zeldata"))
                continue;
            // A child without counterpart carries nothing to copy.
            Q4TCatalogElement* counterpart = Counterpart(from, child);
            if (!counterpart) continue;
            // The three folders stay the same at every depth, so files of nested elements land
            // under the one member folder.
            if (CopyTreeFiles(child, source, counterpart, targetFolder, memberFolder, sourceFolder, created) == 0)
                return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t ZTCatalogData::CopyElementFiles(Q4TCatalogElement* target, ZTCatalogData& source,
                                        Q4TCatalogElement* sourceElement, int32_t kind,
                                        const ZTString& targetFolder, const ZTString& memberFolder,
                                        const ZTString& sourceFolder, const ZTSharedStringList& created) {
    try {
        auto paths = std::make_shared<ZTStringList>();
        if (source.CollectFileRefs(paths, sourceElement, kind) == 0) return 0;
        auto references = std::make_shared<ZTStringList>();
        for (const auto& path : *paths) {
            if (!path) continue;
            ZTString from, to, reference;
            try {
                // With sourceFolder C:\pkg, memberFolder C:\cat\m1 and targetFolder C:\cat, the
                // reference data\a.bin is read from C:\pkg\data\a.bin and written to
                // C:\cat\m1\data\a.bin. The new reference is made relative to C:\cat, so it leads
                // through m1.
                ResolveRelativePathInside(from, *path, sourceFolder);
                ResolveRelativePathInside(to, *path, memberFolder);
            } catch (...) {
                // A reference leading out of the package is not carried over.
                continue;
            }
            // A link on either way would read or write outside the packages, as removal never follows one.
            if (!PassesNoLinkBelow(from, sourceFolder) || !PassesNoLinkBelow(to, targetFolder)) continue;
            MakeRelativePath(reference, to, targetFolder);
            ZTString parent;
            GetParentPath(parent, to);
            if (!PathExists(parent)) CreateFolderTree(parent);
            // Must be asked before the copy, since afterwards the file is there either way. Only
            // new files go into created, which keeps undo from deleting one that was there before.
            const bool existed = PathExists(to);
            CopyFileByEvent(to, from);
            if (!existed) created->push_back(std::make_shared<ZTString>(to));
            references->push_back(std::make_shared<ZTString>(reference));
        }
        // The new list replaces the target's references of this kind, so those skipped above are
        // not in it.
        return ReplaceFileRefs(target, kind, references, 0, 0);
    } catch (...) {
        return 0;
    }
}

void ZTCatalogData::RebaseDataReferences() {
    try {
        SCatalogInfo info;
        if (InitCatalogInfo(info) == 0 || ReadCatalogInfo(info, ZTString()) == 0) return;
        Q4TCatalogElement* element = FindElement(nullptr, *info.uuid);
        if (!element) return;
        auto paths = std::make_shared<ZTStringList>();
        if (CollectFileRefs(paths, element, 0) == 0 || paths->empty() || !paths->front()) return;
        const std::u16string_view first = paths->front()->GetView();
        // The first path decides for the whole list: if it is already relative, nothing is changed
        // or saved.
        if (first.substr(0, 2) == std::u16string_view(u".\\")) return;
        ZTString documentFolder;
        // From C:\docs\plan\a.dat first and C:\docs\plan\img\b.dat second, the folder is
        // C:\docs\plan, and both paths are rewritten relative to it.
        GetParentPath(documentFolder, *paths->front());
        if (documentFolder.GetLength() <= 1) return;
        auto rebased = std::make_shared<ZTStringList>();
        for (const auto& path : *paths) {
            ZTString relative;
            // A null path is treated as empty text, so the new list keeps the length and order of
            // the old one.
            MakeRelativePath(relative, path ? *path : ZTString(), documentFolder);
            rebased->push_back(std::make_shared<ZTString>(relative));
        }
        if (ReplaceFileRefs(element, 0, rebased, 0, 0) == 0) return;
        // The relative paths no longer tell where the document lies, so its folder is written down
        // separately. This waits until the references have been replaced, and the catalog is saved
        // last.
        WriteDocumentFolderFile(packageFolder, documentFolder);
        Save();
    } catch (...) {
    }
}

} // namespace Zantor
