/*
 * Holds the conditions of a material search and prepares them for whoever builds the query.
 * Setters and Add methods fill optional texts and lists, creating a list on first use;
 * RemoveDuplicates then thins lists out, and the getters hand over the stored pointers. Null means
 * that a condition is absent, so the code distinguishes a null list from an empty one. Assign
 * copies texts but shares tag items, which ties copies of a search together through those items.
 */
#include "framework/library/material/ZTMaterialSetAttribute.h"

#include <algorithm>
#include <cstdio>

#include "framework/library/catalog/ZTSearchText.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

// The header's extern declaration gives this const array external linkage. Its order is also the
// order in which GetExcludedContentTypes lists its result.
const int32_t kKnownMaterialContentTypes[11] = {170, 100, 110, 120, 130, 140, 150, 160, 200, 210, 220};

namespace {

// Treats null and empty alike, which is how copying an attribute turns an empty list into null.
template <class T>
bool Holds(const std::shared_ptr<T>& list) {
    return list && !list->empty();
}

std::shared_ptr<ZTString> CopyText(const std::shared_ptr<ZTString>& text) {
    return text ? std::make_shared<ZTString>(*text) : nullptr;
}

// Texts and codes are copied into a new list, tag items shared; a list holding nothing becomes null.
std::shared_ptr<ZTSearchTextList> CopyList(const std::shared_ptr<ZTSearchTextList>& list) {
    // Null entries are copied as null, so the copy has the same length and positions as the
    // source.
    if (!Holds(list)) return nullptr;
    auto copy = std::make_shared<ZTSearchTextList>();
    for (const auto& text : *list) copy->push_back(CopyText(text));
    return copy;
}

// The vector is new but its elements are copied as they are: adding to one list leaves the other
// alone, while changing a shared tag item shows in both.
template <class T>
std::shared_ptr<T> ShareList(const std::shared_ptr<T>& list) {
    return Holds(list) ? std::make_shared<T>(*list) : nullptr;
}

// Each entry is compared with those already kept, so order is preserved: {100, 170, 100} becomes
// {100, 170}. The cost grows with the square of the length. The result is a new vector, so a list
// that a caller passed in or obtained from a getter is not altered.
template <class T, class Same>
void KeepFirst(std::shared_ptr<std::vector<T>>& list, Same same) {
    if (!list) return;
    auto kept = std::make_shared<std::vector<T>>();
    for (const T& entry : *list)
        if (std::none_of(kept->begin(), kept->end(), [&](const T& k) { return same(k, entry); })) kept->push_back(entry);
    list = kept;
}

// Two nulls count as equal and a null never equals a text; this also keeps null from being
// dereferenced below.
bool SameText(const std::shared_ptr<ZTString>& a, const std::shared_ptr<ZTString>& b) {
    if (!a || !b) return a == b;
    return ZTString::IsEqual(*a, *b);
}

// Stores a private copy of the item, but appends to the existing vector in place, so holders of
// that same list see the addition.
template <class Item>
void AppendCopy(std::shared_ptr<std::vector<std::shared_ptr<Item>>>& list, const Item& item) {
    if (!list) list = std::make_shared<std::vector<std::shared_ptr<Item>>>();
    list->push_back(std::make_shared<Item>(item));
}

} // namespace

ZTMaterialSetAttribute::ZTMaterialSetAttribute() = default;

ZTMaterialSetAttribute::ZTMaterialSetAttribute(const ZTMaterialSetAttribute& other) { Assign(other); }

ZTMaterialSetAttribute::~ZTMaterialSetAttribute() = default;

// Returns the source, not this object. Each member has to be listed by hand here, and the copy
// constructor relies on it too, so a new member that is missing here would keep its default in
// copies.
const ZTMaterialSetAttribute& ZTMaterialSetAttribute::Assign(const ZTMaterialSetAttribute& other) {
    if (&other == this) return other;
    m_title = other.m_title;
    m_materialName = other.m_materialName;
    m_pathFilter = CopyText(other.m_pathFilter);
    m_rootPathFilter = CopyText(other.m_rootPathFilter);
    m_materialFolderPathFilter = CopyText(other.m_materialFolderPathFilter);
    m_catalogUuid = CopyText(other.m_catalogUuid);
    m_catalogContentId = CopyText(other.m_catalogContentId);
    m_materialUuid = CopyText(other.m_materialUuid);
    m_materialContentId = CopyText(other.m_materialContentId);
    m_materialUuids = CopyList(other.m_materialUuids);
    m_contentTypes = ShareList(other.m_contentTypes);
    m_freeWords = CopyList(other.m_freeWords);
    m_kinds = CopyList(other.m_kinds);
    m_excludedKinds = CopyList(other.m_excludedKinds);
    m_excludedAliasKinds = CopyList(other.m_excludedAliasKinds);
    m_tags = ShareList(other.m_tags);
    m_extraSystemTagsAll = ShareList(other.m_extraSystemTagsAll);
    m_extraSystemTagsAny = ShareList(other.m_extraSystemTagsAny);
    m_systemTagsAll = ShareList(other.m_systemTagsAll);
    m_systemTagsAny = ShareList(other.m_systemTagsAny);
    m_folderTags = ShareList(other.m_folderTags);
    m_folderTagTrees = ShareList(other.m_folderTagTrees);
    m_sortKey = other.m_sortKey;
    m_sortDirection = other.m_sortDirection;
    m_materialAlias = other.m_materialAlias;
    m_uploaded = other.m_uploaded;
    m_inCatalog = other.m_inCatalog;
    m_cloudSyncError = other.m_cloudSyncError;
    m_stateFilter = other.m_stateFilter;
    return other;
}

void ZTMaterialSetAttribute::RemoveDuplicates() {
    KeepFirst(m_contentTypes, [](int32_t a, int32_t b) { return a == b; });
    KeepFirst(m_freeWords, SameText);
    KeepFirst(m_kinds, SameText);
    KeepFirst(m_excludedKinds, SameText);
    KeepFirst(m_excludedAliasKinds, SameText);
    // The tag comparisons dereference both items, so these lists must not contain null.
    KeepFirst(m_tags, [](const auto& a, const auto& b) { return IsSameTagName(*a, *b); });
    auto systemSame = [](const auto& a, const auto& b) { return IsSameTagNameNoCase(*a, *b); };
    KeepFirst(m_extraSystemTagsAll, systemSame);
    KeepFirst(m_extraSystemTagsAny, systemSame);
    KeepFirst(m_systemTagsAll, systemSame);
    KeepFirst(m_systemTagsAny, systemSame);
    // Folder tags match on either name or path. As entries are compared only with kept ones, a tag
    // that resembles just a dropped entry stays: if B shares A's name and C shares only B's path,
    // A and C remain.
    auto folderSame = [](const auto& a, const auto& b) {
        return IsSameTagNameNoCase(*a, *b) || IsSameFolderTagPathNoCase(*a, *b);
    };
    KeepFirst(m_folderTags, folderSame);
    KeepFirst(m_folderTagTrees, folderSame);
}

// An existing string is overwritten in place, so a pointer obtained earlier from the getter shows
// the new text. Passing null only lets go of the string, and earlier holders keep the old text.
void ZTMaterialSetAttribute::SetFilter(std::shared_ptr<ZTString>& member, const ZTString* value) {
    if (!value) {
        member.reset();
        return;
    }
    if (!member) member = std::make_shared<ZTString>();
    *member = *value;
}

std::shared_ptr<ZTString> ZTMaterialSetAttribute::DecimalText(int32_t value) {
    // The catalog stores content ids as unsigned 32-bit numbers: ids from 2^31 on match only in that form.
    char buffer[16];
    // The cast turns -1 into 4294967295; that is ten digits, the longest possible result, so the
    // buffer has room for it and the terminator.
    std::snprintf(buffer, sizeof buffer, "%u", unsigned(uint32_t(value)));
    return std::make_shared<ZTString>(buffer);
}

// Unlike CopyList, this skips null entries and never returns null: a list of nothing but nulls
// gives an empty list.
std::shared_ptr<ZTSearchTextList> ZTMaterialSetAttribute::CopyTexts(const ZTSearchTextList& texts) {
    auto copy = std::make_shared<ZTSearchTextList>();
    for (const auto& text : texts)
        if (text) copy->push_back(std::make_shared<ZTString>(*text));
    return copy;
}

// Presence of the pointer decides, not the text, so a filter set to an empty string still adds its
// type. The general path filter adds none.
void ZTMaterialSetAttribute::GetPathTypes(std::vector<int32_t>& out) const {
    out.clear();
    if (m_rootPathFilter) out.push_back(1);
    if (m_materialFolderPathFilter) out.push_back(0);
}

// An entry of -1 stands for the types not named. Without it the stored list itself is returned, so
// a caller's changes would reach this object. With it a new list is built, and {-1} alone gives an
// empty list, not null.
std::shared_ptr<ZTContentTypeList> ZTMaterialSetAttribute::GetContentTypes() const {
    if (!m_contentTypes) return nullptr;
    if (std::find(m_contentTypes->begin(), m_contentTypes->end(), -1) == m_contentTypes->end()) return m_contentTypes;
    auto named = std::make_shared<ZTContentTypeList>();
    for (int32_t type : *m_contentTypes)
        if (type != -1) named->push_back(type);
    return named;
}

// Complements GetContentTypes: for {100, -1} that method returns {100} and this one the ten other
// known types. Null means there is nothing to exclude.
std::shared_ptr<ZTContentTypeList> ZTMaterialSetAttribute::GetExcludedContentTypes() const {
    if (!m_contentTypes || std::find(m_contentTypes->begin(), m_contentTypes->end(), -1) == m_contentTypes->end())
        return nullptr;
    auto others = std::make_shared<ZTContentTypeList>();
    for (int32_t type : kKnownMaterialContentTypes)
        if (std::find(m_contentTypes->begin(), m_contentTypes->end(), type) == m_contentTypes->end())
            others->push_back(type);
    return others;
}

void ZTMaterialSetAttribute::AddFreeWord(const ZTString& text, bool split) {
    // Created before the text is split, so text that yields no words still leaves a list that is
    // present but empty.
    if (!m_freeWords) m_freeWords = std::make_shared<ZTSearchTextList>();
    ZTSearchTextList words;
    if (split)
        SplitSearchWords(words, text);
    else
        words.push_back(std::make_shared<ZTString>(text));
    for (const auto& word : words) {
        auto form = std::make_shared<ZTString>();
        ToSearchForm(*form, *word);
        m_freeWords->push_back(form);
    }
}

void ZTMaterialSetAttribute::AddTag(const ZTTagCloudItem& item) { AppendCopy(m_tags, item); }

void ZTMaterialSetAttribute::AddExtraSystemTag(const ZTSystemTagCloudItem& item) {
    AppendCopy(m_extraSystemTagsAll, item);
}

void ZTMaterialSetAttribute::AddFolderTag(const ZTFolderTagCloudItem& item) { AppendCopy(m_folderTags, item); }

// The early return keeps a null list null. Items are shared with the argument, in contrast to
// AddFolderTag, which copies.
void ZTMaterialSetAttribute::AddFolderTags(const ZTFolderTagItemList& items) {
    if (items.empty()) return;
    if (!m_folderTags) m_folderTags = std::make_shared<ZTFolderTagItemList>();
    for (const auto& item : items)
        if (item) m_folderTags->push_back(item);
}

void ZTMaterialSetAttribute::AddFolderTagTree(const ZTFolderTagCloudItem& item) { AppendCopy(m_folderTagTrees, item); }

} // namespace Zantor
