// A collection catalog regrouped from the arrangement text of the information page: a new catalog
// object for the same folder, and the members the arrangement no longer holds.
#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "framework/library/catalog/CatalogTypes.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTCatalogSerialIndex.h"

namespace Zantor {

namespace {

// Member field index of count fields without its wrapping: the bracket and the quote at the ends of
// the list, a quote elsewhere.
ZTString UnwrapMember(const ZTString& field, size_t index, size_t count) {
    const int32_t head = index == 2 ? 2 : 1;
    const int32_t tail = index + 1 == count ? 2 : 1;
    const int32_t length = field.GetLength() - head - tail;
    return length > 0 ? ZTString(field, SRange{head, length}) : ZTString();
}

struct RearrangeFailure {};

// The elements the new catalog holds so far, by uuid: one placed a second time, or a group placed inside
// itself, would give the saved catalog two elements of one uuid.
class SPlacedElements {
public:
    // The line's own group, cloned without its groups and items.
    void PlaceAlone(const Q4TCatalogElement& group) { Take(group); }
    // A member with everything below it.
    void PlaceWhole(const Q4TCatalogElement& element) {
        Take(element);
        for (const Q4TCatalogElement* child : element.children)
            if (child && (HasTag(child, u"group") || HasTag(child, u"item"))) PlaceWhole(*child);
    }

private:
    void Take(const Q4TCatalogElement& element) {
        const ZTString* uuid = element.OwnUuid();
        if (uuid && !IsEmpty(*uuid) && !m_uuids.insert(std::u16string(uuid->GetView())).second) throw RearrangeFailure();
    }
    std::set<std::u16string> m_uuids;
};

// Every uuid in the element's tree, its own included: one walk for the members' checks, where a search
// for each walked the new catalog once per member.
void CollectUuids(const Q4TCatalogElement& element, std::set<std::u16string>& out) {
    if (const ZTString* uuid = element.OwnUuid()) out.emplace(uuid->GetView());
    for (const Q4TCatalogElement* child : element.children)
        if (child) CollectUuids(*child, out);
}

} // namespace

std::shared_ptr<ZTCatalogData> ZTCatalogData::Rearrange(std::shared_ptr<ZTCatalogData>& result,
                                                        const ZTSharedStringList& dropped,
                                                        const ZTString& arrangement, int32_t serialIds) {
    result.reset();
    try {
        Q4TCatalogArchive* archive = documents.GetArchive();
        Q4TCatalog* catalog = GetCatalogElement();
        const Q4TCatalogElement* files = archive ? archive->FindChildByTag(ZTString("files")) : nullptr;
        const Q4TCatalogInfoList* infoList = documents.GetInfoList();
        const Q4TCatalogInfo* catalogInfo = catalog && infoList ? infoList->FindInfo(catalog->uuid) : nullptr;
        if (!catalog || !files || !catalogInfo) return result;

        auto made = std::make_shared<ZTCatalogData>();
        made->packageFolder = packageFolder;
        made->bound = 1;
        made->documents.EnsureArchive();
        Q4TCatalogArchive* newArchive = made->documents.GetArchive();
        if (!newArchive) return result;
        newArchive->version = archive->version;
        Q4TCatalogElement* newCatalog = catalog->CloneWithoutGroupsAndItems();
        newArchive->AddChild(newCatalog);
        newArchive->AddChild(files->Clone());
        made->documents.EnsureInfoList();
        Q4TCatalogInfoList* newInfo = made->documents.GetInfoList();
        if (!newInfo) return result;
        newInfo->version = infoList->version;
        newInfo->AddChild(catalogInfo->Clone());

        const ZTCatalogSerialIndex bySerial(*this);
        // A serial that no element has stays as it is.
        const auto toUuid = [&](const ZTString& id) {
            const ZTString* uuid = serialIds ? GetCatalogElementUuid(bySerial.Find(id)) : nullptr;
            return uuid ? *uuid : id;
        };
        SPlacedElements placed;
        ZTStringList lines;
        ZTString::Split(lines, arrangement, ZTString("\n"));
        for (const auto& line : lines) {
            if (!line || IsEmpty(*line)) continue;
            ZTStringList fields;
            ZTString::Split(fields, *line, ZTString(","));
            if (fields.size() < 2) continue;
            const ZTString name = fields[0] ? *fields[0] : ZTString();
            const ZTString groupId = toUuid(fields[1] ? *fields[1] : ZTString());
            Q4TCatalogElement* group = nullptr;
            if (!IsEmpty(groupId)) {
                const Q4TCatalogElement* existing = FindElement(nullptr, groupId);
                if (!existing) throw RearrangeFailure();
                placed.PlaceAlone(*existing);
                group = existing->CloneWithoutGroupsAndItems();
                newCatalog->AddChild(group);
                if (auto* entry = dynamic_cast<Q4TCatalogEntry*>(group)) {
                    if (entry->name.GetView() != name.GetView()) entry->modifyName = 1;
                    entry->name = name;
                }
            } else {
                group = made->AddGroup(newCatalog, name, ZTString("group"), false);
                if (!group) throw RearrangeFailure();
            }
            for (size_t i = 2; i < fields.size(); ++i) {
                const ZTString member = toUuid(UnwrapMember(fields[i] ? *fields[i] : ZTString(), i, fields.size()));
                const Q4TCatalogElement* found = FindElement(nullptr, member);
                if (!found) throw RearrangeFailure();
                if (HasTag(found, u"group")) {
                    placed.PlaceWhole(*found);
                    group->AddChild(found->Clone());
                } else if (HasTag(found, u"item")) {
                    if (!found->parent) throw RearrangeFailure();
                    placed.PlaceWhole(*found->parent);
                    group->AddChild(found->parent->Clone());
                } else {
                    continue;
                }
                if (const Q4TCatalogInfo* info = infoList->FindInfo(member)) newInfo->AddChild(info->Clone());
            }
        }

        auto kept = std::make_shared<ZTStringList>();
        if (made->CollectFileRefIdsInTree(kept, newCatalog, 5) == 0) return result;
        auto* newFiles = dynamic_cast<Q4TCatalogFiles*>(newArchive->FindChildByTag(ZTString("files")));
        if (!newFiles) return result;
        for (auto it = newFiles->entries.begin(); it != newFiles->entries.end();) {
            const bool referenced = std::any_of(kept->begin(), kept->end(), [&](const auto& id) {
                return id && id->GetView() == it->first.GetView();
            });
            it = referenced ? std::next(it) : newFiles->entries.erase(it);
        }

        std::set<std::u16string> inNew, reported;
        CollectUuids(*newCatalog, inNew);
        ZTCatalogElementList groups;
        CollectGroups(groups, nullptr);
        for (Q4TCatalogElement* g : groups) {
            const auto* entry = dynamic_cast<const Q4TCatalogEntry*>(g);
            if (!entry) continue;
            ZTString candidate;
            if (IsCountedModelType(entry->type)) {
                candidate = entry->uuid;
            } else if (entry->type.GetView() == std::u16string_view(u"material")) {
                ZTCatalogElementList items;
                CollectItems(items, g);
                if (items.empty()) return result;
                candidate = *items.front()->OwnUuid();
            } else {
                continue;
            }
            // A member's material group inside another names the member's item as the outer one does.
            const std::u16string key(candidate.GetView());
            if (!IsEmpty(candidate) && !inNew.count(key) && reported.insert(key).second && dropped)
                dropped->push_back(std::make_shared<ZTString>(candidate));
        }
        result = made;
    } catch (...) {
        result.reset();
    }
    return result;
}

} // namespace Zantor
