// Element lists that the pages and the upload job ask a catalog for, and the two text forms in which
// pages exchange element lists with the hub.
#include <algorithm>
#include <charconv>
#include <string>
#include <unordered_map>

#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTCatalogSerialIndex.h"

namespace Zantor {

namespace {

// Fills string lists from the catalog's groups and items, and turns comma-separated serials into
// uuids or element changes. The list methods collect elements and filter them; one counts as
// unsent only while its server id is empty and its reserveId is 0. Incoming text is split, its
// fields lose their wrapping units, and a serial index built once per call finds the elements.
// ApplySwitchText alone changes the catalog; the other methods write to their output arguments.
bool IsNotSent(const Q4TCatalogEntry& entry) { return IsEmpty(entry.ServerId()) && entry.reserveId == 0; }

bool IsGroupElement(const Q4TCatalogElement* e) { return e->tag.GetView() == std::u16string_view(u"group"); }

void Add(ZTStringList& list, const ZTString& text) { list.push_back(std::make_shared<ZTString>(text)); }

ZTString ReservationText(int32_t id) {
    // The longest int32_t text, "-2147483648", takes 11 characters, so to_chars cannot run out of
    // room. It writes no terminator, which is why the text passes through a std::string before
    // c_str().
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, id).ptr;
    return ZTString(std::string(buffer, end).c_str());
}

// The field without the one wrapping unit on either side; a field too short to hold both is empty.
ZTString Unwrap(const std::shared_ptr<ZTString>& field) {
    // The units cut off are not looked at: "12" in quotes has length 4 and gives the range {1, 2},
    // but any other pair of end units would go the same way.
    if (!field || field->GetLength() < 2) return ZTString();
    return ZTString(*field, SRange{1, field->GetLength() - 2});
}

} // namespace

void ZTCatalogData::ListUnsentUuids(const ZTSharedStringList& out, const ZTString& uuid) const {
    if (!out) return;
    out->clear();
    Q4TCatalogElement* start = GetCatalogElement();
    if (!IsEmpty(uuid)) {
        Q4TCatalogElement* found = FindElement(nullptr, uuid);
        Q4TCatalogEntry* entry = AsCatalogEntry(found);
        if (!entry) return;
        start = found;
        if (IsGroupElement(found)) {
            if (IsNotSent(*entry)) Add(*out, entry->uuid);
        } else if (IsNotSent(*entry)) {
            // An unsent item is listed through its parent: the parent's uuid goes in and the walk
            // restarts there, so the item's siblings are covered too. An item already sent stays
            // the start itself.
            if (!found->parent) return;
            if (const ZTString* parentUuid = GetCatalogElementUuid(found->parent)) Add(*out, *parentUuid);
            start = found->parent;
        }
    }
    if (!start) return;
    ZTCatalogElementList groups, items;
    CollectGroups(groups, start);
    CollectItems(items, start);
    for (const ZTCatalogElementList* list : {&groups, &items})
        for (Q4TCatalogElement* e : *list)
            if (IsNotSent(*AsCatalogEntry(e))) Add(*out, AsCatalogEntry(e)->uuid);
}

// Searches the whole catalog, items before groups. A reservation of 0 matches every collected
// element that holds none.
void ZTCatalogData::ListUuidsByReservation(const ZTSharedStringList& out, int32_t reservation) const {
    if (!out) return;
    out->clear();
    ZTCatalogElementList items, groups;
    CollectItems(items, nullptr);
    CollectGroups(groups, nullptr);
    for (const ZTCatalogElementList* list : {&items, &groups})
        for (Q4TCatalogElement* e : *list)
            if (AsCatalogEntry(e)->reserveId == reservation) Add(*out, AsCatalogEntry(e)->uuid);
}

void ZTCatalogData::ListReservations(const ZTSharedStringList& out, const ZTString& uuid) const {
    if (!out) return;
    out->clear();
    Q4TCatalogElement* start = IsEmpty(uuid) ? nullptr : FindElement(nullptr, uuid);
    if (const Q4TCatalogEntry* entry = AsCatalogEntry(start); entry && entry->reserveId != 0)
        Add(*out, ReservationText(entry->reserveId));
    // A uuid that finds no element ends up here like an empty one and lists the whole catalog,
    // whereas ListUnsentUuids returns an empty list for it.
    if (!start) start = GetCatalogElement();
    if (!start) return;
    ZTCatalogElementList items, groups;
    CollectItems(items, start);
    CollectGroups(groups, start);
    for (const ZTCatalogElementList* list : {&items, &groups}) {
        for (Q4TCatalogElement* e : *list) {
            const int32_t id = AsCatalogEntry(e)->reserveId;
            if (id == 0) continue;
            const ZTString text = ReservationText(id);
            // Keeps each reservation once, including the start element's own, added above: a start
            // with 7 over elements with 7, 0, 9 and 7 gives "7" and "9".
            const bool seen = std::any_of(out->begin(), out->end(), [&](const auto& listed) {
                return listed && ZTString::IsEqual(*listed, text);
            });
            if (!seen) Add(*out, text);
        }
    }
}

void ZTCatalogData::ListGroupNamesAndUuids(const ZTSharedStringList& names, const ZTSharedStringList& uuids) const {
    if (!names || !uuids) return;
    try {
        ZTCatalogElementList list;
        CollectByType(list, nullptr, ZTString("group"));
        for (Q4TCatalogElement* e : list) {
            if (!IsGroupElement(e)) continue;
            // Name and uuid are added in the same pass, so equal indexes in the two lists belong
            // to one group. Neither list is cleared first.
            Add(*names, AsCatalogEntry(e)->name);
            Add(*uuids, AsCatalogEntry(e)->uuid);
        }
    } catch (...) {
    }
}

// Appends to out without clearing it; a null info or an unknown list name leaves out as it was.
void ZTCatalogData::ReadInfoDataList(const ZTSharedStringList& out, const Q4TCatalogInfo* info, const ZTString& name) {
    const Q4TCatalogDataList* list = info ? info->FindDataList(name) : nullptr;
    if (!out || !list) return;
    for (const ZTString& value : list->values) Add(*out, value);
}

void ZTCatalogData::ApplySwitchText(const ZTString& text, const ZTString& uuid) {
    if (IsEmpty(text)) return;
    try {
        // The mark is set before any line is read, so it stays even when no line matches an
        // element.
        if (IsEmpty(uuid)) {
            overrideMark = 1;
        } else if (Q4TCatalogElement* marked = FindElement(nullptr, uuid)) {
            marked->overrideMarked = 1;
        }
        ZTStringList lines;
        ZTString::Split(lines, text, ZTString("%0A"));
        const ZTCatalogSerialIndex bySerial(*this);
        for (const auto& line : lines) {
            if (!line) continue;
            ZTStringList fields;
            ZTString::Split(fields, *line, ZTString(","));
            if (fields.size() < 2) continue;
            Q4TCatalogElement* e = bySerial.Find(Unwrap(fields[0]));
            if (!e) continue;
            // A line "12","1" sets the element with serial 12 to 1; any second field other than 1
            // sets 0. The mark below is set in both cases.
            e->overrideValue = Unwrap(fields[1]).GetView() == std::u16string_view(u"1") ? 1 : 0;
            e->overrideMarked = 1;
        }
    } catch (...) {
    }
}

void ZTCatalogData::SerialListToUuidList(ZTString& out, const ZTString& serials) const {
    MapSerials(out, serials, false);
}

void ZTCatalogData::MapUuidList(ZTString& out, const ZTString& serials) const {
    try {
        MapSerials(out, serials, true);
    } catch (...) {
        out.Clear();
    }
}

// Clears out before reading serials, so the two must not be the same string. With serials "5","9"
// where 9 is unknown, skipUnknown false gives "u5","" and keeps positions aligned with the input;
// true gives just "u5".
void ZTCatalogData::MapSerials(ZTString& out, const ZTString& serials, bool skipUnknown) const {
    out.Clear();
    if (IsEmpty(serials)) return;
    ZTStringList parts;
    ZTString::Split(parts, serials, ZTString(","));
    const ZTCatalogSerialIndex bySerial(*this);
    ZTString mapped;
    for (const auto& part : parts) {
        ZTString uuid;
        if (!skipUnknown || (part && part->GetLength() > 2))
            uuid = bySerial.FindUuid(Unwrap(part));
        if (skipUnknown && IsEmpty(uuid)) continue;
        mapped.Append(ZTString("\""));
        mapped.Append(uuid);
        mapped.Append(ZTString("\","));
    }
    // Each entry was written with a comma after it; this drops the last one.
    if (mapped.GetLength() != 0) mapped.Resize(mapped.GetLength() - 1);
    out = mapped;
}

} // namespace Zantor
