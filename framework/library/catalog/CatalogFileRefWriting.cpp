// Giving elements references to package files: new records in the files table, references added to an
// element's list of one kind or put in place of the old ones, and records taken out of the table.
#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/MaterialTypes.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

Q4TCatalogFiles* FilesTableOf(Q4TCatalogArchive* archive) {
    return archive ? dynamic_cast<Q4TCatalogFiles*>(archive->FindChildByTag(ZTString("files"))) : nullptr;
}

// The id of the record whose first path is path, case folded; null for none.
const ZTString* FindRecordByPath(const Q4TCatalogFiles* files, const ZTString& path) {
    if (!files) return nullptr;
    for (const auto& [id, entry] : files->entries)
        if (!entry.paths.empty() && ZTString::IsEqual(entry.paths.front(), path, kStringFoldCase)) return &id;
    return nullptr;
}

int32_t ClampKind(int32_t kind) { return kind >= 0 && kind <= 3 ? kind : 4; }

Q4TCatalogFileID* NewRefList(int32_t kind) {
    switch (kind) {
    case 0: return new Q4TCatalogData;
    case 1: return new Q4TCatalogThumbnail;
    case 2: return new Q4TCatalogDescription;
    case 3: return new Q4TCatalogMetaData;
    default: return new Q4TCatalogZelData;
    }
}

} // namespace

int32_t ZTCatalogData::AddFileRefs(Q4TCatalogElement* element, int32_t kind, const ZTSharedStringList& paths,
                                   int32_t document) {
    try {
        if (!element) element = GetCatalogElement();
        if (!element || !paths) return 0;
        std::vector<ZTUuid> ids(paths->size());
        kind = ClampKind(kind);
        auto* list = dynamic_cast<Q4TCatalogFileID*>(element->FindChildByTag(ZTString(kFileRefTags[kind])));
        if (!list) {
            list = NewRefList(kind);
            element->AddChild(list);
        }
        const Q4TCatalogFiles* files = FilesTableOf(documents.GetArchive());
        for (size_t i = 0; i < paths->size(); ++i) {
            const ZTString path = (*paths)[i] ? *(*paths)[i] : ZTString();
            if (const ZTString* known = FindRecordByPath(files, path)) {
                list->fileRefs.push_back(*known);
                continue;
            }
            ZTString id;
            ids[i].ToString(id);
            list->fileRefs.push_back(id);
        }
        return AddFileEntries(paths, ids, kind == 0 ? 1 : 0, document);
    } catch (...) {
        return 0;
    }
}

int32_t ZTCatalogData::AddFileEntries(const ZTSharedStringList& paths, const std::vector<ZTUuid>& ids,
                                      int32_t encrypt, int32_t document) {
    try {
        Q4TCatalogArchive* archive = documents.GetArchive();
        if (!archive || !paths) return 0;
        Q4TCatalogFiles* files = FilesTableOf(archive);
        if (!files) {
            files = new Q4TCatalogFiles;
            archive->AddChild(files);
        }
        for (size_t i = 0; i < paths->size(); ++i) {
            const ZTString path = (*paths)[i] ? *(*paths)[i] : ZTString();
            KeepWithSave(path);
            if (FindRecordByPath(files, path)) continue;
            if (i >= ids.size()) return 0;
            ZTString id;
            ids[i].ToString(id);
            SCatalogFileEntry& entry = files->entries[id];
            entry.mime = GetFileMimeType(path);
            entry.encrypt = ZTString(encrypt ? "true" : "false");
            entry.document = ZTString(document ? "true" : "false");
            entry.paths.assign(1, path);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t ZTCatalogData::ReplaceFileRefs(Q4TCatalogElement* element, int32_t kind, const ZTSharedStringList& paths,
                                       int32_t deleteOld, int32_t document) {
    try {
        if (!paths || paths->empty()) return 1;
        if (!element) element = GetCatalogElement();
        if (!element) return 0;
        kind = ClampKind(kind);
        if (!element->FindChildByTag(ZTString(kFileRefTags[kind]))) return 0;
        if (!DropFileRefList(element, kind, deleteOld)) return 0;
        return AddFileRefs(element, kind, paths, document);
    } catch (...) {
        return 0;
    }
}

int32_t ZTCatalogData::ClearFileRefs(Q4TCatalogElement* element, int32_t kind, int32_t deleteOld) {
    try {
        if (!element) element = GetCatalogElement();
        if (!element) return 0;
        return DropFileRefList(element, ClampKind(kind), deleteOld) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

bool ZTCatalogData::DropFileRefList(Q4TCatalogElement* element, int32_t kind, int32_t deleteOld) {
    auto* list = dynamic_cast<Q4TCatalogFileID*>(element->FindChildByTag(ZTString(kFileRefTags[kind])));
    if (!list) return true;
    const Q4TStringVector oldIds = list->fileRefs;
    element->DeleteChild(list);
    // A catalog without files table (a new one) has no records to drop.
    if (!FilesTableOf(documents.GetArchive())) return true;
    // Records are shared by path: one that another reference still names stays, with its file.
    auto stillNamed = std::make_shared<ZTStringList>();
    if (CollectFileRefIdsInTree(stillNamed, nullptr, 5) == 0) return false;
    std::set<ZTString, Q4TStringLess> kept;
    for (const auto& id : *stillNamed)
        if (id) kept.insert(*id);
    auto dropped = std::make_shared<ZTStringList>();
    for (const ZTString& id : oldIds)
        if (!kept.count(id)) dropped->push_back(std::make_shared<ZTString>(id));
    return RemoveFileEntries(dropped, deleteOld);
}

int32_t ZTCatalogData::SetFileRefs(Q4TCatalogElement* element, int32_t kind, const ZTSharedStringList& paths,
                                   int32_t document) {
    try {
        if (!element) element = GetCatalogElement();
        if (!element) return 0;
        if (element->FindChildByTag(ZTString(kFileRefTags[ClampKind(kind)])))
            return ReplaceFileRefs(element, kind, paths, 0, document);
        return AddFileRefs(element, kind, paths, document);
    } catch (...) {
        return 0;
    }
}

bool ZTCatalogData::RemoveFileEntries(const ZTSharedStringList& ids, int32_t deleteFiles) {
    try {
        Q4TCatalogFiles* files = FilesTableOf(documents.GetArchive());
        if (!files) return false;
        if (!ids) return true;
        // Judged whole before the first record goes.
        std::vector<ZTString> paths;
        for (const auto& id : *ids) {
            const auto found = id ? files->entries.find(*id) : files->entries.end();
            if (!deleteFiles || found == files->entries.end()) continue;
            if (found->second.paths.empty()) return false;
            paths.push_back(found->second.paths.front());
        }
        for (const auto& id : *ids)
            if (id) files->RemoveFile(*id);
        // The files go with the save: a refused one leaves every file its catalog names.
        // Records are shared by place: a file another record names when the save lands stays.
        for (const ZTString& path : paths) DeleteWithSave(path, true);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
