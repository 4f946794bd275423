// New catalogs, groups and items in memory, carrying the identity of the application that made them.
#include <memory>

#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/CatalogLibrarySettings.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"

namespace Zantor {

namespace {

// Builds catalog trees in memory: a new catalog under the archive, then groups and items under a
// parent, each stamped with the tool's identity and, where wanted, matched by an info element with
// the same uuid. New elements are held by a unique_ptr until they are released to their parent. It
// also clears dates throughout a subtree and moves a model's group under another group.
void StampTool(Q4TCatalogTool& tool) {
    tool.name = GetCatalogToolName();
    tool.company = GetCatalogToolCompany();
    tool.version = GetCatalogToolVersion();
}

ZTString NewUuidText() {
    ZTString text;
    ZTUuid().ToString(text);
    return text;
}

// An info element for uuid in the info list, when there is one; failures leave the list as it was.
void AddInfoFor(Q4TCatalogFile& documents, const ZTString& uuid) {
    Q4TCatalogInfoList* list = documents.GetInfoList();
    if (!list) return;
    try {
        auto info = std::make_unique<Q4TCatalogInfo>();
        info->uuid = uuid;
        list->AddChild(info.release());
    } catch (...) {
    }
}

// A new group or item with a fresh uuid and the tool identity, appended to parent; null on a failure.
template <class T>
T* AppendEntry(Q4TCatalogFile& documents, Q4TCatalogElement* parent, const ZTString& name, const ZTString& type,
               bool withInfo) {
    try {
        auto made = std::make_unique<T>();
        made->name = name;
        made->type = type;
        made->uuid = NewUuidText();
        StampTool(made->tool);
        // The raw pointer has to be taken before release(), which leaves made null; it is what the
        // caller gets back.
        T* entry = made.get();
        parent->AddChild(made.release());
        // Runs once the entry is in the tree. AddInfoFor swallows its own failures, so a missing
        // info element does not turn the result into null.
        if (withInfo) AddInfoFor(documents, entry->uuid);
        return entry;
    } catch (...) {
        return nullptr;
    }
}

} // namespace

bool ZTCatalogData::CreateCatalog(const ZTString& folder, const ZTUuid& uuid, int32_t typeCode, const ZTString& name,
                                  const ZTString& version) {
    ZTString text;
    uuid.ToString(text);
    return CreateCatalog(folder, text, typeCode, name, version);
}

bool ZTCatalogData::CreateCatalog(const ZTString& folder, const ZTString& uuid, int32_t typeCode, const ZTString& name,
                                  const ZTString& version) {
    try {
        // Stays 0 until the last step, so each failing return below leaves the object unbound,
        // even though packageFolder and parts of the documents may have changed by then.
        bound = 0;
        packageFolder = folder;
        documents.EnsureArchive();
        Q4TCatalogArchive* archive = documents.GetArchive();
        if (!archive) return false;
        archive->version = version;
        auto catalog = std::make_unique<Q4TCatalog>();
        StampTool(catalog->tool);
        catalog->readonly = 0;
        catalog->uploadable = 1;
        static const char* const kTypes[] = {"material", "catalog", "document"};
        // Code 0 gives "material", 1 "catalog" and 2 "document"; any other code leaves the type as
        // constructed and is not an error.
        if (typeCode >= 0 && typeCode <= 2) catalog->type = ZTString(kTypes[typeCode]);
        catalog->name = name;
        catalog->uuid = uuid;
        archive->AddChild(catalog.release());
        documents.EnsureInfoList();
        Q4TCatalogInfoList* infoList = documents.GetInfoList();
        if (!infoList) return false;
        infoList->version = ZTString("2.0.0");
        // Only a catalog of type "catalog" gets its own info element, tied to it by the shared
        // uuid.
        if (typeCode == 1) {
            auto info = std::make_unique<Q4TCatalogInfo>();
            info->uuid = uuid;
            infoList->AddChild(info.release());
        }
        bound = 1;
        return true;
    } catch (...) {
        return false;
    }
}

Q4TCatalogGroup* ZTCatalogData::AddGroup(Q4TCatalogElement* parent, const ZTString& name, const ZTString& type,
                                         bool withInfo) {
    try {
        // A null parent means the catalog element itself; without one either, the result is null.
        if (!parent) parent = GetCatalogElement();
        return parent ? AppendEntry<Q4TCatalogGroup>(documents, parent, name, type, withInfo) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

Q4TCatalogItem* ZTCatalogData::AddItem(Q4TCatalogElement* group, const ZTString& name, const ZTString& type,
                                       bool withInfo) {
    // Unlike AddGroup there is no fallback to the catalog: an item is added only to an element
    // tagged as a group.
    if (!HasTag(group, u"group")) return nullptr;
    return AppendEntry<Q4TCatalogItem>(documents, group, name, type, withInfo);
}

void ClearElementDates(Q4TCatalogElement* element) {
    if (!element) return;
    // Other elements keep their fields, but the walk below still goes through them, so groups and
    // items nested under them are reached too.
    if (HasTag(element, u"group") || HasTag(element, u"item")) {
        if (auto* entry = dynamic_cast<Q4TCatalogEntry*>(element)) {
            entry->createdDate.Clear();
            entry->modifiedDate.Clear();
        }
    }
    for (Q4TCatalogElement* child : element->children) ClearElementDates(child);
}

bool ZTCatalogData::MoveModelUnder(const ZTString& destinationUuid, const ZTString& sourceUuid) {
    try {
        Q4TCatalogElement* destination = FindElement(nullptr, destinationUuid);
        Q4TCatalogElement* source = FindElement(nullptr, sourceUuid);
        if (!HasTag(destination, u"group") || !source) return false;
        Q4TCatalogElement* moved = nullptr;
        if (HasTag(source, u"group")) {
            if (!IsModelKindGroup(sourceUuid)) return false;
            moved = source;
        } else if (HasTag(source, u"item")) {
            if (IsModelPartItem(sourceUuid)) return false;
            // An item stands for its whole group: naming one item moves its parent together with
            // all the siblings.
            moved = source->parent;
        }
        if (!moved || !moved->parent) return false;
        // Walks from the destination to the root to keep the tree free of cycles. Moving G1 into
        // G2, where G2 lies in G1, visits G2, then G1, and is refused; so is moving a group into
        // itself.
        for (const Q4TCatalogElement* up = destination; up; up = up->parent)
            if (up == moved) return false;
        Q4TCatalogElement* owner = moved->parent;
        // All checks come before this point, so a refused move leaves the tree unchanged.
        // Detaching first keeps the element from being listed under two parents.
        owner->DetachChild(moved);
        destination->AddChild(moved);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Zantor
