/*
 * Finds, lists, numbers and flags the elements of one catalog's tree in memory, and reads and
 * writes the info values kept as text on them. Searches and collections share one pre-order walk,
 * whose visitor ends it at a match or lets it run to the end. A null start means the catalog
 * element, which is looked up again in the archive on each use, so without one a search finds
 * nothing. The serials that NumberElements assigns are the ones the serial lookups compare. The
 * element pointers handed out point into the tree itself and last only as long as their elements
 * stay in it.
 */
#include "framework/library/catalog/ZTCatalogData.h"

#include <boost/rational.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/app/ZTTemporaryFilePath.h"

namespace Zantor {

namespace {

constexpr std::u16string_view kGroupTag = u"group";
constexpr std::u16string_view kItemTag = u"item";
constexpr std::u16string_view kCatalogTag = u"catalog";

// Pre-order below start (start itself when withStart), children in stored order, null children skipped;
// stops at the first element for which visit answers true and returns it.
template <class Visit>
Q4TCatalogElement* WalkTree(Q4TCatalogElement* start, bool withStart, Visit&& visit) {
    if (!start) return nullptr;
    if (withStart && visit(start)) return start;
    // Each entry pairs an element with the index of its next child. A deep tree therefore grows
    // this vector and not the call stack. For a catalog holding A (with a1) and B the visits go A,
    // a1, B.
    std::vector<std::pair<Q4TCatalogElement*, size_t>> stack{{start, 0}};
    while (!stack.empty()) {
        auto& [element, next] = stack.back();
        if (next >= element->children.size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before the push below, because emplace_back may move the stack's
        // storage and leave element and next dangling.
        Q4TCatalogElement* child = element->children[next++];
        if (!child) continue;
        if (visit(child)) return child;
        if (!child->children.empty()) stack.emplace_back(child, 0);
    }
    return nullptr;
}

bool IsTag(const Q4TCatalogElement* e, std::u16string_view tag) { return e->tag.GetView() == tag; }

// The longest value, "-9223372036854775808", takes 20 characters, so 24 are enough. to_chars
// writes no terminator; the std::string made from the exact range supplies it.
ZTString DecimalText(int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return ZTString(std::string(buffer, end).c_str());
}

// Null info, a missing key and a list without values all come out as null here, which is how the
// readers below come to treat them alike. The pointer leads into the list and is good only until
// its values change.
const ZTString* FirstValue(const Q4TCatalogInfo* info, const ZTString& key) {
    const Q4TCatalogDataList* list = info ? info->FindDataList(key) : nullptr;
    return list && !list->values.empty() ? &list->values.front() : nullptr;
}

// Gives two separate answers: the return value says whether there is any text, parsed whether that
// text is a number. The integer readers leave out alone in the first case and store their fallback
// in the second.
bool InfoQuotient(const Q4TCatalogInfo* info, const ZTString& key, bool& parsed, ZTRational& value) {
    const ZTString* text = FirstValue(info, key);
    if (!text) return false;
    parsed = ParseDecimal(value, *text);
    return true;
}

// The family's readers take a plain decimal of at most this many digits.
constexpr size_t kPlainDigits = 18;

// The shortest plain decimal that reads back as the same number (six fixed digits would turn 3.5e-7 into
// 0), whatever locale a toolkit has set; a number that needs more digits than the family's readers take
// plainly gets the shortest text of any form, which reads back whole here.
ZTString FormatDouble(double value) {
    // Fixed notation can need over 300 characters at either end of the range of a double, which
    // 400 hold; one is kept back for the terminator.
    char buffer[400];
    char* end = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed).ptr;
    // Zeros count as digits too, a leading one included. 3.5e-7 becomes "0.00000035" with 9 digits
    // and stays fixed; 1e20 would take 21 digits and is written as "1e+20" instead.
    const auto digits = size_t(std::count_if(buffer, end, [](char c) { return c >= '0' && c <= '9'; }));
    if (digits > kPlainDigits) end = std::to_chars(buffer, buffer + sizeof buffer - 1, value).ptr;
    *end = 0;
    return ZTString(buffer);
}

// The integer part of a parsed value kept when it lies within [low, high]; nothing otherwise.
std::optional<int64_t> WholeWithin(const ZTRational& value, int64_t low, int64_t high) {
    // Integer division drops the fraction toward zero before the range is checked: "3.9" gives 3,
    // "-3.9" gives -3, and "2147483647.5" still fits an int.
    const int64_t whole = value.numerator() / value.denominator();
    if (whole < low || whole > high) return std::nullopt;
    return whole;
}

} // namespace

const ZTString* GetCatalogElementUuid(const Q4TCatalogElement* element) {
    return element ? element->OwnUuid() : nullptr;
}

// Both the tag and the class have to fit: an element with another tag gives null whatever its
// class.
Q4TCatalogEntry* AsCatalogEntry(Q4TCatalogElement* element) {
    if (!element || !(IsTag(element, kGroupTag) || IsTag(element, kItemTag))) return nullptr;
    return dynamic_cast<Q4TCatalogEntry*>(element);
}

// Defined here and not in the header, which only declares ZTSideRecord: destroying the unique_ptr
// member needs the complete type.
ZTCatalogData::ZTCatalogData() = default;

ZTCatalogData::~ZTCatalogData() {
    if (m_hubRecord) m_hubRecord->Finish();
}

// Looks only at direct children of the archive root. The first one tagged "catalog" decides; if it
// is not a Q4TCatalog the answer is null and no later child is tried.
Q4TCatalog* ZTCatalogData::GetCatalogElement() const {
    Q4TCatalogArchive* archive = documents.GetArchive();
    if (!archive) return nullptr;
    for (Q4TCatalogElement* child : archive->children)
        if (child && IsTag(child, kCatalogTag)) return dynamic_cast<Q4TCatalog*>(child);
    return nullptr;
}

// An empty uuid answers the catalog element even when start is some other element. Elements
// without a uuid never match, but the walk still goes on into their children.
Q4TCatalogElement* ZTCatalogData::FindElement(Q4TCatalogElement* start, const ZTString& uuid) const {
    Q4TCatalog* catalog = GetCatalogElement();
    if (IsEmpty(uuid)) return catalog;
    const std::u16string_view wanted = uuid.GetView();
    return WalkTree(start ? start : catalog, true, [&](Q4TCatalogElement* e) {
        const ZTString* own = e->OwnUuid();
        return own && own->GetView() == wanted;
    });
}

ZTCatalogData::ElementsByUuid ZTCatalogData::IndexByUuid() const {
    ElementsByUuid index;
    // The first walk only counts, so that the table is sized once. Elements without a uuid are
    // counted too, which makes the number an upper bound.
    size_t count = 0;
    WalkTree(GetCatalogElement(), true, [&](Q4TCatalogElement*) {
        ++count;
        return false;
    });
    index.reserve(count);
    // The walk FindElement makes; the first element of a uuid met twice is the one it finds.
    WalkTree(GetCatalogElement(), true, [&](Q4TCatalogElement* e) {
        if (const ZTString* own = e->OwnUuid()) index.emplace(std::u16string(own->GetView()), e);
        return false;
    });
    return index;
}

// An empty uuid has no special meaning here, unlike in FindElement, where it stands for the
// catalog.
Q4TCatalogElement* ZTCatalogData::Lookup(const ElementsByUuid& index, const ZTString& uuid) {
    const auto found = index.find(std::u16string(uuid.GetView()));
    return found == index.end() ? nullptr : found->second;
}

Q4TCatalogElement* ZTCatalogData::FindElementBySerial(Q4TCatalogElement* start, const ZTString& serial) const {
    Q4TCatalog* catalog = GetCatalogElement();
    if (IsEmpty(serial)) return catalog;
    const std::u16string_view wanted = serial.GetView();
    // Requiring a uuid keeps out elements of other kinds that happen to carry the same serial.
    return WalkTree(start ? start : catalog, true, [&](Q4TCatalogElement* e) {
        return GetCatalogElementUuid(e) && e->serial.GetView() == wanted;
    });
}

void ZTCatalogData::GetUuidBySerial(ZTString& out, const ZTString& serial) const {
    if (const ZTString* uuid = GetCatalogElementUuid(FindElementBySerial(nullptr, serial))) out = *uuid;
}

// The index counts groups only, among direct children: with children item, group A, group B, index
// 1 is B. Nested groups are not counted.
Q4TCatalogGroup* ZTCatalogData::GetGroupAt(Q4TCatalogElement* parent, int32_t index) const {
    Q4TCatalogElement* from = parent ? parent : GetCatalogElement();
    if (!from || index < 0) return nullptr;
    for (Q4TCatalogElement* child : from->children) {
        if (!child || !IsTag(child, kGroupTag)) continue;
        if (index-- == 0) return dynamic_cast<Q4TCatalogGroup*>(child);
    }
    return nullptr;
}

// groupIndex counts as in GetGroupAt; itemIndex then counts just the items directly in that group,
// so sub-groups between them do not shift it.
Q4TCatalogItem* ZTCatalogData::GetItemAt(Q4TCatalogElement* parent, int32_t groupIndex, int32_t itemIndex) const {
    Q4TCatalogGroup* group = GetGroupAt(parent, groupIndex);
    if (!group || itemIndex < 0) return nullptr;
    for (Q4TCatalogElement* child : group->children) {
        if (!child || !IsTag(child, kItemTag)) continue;
        if (itemIndex-- == 0) return dynamic_cast<Q4TCatalogItem*>(child);
    }
    return nullptr;
}

void ZTCatalogData::CollectGroups(ZTCatalogElementList& list, Q4TCatalogElement* start) const {
    WalkTree(start ? start : GetCatalogElement(), false, [&](Q4TCatalogElement* e) {
        if (IsTag(e, kGroupTag)) list.push_back(e);
        return false;
    });
}

void ZTCatalogData::CollectItems(ZTCatalogElementList& list, Q4TCatalogElement* start) const {
    WalkTree(start ? start : GetCatalogElement(), false, [&](Q4TCatalogElement* e) {
        if (IsTag(e, kItemTag)) list.push_back(e);
        return false;
    });
}

void ZTCatalogData::CollectGroupsAndItems(ZTCatalogElementList& list, Q4TCatalogElement* start) const {
    WalkTree(start ? start : GetCatalogElement(), false, [&](Q4TCatalogElement* e) {
        if (IsTag(e, kGroupTag) || IsTag(e, kItemTag)) list.push_back(e);
        return false;
    });
}

// The type is compared exactly, case included, and only on groups and items.
void ZTCatalogData::CollectByType(ZTCatalogElementList& list, Q4TCatalogElement* start, const ZTString& type) const {
    const std::u16string_view wanted = type.GetView();
    WalkTree(start ? start : GetCatalogElement(), false, [&](Q4TCatalogElement* e) {
        const Q4TCatalogEntry* entry = AsCatalogEntry(e);
        if (entry && entry->type.GetView() == wanted) list.push_back(e);
        return false;
    });
}

// The serials depend on both collections being made in this order. For group A with item x and
// group B with item y, A and B get 1 and 2, x and y get 3 and 4. The catalog element keeps its
// serial. A throw during the numbering leaves the elements already reached with their new ones.
bool ZTCatalogData::NumberElements() {
    try {
        int64_t counter = 1;
        ZTCatalogElementList list;
        CollectGroups(list, nullptr);
        CollectItems(list, nullptr);
        for (Q4TCatalogElement* e : list) e->serial = DecimalText(counter++);
        return true;
    } catch (...) {
        return false;
    }
}

// The catalog element's own uuid is not compared, since the collections leave out their start. If
// the lists cannot be built the answer is true: a uuid that could not be checked counts as
// present.
bool ZTCatalogData::ContainsUuid(const ZTString& uuid) const {
    try {
        ZTCatalogElementList list;
        CollectGroups(list, nullptr);
        CollectItems(list, nullptr);
        for (const Q4TCatalogElement* e : list)
            if (ZTString::IsEqual(*GetCatalogElementUuid(e), uuid)) return true;
        return false;
    } catch (...) {
        return true;
    }
}

bool ZTCatalogData::IsWritable() const {
    const Q4TCatalog* catalog = GetCatalogElement();
    return catalog && !catalog->readonly;
}

bool ZTCatalogData::IsShareEdit() const {
    const Q4TCatalog* catalog = GetCatalogElement();
    return catalog && catalog->shareEdit;
}

// Tests the type value of the catalog element, not its tag: a catalog whose type is "material" or
// "document" answers false.
bool ZTCatalogData::IsTypeCatalog() const {
    const Q4TCatalog* catalog = GetCatalogElement();
    return catalog && catalog->type.GetView() == std::u16string_view(u"catalog");
}

bool ZTCatalogData::HasContentId() const {
    const Q4TCatalog* catalog = GetCatalogElement();
    return catalog && !IsEmpty(catalog->contentId);
}

void ZTCatalogData::ClearModifyFlags() {
    WalkTree(GetCatalogElement(), true, [](Q4TCatalogElement* e) {
        e->modifyName = e->modifyDescription = e->modifyThumbnail = e->modifyInfo = 0;
        return false;
    });
}

// Flags are only ever raised: a false argument leaves an earlier mark standing, and
// ClearModifyFlags is what resets them. An empty uuid means the catalog element; an unknown one
// changes nothing and answers false.
bool ZTCatalogData::SetModifyFlags(bool name, bool description, bool thumbnail, bool info, const ZTString& uuid) {
    Q4TCatalogElement* target = GetCatalogElement();
    if (target && !IsEmpty(uuid)) target = FindElement(target, uuid);
    if (!target) return false;
    if (name) target->modifyName = 1;
    if (description) target->modifyDescription = 1;
    if (thumbnail) target->modifyThumbnail = 1;
    if (info) target->modifyInfo = 1;
    return true;
}

void ZTCatalogData::GetInfoText(ZTString& out, const Q4TCatalogInfo* info, const ZTString& key) {
    if (const ZTString* text = FirstValue(info, key)) out = *text;
}

void ZTCatalogData::GetInfoInt(int32_t& out, const Q4TCatalogInfo* info, const ZTString& key) {
    bool parsed = false;
    ZTRational value;
    if (!InfoQuotient(info, key, parsed, value)) return;
    // A value outside the 32 bits is no int value, rather than its low bits.
    const auto whole = parsed ? WholeWithin(value, INT32_MIN, INT32_MAX) : std::nullopt;
    // "2147483648" is one past the range and gives 0, the same as text that is no number.
    out = whole ? int32_t(*whole) : 0;
}

void ZTCatalogData::GetInfoUInt(uint32_t& out, const Q4TCatalogInfo* info, const ZTString& key) {
    bool parsed = false;
    ZTRational value;
    if (!InfoQuotient(info, key, parsed, value)) return;
    // The low 32 bits of a value that either form can hold ("-1" and "4294967295" alike).
    const auto whole = parsed ? WholeWithin(value, INT32_MIN, UINT32_MAX) : std::nullopt;
    // "-1", "4294967295" and unreadable text all end as 0xFFFFFFFF, while "-2147483648" becomes
    // 2147483648.
    out = whole ? uint32_t(uint64_t(*whole)) : 0xFFFFFFFFu;
}

void ZTCatalogData::GetInfoDouble(double& out, const Q4TCatalogInfo* info, const ZTString& key) {
    const ZTString* text = FirstValue(info, key);
    if (!text) return;
    double value = 0.0;
    out = ParseDecimalDouble(value, *text) ? value : 0.0;
}

// Only the first value is replaced: a list of a, b set to c becomes c, b. A throw is swallowed, so
// the caller gets no sign that the value was not stored.
void ZTCatalogData::SetInfoString(Q4TCatalogInfo* info, const ZTString& key, const ZTString& value) {
    if (!info) return;
    try {
        if (Q4TCatalogDataList* list = info->FindDataList(key)) {
            if (list->values.empty()) list->values.push_back(value);
            else list->values.front() = value;
            return;
        }
        // The new list is filled while the unique_ptr still owns it, so a throw before the
        // hand-over to info frees it.
        auto list = std::make_unique<Q4TCatalogDataList>();
        list->key = key;
        list->values.push_back(value);
        info->AddChild(list.release());
    } catch (...) {
    }
}

// Replaces the whole list, unlike SetInfoString. Null values leave an empty list under the key,
// which the readers treat as absent; null entries are skipped. A throw while copying keeps the
// values copied so far.
void ZTCatalogData::SetInfoStrings(Q4TCatalogInfo* info, const ZTString& key, const ZTSharedStringList& values) {
    if (!info) return;
    try {
        Q4TCatalogDataList* list = info->FindDataList(key);
        if (list) {
            list->values.clear();
        } else {
            auto made = std::make_unique<Q4TCatalogDataList>();
            made->key = key;
            list = made.get();
            info->AddChild(made.release());
        }
        if (!values) return;
        for (const auto& text : *values)
            if (text) list->values.push_back(*text);
    } catch (...) {
    }
}

void ZTCatalogData::SetInfoInt(Q4TCatalogInfo* info, const ZTString& key, int32_t value) {
    SetInfoString(info, key, DecimalText(value));
}

// The value widens to 64 bits on the way, so 4294967295 is stored as that text and not as "-1".
void ZTCatalogData::SetInfoUInt(Q4TCatalogInfo* info, const ZTString& key, uint32_t value) {
    SetInfoString(info, key, DecimalText(value));
}

void ZTCatalogData::SetInfoDouble(Q4TCatalogInfo* info, const ZTString& key, double value) {
    SetInfoString(info, key, FormatDouble(value));
}

// An empty uuid leads FindElement to the catalog element, which the tag test then turns into null.
// A search that throws looks the same to the caller as one that finds nothing.
Q4TCatalogEntry* ZTCatalogData::FindGroup(const ZTString& uuid) const {
    try {
        Q4TCatalogElement* e = FindElement(GetCatalogElement(), uuid);
        return e && IsTag(e, kGroupTag) ? AsCatalogEntry(e) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// The uuid of a group gives null here, just as the uuid of an item does in FindGroup.
Q4TCatalogEntry* ZTCatalogData::FindItem(const ZTString& uuid) const {
    try {
        Q4TCatalogElement* e = FindElement(GetCatalogElement(), uuid);
        return e && IsTag(e, kItemTag) ? AsCatalogEntry(e) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

} // namespace Zantor
