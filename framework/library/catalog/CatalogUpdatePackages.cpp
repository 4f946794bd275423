// Update packages of a shared catalog: the commands that carry new and changed groups and items, the
// package that holds them with their files, and their application on the receiving copy; and the merge
// of what another copy added but has not sent yet.
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/CatalogTypes.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "win32compat/kernel/Paths.h"
#include "win32compat/kernel/TreeCarriage.h"

namespace Zantor {

namespace {

// More commands than any package of a shared catalog holds: such a package is refused whole.
constexpr size_t kMaxUpdateCommands = 100000;

Q4TCatalogFiles* FilesOf(Q4TCatalogElement* root) {
    return root ? dynamic_cast<Q4TCatalogFiles*>(root->FindChildByTag(ZTString("files"))) : nullptr;
}

bool IsNewEntry(const Q4TCatalogEntry& entry) { return IsEmpty(entry.ServerId()) && entry.reserveId == 0; }

bool IsSelected(const ZTStringList& selection, const ZTString& uuid) {
    if (selection.empty()) return true;
    for (const auto& s : selection)
        if (s && s->GetView() == uuid.GetView()) return true;
    return false;
}

void PushText(const ZTSharedStringList& list, const ZTString& text) { list->push_back(std::make_shared<ZTString>(text)); }

template <class Command>
Command* AppendCommand(Q4TCatalogElement& root, const ZTString& uuid) {
    auto* command = new Command;
    command->uuid = uuid;
    root.AddChild(command);
    return command;
}

// The entry's first path inside folder, or nothing: update packages are downloads.
bool ResolveInside(ZTString& out, const SCatalogFileEntry& entry, const ZTString& folder) {
    if (entry.paths.empty()) return false;
    try {
        ResolveRelativePathInside(out, entry.paths.front(), folder);
        return true;
    } catch (...) {
        return false;
    }
}

// Files of the package folder itself, which an update never writes: its documents and caches, its
// control files and markers. Caches also stand in member folders. path is below packageFolder as text,
// with no link on the way.
bool IsPackageOwnFile(const ZTString& path, const ZTString& packageFolder) {
    ZTString name, folder;
    GetFileName(name, path);
    GetParentPath(folder, path);
    std::u16string lower(name.GetView());
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    const std::u16string_view n(lower);
    const auto endsWith = [&](std::u16string_view end) {
        return n.size() >= end.size() && n.substr(n.size() - end.size()) == end;
    };
    if (endsWith(u".cac") || IsRecordedSideFile(path)) return true;
    // path stands below the package with no link on the way: its folder is the package's own when it is
    // not itself below it, a question of the text alone.
    return !IsPathTextInside(folder, packageFolder) && IsPackageControlName(name);
}

// The file's link count on disk; 0 when it cannot be read.
uint64_t LinkCountOf(const ZTString& path) {
    struct stat st {};
    const std::string unix = w32c::ToUnixPath(path.GetView(), false);
    if (unix.empty() || lstat(unix.c_str(), &st) != 0) return 0;
    return uint64_t(st.st_nlink);
}

bool SameBytes(const ZTString& a, const ZTString& b) {
    try {
        if (GetFileSizeOfPath(a) != GetFileSizeOfPath(b)) return false;
        ZTData x, y;
        ReadFileContent(x, a);
        ReadFileContent(y, b);
        return x.GetSize() == y.GetSize() && std::equal(x.GetBytes(), x.GetBytes() + x.GetSize(), y.GetBytes());
    } catch (const std::exception&) {
        return false;
    }
}

enum class ETake { kSkip, kCopy, kPresent, kMissing };

// An update's file is taken only from a plain file strictly inside the update folder (no other name of
// it there: a hard link is refused), to a place strictly inside the package where nothing stands yet, or
// where the very same bytes already stand (a retry), that no other record names and that is none of the
// package's own files (whether another record names the place is the caller's look-up). A source that is
// missing refuses the whole apply.
ETake TakeUpdateFile(ZTString& source, ZTString& destination, const SCatalogFileEntry& entry,
                     const ZTString& updateFolder, const ZTString& packageFolder) {
    if (!ResolveInside(source, entry, updateFolder) || !ResolveInside(destination, entry, packageFolder)) return ETake::kSkip;
    // Below each folder as text with no link on the way is below it on disk too: each level is looked at
    // once, where resolving every level to its real place cost the square of the file's depth.
    if (!PassesNoLinkBelow(source, updateFolder)) return ETake::kSkip;
    if (!PathExists(source)) return ETake::kMissing;
    if (!IsExistingFile(source) || LinkCountOf(source) != 1) return ETake::kSkip;
    if (!PassesNoLinkBelow(destination, packageFolder)) return ETake::kSkip;
    if (IsPackageOwnFile(destination, packageFolder)) return ETake::kSkip;
    if (!PathExists(destination)) return ETake::kCopy;
    return IsExistingFile(destination) && SameBytes(source, destination) ? ETake::kPresent : ETake::kSkip;
}

// A uuid a new element may carry: one plain name, no separator, colon or control character.
bool IsPlainUuid(const ZTString& uuid) {
    const std::u16string_view u = uuid.GetView();
    if (u.empty() || u.find_first_not_of(u'.') == std::u16string_view::npos) return false;
    for (char16_t c : u)
        if (c < 0x20 || c == 0x7F || c == u'\\' || c == u'/' || c == u':') return false;
    return true;
}

// The catalog's elements by uuid, made once per apply.
using ZTElementIndex = ZTCatalogData::ElementsByUuid;
void IndexElements(ZTElementIndex& index, Q4TCatalogElement* root) {
    std::vector<Q4TCatalogElement*> stack{root};
    while (!stack.empty()) {
        Q4TCatalogElement* e = stack.back();
        stack.pop_back();
        if (!e) continue;
        if (const ZTString* uuid = e->OwnUuid(); uuid && !IsEmpty(*uuid)) index.emplace(std::u16string(uuid->GetView()), e);
        for (Q4TCatalogElement* c : e->children) stack.push_back(c);
    }
}

// The file ids the element and everything below it reference.
void CollectReferencedIds(std::unordered_set<std::u16string>& ids, const Q4TCatalogElement* root) {
    std::vector<const Q4TCatalogElement*> stack{root};
    while (!stack.empty()) {
        const Q4TCatalogElement* e = stack.back();
        stack.pop_back();
        if (!e) continue;
        if (const auto* refs = dynamic_cast<const Q4TCatalogFileID*>(e))
            for (const ZTString& id : refs->fileRefs) ids.insert(std::u16string(id.GetView()));
        for (const Q4TCatalogElement* c : e->children) stack.push_back(c);
    }
}

// An item of a model's parts (as ZTCatalogData::IsModelPartItem tells), placed under parent.
bool IsModelPartEntry(const Q4TCatalogEntry& item, const Q4TCatalogElement* parent) {
    if (IsModelPartType(item.type)) return true;
    const std::u16string_view type = item.type.GetView();
    if (type != u"motion" && type != u"pose") return false;
    const auto* above = dynamic_cast<const Q4TCatalogEntry*>(parent);
    return !parent || !above || above->type.GetView() != u"material";
}

// The uuid of the nearest model group at or above from (as ZTCatalogData::GetModelGroupUuid finds it).
void ModelGroupAbove(ZTString& out, const Q4TCatalogElement* from) {
    for (const Q4TCatalogElement* up = from; up; up = up->parent) {
        const auto* entry = dynamic_cast<const Q4TCatalogEntry*>(up);
        if (entry && up->tag.GetView() == u"group" && Is3DObjectType(entry->type)) {
            out = entry->uuid;
            return;
        }
    }
}

// Files and folders an apply made, removed again when it is refused.
struct SMadeFiles {
    std::vector<ZTString> files, folders;
    void Undo() noexcept {
        for (size_t i = files.size(); i-- > 0;) {
            try {
                DeleteFile(files[i]);
            } catch (const std::exception&) {
                // A file that cannot go stays; the package's catalog does not name it.
            }
        }
        for (size_t i = folders.size(); i-- > 0;) {
            try {
                RemoveFolder(folders[i]);
            } catch (const std::exception&) {
                // A folder something else filled stays.
            }
        }
    }
};

// The folders down to folder, each one made noted.
bool MakeNotedFolders(const ZTString& folder, const ZTString& base, SMadeFiles& made) {
    std::vector<ZTString> chain;
    for (ZTString at = folder; !IsSamePathText(at, base) && !PathExists(at);) {
        chain.push_back(at);
        ZTString parent;
        GetParentPath(parent, at);
        if (IsEmpty(parent) || IsSamePathText(parent, at)) return false;
        at = parent;
    }
    for (size_t i = chain.size(); i-- > 0;) {
        CreateFolder(chain[i]);
        made.folders.push_back(chain[i]);
    }
    return PathExists(folder) && IsFolder(folder) && !IsLinkPath(folder);
}

// Copies of the entries of from that to lacks, by id.
void AddMissingFileEntries(Q4TCatalogFiles& to, const Q4TCatalogFiles& from) {
    for (const auto& [id, entry] : from.entries)
        if (!to.entries.count(id)) to.entries.emplace(id, entry);
}

} // namespace

void ZTCatalogData::CopyFileRefsToUpdate(Q4TCatalogElement* target, const ZTSharedStringList& paths,
                                         const Q4TCatalogElement* source, const ZTString& childTag) {
    Q4TCatalogFiles* files = FilesOf(documents.GetArchive());
    Q4TCatalogFiles* updateFiles = FilesOf(documents.GetCommands());
    if (!target || !source || !files || !updateFiles) return;
    const Q4TCatalogElement* child = source->FindChildByTag(childTag);
    if (!child) return;
    Q4TCatalogElement* copy = child->Clone();
    target->AddChild(copy);
    const auto* refs = dynamic_cast<const Q4TCatalogFileID*>(copy);
    if (!refs) return;
    for (const ZTString& id : refs->fileRefs) {
        const auto found = files->entries.find(id);
        if (found == files->entries.end()) continue;
        SCatalogFileEntry entry = found->second;
        entry.document = ZTString("false");
        updateFiles->entries[id] = entry;
        if (paths && !entry.paths.empty()) PushText(paths, entry.paths.front());
    }
}

bool ZTCatalogData::AddElementToUpdate(const ZTSharedStringList& newFolders, const ZTSharedStringList& paths,
                                       Q4TCatalogElement* element, const ZTString& parentUuid,
                                       const ZTStringList& selection, int32_t withModify, int32_t& infoChanged) {
    try {
        if (!element) return false;
        const bool isGroup = HasTag(element, u"group");
        if (!isGroup && !HasTag(element, u"item")) return true;
        auto* entry = dynamic_cast<Q4TCatalogEntry*>(element);
        if (!entry) return false;
        if (IsSelected(selection, entry->uuid)) {
            const bool isNew = IsNewEntry(*entry);
            if (isNew && (isGroup ? Is3DObjectType(entry->type) : !IsModelPartItem(element)))
                PushText(newFolders, entry->uuid);
            Q4TCatalogCommands* update = documents.GetCommands();
            if (!documents.GetArchive() || !GetCatalogElement() || !FilesOf(documents.GetArchive()) || !update ||
                !FilesOf(update))
                return false;
            if (!isNew && entry->reserveId == 0) {
                if (withModify && entry->modifyName) {
                    auto* command = AppendCommand<Q4TCatalogModifyName>(*update, entry->uuid);
                    command->name = entry->name;
                }
                if (withModify && entry->modifyThumbnail)
                    CopyFileRefsToUpdate(AppendCommand<Q4TCatalogModifyThumbnail>(*update, entry->uuid), paths,
                                         element, ZTString("thumbnail"));
                if (entry->modifyDescription)
                    CopyFileRefsToUpdate(AppendCommand<Q4TCatalogModifyDescription>(*update, entry->uuid), paths,
                                         element, ZTString("description"));
            }
            if (entry->modifyInfo) infoChanged = 1;
            if (isNew) {
                Q4TCatalogElement* command = isGroup ? static_cast<Q4TCatalogElement*>(new Q4TCatalogAddGroup)
                                                     : static_cast<Q4TCatalogElement*>(new Q4TCatalogAddItem);
                if (isGroup)
                    static_cast<Q4TCatalogAddGroup*>(command)->uuid = parentUuid;
                else
                    static_cast<Q4TCatalogAddItem*>(command)->uuid = parentUuid;
                update->AddChild(command);
                Q4TCatalogElement* copy = element->CloneAlone();
                command->AddChild(copy);
                for (const char* tag : {"data", "thumbnail", "description", "zeldata", "metadata"})
                    CopyFileRefsToUpdate(copy, paths, element, ZTString(tag));
            }
        }
        for (Q4TCatalogElement* child : element->children) {
            if (!child) continue;
            if (!AddElementToUpdate(newFolders, paths, child, entry->uuid, selection, withModify, infoChanged))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

int32_t ZTCatalogData::WriteUpdateCommands(const ZTString& archivePath, const ZTString& uuid, int32_t context1,
                                           int32_t context2, int32_t withModify, const ZTString& version,
                                           const ZTFilesArchiveProgress& progressFunction) {
    try {
        Q4TCatalogArchive* archive = documents.GetArchive();
        Q4TCatalog* catalog = GetCatalogElement();
        if (!archive || !catalog || !FilesOf(archive) || !SavePacked()) return 0;
        const ZTString updatePath = JoinedPath(packageFolder, {"update.xml"});
        const ZTString oldPackage = JoinedPath(packageFolder, {"update.zip"});
        if (PathExists(oldPackage) && !IsFolder(oldPackage)) DeleteFile(oldPackage);
        // Each package starts from an empty document: commands left by an earlier call would be sent again.
        delete documents.roots[Q4TCatalogFile::kCommands];
        documents.roots[Q4TCatalogFile::kCommands] = nullptr;
        documents.EnsureCommands();
        Q4TCatalogCommands* update = documents.GetCommands();
        if (!update) return 0;
        update->AddChild(new Q4TCatalogFiles);
        auto paths = std::make_shared<ZTStringList>();
        AddPackageRelativePath(paths, ZTString("update.zip"));

        ZTStringList selection;
        if (!IsEmpty(uuid)) {
            Q4TCatalogElement* found = FindElement(nullptr, uuid);
            if (!found) return 0;
            Q4TCatalogElement* covered = nullptr;
            if (HasTag(found, u"group"))
                covered = found;
            else if (HasTag(found, u"item"))
                covered = found->parent;
            if (!covered) return 0;
            ZTCatalogElementList below;
            CollectGroups(below, covered);
            CollectItems(below, covered);
            below.insert(below.begin(), covered);
            for (Q4TCatalogElement* e : below)
                if (const ZTString* own = e ? e->OwnUuid() : nullptr) selection.push_back(std::make_shared<ZTString>(*own));
        }

        auto newFolders = std::make_shared<ZTStringList>();
        int32_t infoChanged = 0;
        for (Q4TCatalogElement* child : catalog->children) {
            if (!child) continue;
            if (!AddElementToUpdate(newFolders, paths, child, ZTString(), selection, withModify, infoChanged))
                return 0;
        }
        if (withModify) {
            if (catalog->modifyName) AppendCommand<Q4TCatalogModifyName>(*update, ZTString())->name = catalog->name;
            if (catalog->modifyThumbnail)
                CopyFileRefsToUpdate(AppendCommand<Q4TCatalogModifyThumbnail>(*update, ZTString()), paths, catalog,
                                     ZTString("thumbnail"));
            if (catalog->modifyDescription)
                CopyFileRefsToUpdate(AppendCommand<Q4TCatalogModifyDescription>(*update, ZTString()), paths, catalog,
                                     ZTString("description"));
            if (catalog->modifyInfo || infoChanged == 1) {
                update->AddChild(new Q4TCatalogModifyInfo);
                AddPackageRelativePath(paths, ZTString("info.zip"));
            }
        } else {
            auto* info = new Q4TCatalogModifyInfo;
            update->AddChild(info);
            if (IsTypeCatalog())
                for (const auto& folder : *newFolders)
                    if (folder) info->uuids.push_back(*folder);
            AddPackageRelativePath(paths, ZTString("info.zip"));
        }
        if (!IsEmpty(version)) {
            auto* command = new Q4TCatalogModifyVersion;
            command->version = version;
            update->AddChild(command);
        }
        if (!documents.Save(update, updatePath, true, true)) return 0;
        return WriteFilesArchive(archivePath, paths, packageFolder, context1, context2, progressFunction);
    } catch (...) {
        return 0;
    }
}

int32_t WriteFolderArchive(const ZTString& archivePath, const ZTString& folder, std::shared_ptr<ZTProgress> progress) {
    try {
        // An entry the listing cannot show, or a second name that folds like another, would be left out
        // of the archive: the folder is refused whole instead.
        if (w32c::FindUncarriedEntries(folder.GetView(), w32c::kCarryListed | w32c::kCarryFoldedTwins).count != 0)
            return 0;
        auto list = std::make_shared<ZTStringList>();
        if (ListFilesRecursively(list, folder, folder) == 0) return 0;
        return WriteFilesArchiveWithProgress(archivePath, list, folder, std::move(progress));
    } catch (...) {
        return 0;
    }
}

bool ZTCatalogData::ApplyUpdatePackage(int32_t& stopped, const ZTSharedStringList& newFolders, ZTString& modelUuid,
                                       const ZTString& updateFolder, int32_t reservation,
                                       const ZTSharedStringList& leftOut) {
    stopped = 0;
    try {
        const bool collection = IsTypeCatalog();
        if (!collection && !IsSingleModelCatalog()) return true;
        modelUuid.Clear();
        Q4TCatalogFile update;
        if (!update.Load(Q4TCatalogFile::kCommands, JoinedPath(updateFolder, {"update.zip"}), ZTString(), true))
            return false;
        Q4TCatalogElement* commands = update.roots[Q4TCatalogFile::kCommands];
        const Q4TCatalogFiles* updateFiles = FilesOf(commands);
        if (!commands || !updateFiles) return false;
        const ZTString infoPath = JoinedPath(updateFolder, {"info.zip"});
        if (PathExists(infoPath) && !update.Load(Q4TCatalogFile::kInfoList, infoPath, ZTString(), true)) return false;
        Q4TCatalogFiles* files = FilesOf(documents.GetArchive());
        if (!GetCatalogElement() || !files) return false;

        size_t commandCount = 0;
        for (const Q4TCatalogElement* command : commands->children)
            commandCount += HasTag(command, u"add_group") || HasTag(command, u"add_item") ? 1 : 0;
        if (commandCount > kMaxUpdateCommands) return false;
        ZTElementIndex index;
        IndexElements(index, GetCatalogElement());
        // Every file is checked before the first is written; a refusal leaves the package as it was.
        struct SPlanned {
            ZTString source, destination;
            bool present;
        };
        std::vector<SPlanned> plan;
        std::vector<std::pair<ZTString, SCatalogFileEntry>> records;
        std::unordered_set<std::u16string> planned;
        // The places the package's records and the files taken before name, each resolved once, and only
        // when a file is to be taken: 0 for a record, 1 and up for the files taken.
        std::optional<ZTSamePathIndex> named;
        bool checked = false;
        for (Q4TCatalogElement* command : commands->children) {
            const bool addGroup = HasTag(command, u"add_group");
            if ((!addGroup && !HasTag(command, u"add_item")) || command->children.empty()) continue;
            auto* added = dynamic_cast<Q4TCatalogEntry*>(command->children.front());
            if (!added) continue;
            // A uuid that could name a path, or one the catalog already has, is no new element.
            if (!IsPlainUuid(added->uuid) || index.count(std::u16string(added->uuid.GetView()))) continue;
            if (!addGroup || Is3DOrFaceType(added->type)) added->reserveId = reservation;
            const ZTString& placeUuid = addGroup ? static_cast<Q4TCatalogAddGroup*>(command)->uuid
                                                 : static_cast<Q4TCatalogAddItem*>(command)->uuid;
            Q4TCatalogElement* place = ZTCatalogData::Lookup(index, placeUuid);
            // A command without a place here cannot be applied; the others still are, and it is told.
            if (!place) {
                if (leftOut) PushText(leftOut, added->uuid);
                continue;
            }
            if (!checked) {
                checked = true;
                ZTCatalogElementList chain;
                GetModelPath(chain, place);
                if (!chain.empty()) {
                    ZTString model;
                    Q4TCatalogElement* last = chain.back();
                    if (HasTag(last, u"group") || HasTag(last, u"item")) model = *last->OwnUuid();
                    if (IsDataAbsent(model)) {
                        stopped = 1;
                        return true;
                    }
                }
            }
            // The element's files are judged before it is placed: one whose file cannot be taken, or whose
            // reference names no record, is left out whole and told, never placed naming nothing.
            std::unordered_set<std::u16string> referenced;
            CollectReferencedIds(referenced, added);
            std::vector<SPlanned> own;
            std::vector<std::pair<ZTString, SCatalogFileEntry>> ownRecords;
            bool takeable = true;
            for (const std::u16string& id : referenced) {
                const ZTString key(id);
                if (files->entries.count(key) || planned.count(id)) continue;
                const auto found = updateFiles->entries.find(key);
                if (found == updateFiles->entries.end()) {
                    takeable = false;
                    break;
                }
                ZTString source, destination;
                const ETake take = TakeUpdateFile(source, destination, found->second, updateFolder, packageFolder);
                if (take == ETake::kMissing) return false;
                if (take == ETake::kSkip) {
                    takeable = false;
                    break;
                }
                if (!named) {
                    named.emplace();
                    for (const auto& [knownId, known] : files->entries) {
                        ZTString path;
                        if (ResolveInside(path, known, packageFolder)) named->Add(path, 0);
                    }
                }
                bool taken = named->Find(destination) != ZTSamePathIndex::kNone;
                for (const SPlanned& p : own) taken = taken || ResolvesToSamePath(p.destination, destination);
                if (taken) {
                    takeable = false;
                    break;
                }
                own.push_back(SPlanned{source, destination, take == ETake::kPresent});
                ownRecords.emplace_back(key, found->second);
            }
            if (!takeable) {
                if (leftOut) PushText(leftOut, added->uuid);
                continue;
            }
            for (size_t i = 0; i < own.size(); ++i) {
                named->Add(own[i].destination, plan.size() + 1);
                planned.insert(std::u16string(ownRecords[i].first.GetView()));
                plan.push_back(own[i]);
                records.push_back(ownRecords[i]);
            }
            Q4TCatalogElement* copy = added->Clone();
            ClearElementDates(copy);
            place->AddChild(copy);
            IndexElements(index, copy);
            if (!collection) continue;
            // Judged on the element just placed: a lookup by uuid would walk the whole catalog per command.
            if (addGroup) {
                if (Is3DObjectType(added->type)) {
                    PushText(newFolders, added->uuid);
                    modelUuid = added->uuid;
                }
            } else if (IsModelPartEntry(*added, place)) {
                if (IsEmpty(modelUuid)) ModelGroupAbove(modelUuid, place);
            } else {
                PushText(newFolders, added->uuid);
            }
        }

        SMadeFiles made;
        try {
            for (const SPlanned& p : plan) {
                if (p.present) continue;
                ZTString folder;
                GetParentPath(folder, p.destination);
                if (!MakeNotedFolders(folder, packageFolder, made)) throw ZTFileException(1, __FILE__, __LINE__, "no folder", folder);
                CopyFileByEvent(p.destination, p.source);
                made.files.push_back(p.destination);
                if (!IsExistingFile(p.destination)) throw ZTFileException(1, __FILE__, __LINE__, "not copied", p.destination);
            }
        } catch (const std::exception&) {
            made.Undo();
            return false;
        }
        for (auto& [id, entry] : records) files->entries.emplace(id, entry);

        Q4TCatalogInfoList* infoList = documents.GetInfoList();
        const Q4TCatalogInfoList* updateInfo = update.GetInfoList();
        if (infoList && updateInfo && newFolders) {
            for (const auto& folder : *newFolders) {
                if (!folder) continue;
                const Q4TCatalogInfo* info = updateInfo->FindInfo(*folder);
                if (info && !infoList->FindInfo(*folder)) infoList->AddChild(info->Clone());
            }
        }
        return Save();
    } catch (...) {
        return false;
    }
}

bool ZTCatalogData::MergeUnsentEntries(const ZTCatalogData& other) {
    try {
        if (!IsTypeCatalog() && !IsSingleModelCatalog()) return true;
        // Entries copied from a cache's archive would come without their dependents, tags and regions.
        if (other.openedFromCache) return false;
        Q4TCatalogArchive* archive = documents.GetArchive();
        const Q4TCatalog* otherCatalog = other.GetCatalogElement();
        // A copy without a files table holds no records, as one with an empty table.
        const Q4TCatalogFiles* otherFiles = FilesOf(other.documents.GetArchive());
        if (!archive || !GetCatalogElement() || !otherCatalog) return false;

        // Looked up once, not walked per entry; each copy placed joins it, so that its own entries find it.
        ElementsByUuid byUuid = IndexByUuid();
        const auto find = [&](const ZTString& uuid) {
            return IsEmpty(uuid) ? static_cast<Q4TCatalogElement*>(GetCatalogElement()) : Lookup(byUuid, uuid);
        };
        const auto mergeEntries = [&](const ZTCatalogElementList& entries) {
            for (Q4TCatalogElement* e : entries) {
                auto* entry = dynamic_cast<Q4TCatalogEntry*>(e);
                if (!entry || !IsEmpty(entry->ServerId()) || find(entry->uuid) || !e->parent) continue;
                const ZTString* key = e->parent->OwnUuid();
                if (!key) continue;
                // The other catalog's own uuid names this catalog element when the copies match.
                Q4TCatalogElement* place = find(*key);
                if (!place) continue;
                Q4TCatalogElement* copy = e->CloneWithoutGroupsAndItems();
                place->AddChild(copy);
                if (const ZTString* own = copy->OwnUuid()) byUuid.emplace(std::u16string(own->GetView()), copy);
            }
        };
        ZTCatalogElementList groups, items;
        other.CollectGroups(groups, nullptr);
        mergeEntries(groups);
        other.CollectItems(items, nullptr);
        mergeEntries(items);

        if (otherFiles && !otherFiles->entries.empty()) {
            Q4TCatalogFiles* files = FilesOf(archive);
            if (!files) {
                files = new Q4TCatalogFiles;
                archive->AddChild(files);
            }
            AddMissingFileEntries(*files, *otherFiles);
        }
        Q4TCatalogInfoList* infoList = documents.GetInfoList();
        const Q4TCatalogInfoList* otherInfo = other.documents.GetInfoList();
        if (infoList && otherInfo) {
            std::unordered_set<std::u16string> held;
            for (const Q4TCatalogElement* child : infoList->children)
                if (const auto* info = dynamic_cast<const Q4TCatalogInfo*>(child)) held.emplace(info->uuid.GetView());
            for (const Q4TCatalogElement* child : otherInfo->children) {
                const auto* info = dynamic_cast<const Q4TCatalogInfo*>(child);
                if (info && held.emplace(info->uuid.GetView()).second) infoList->AddChild(info->Clone());
            }
        }
        return SavePacked();
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
