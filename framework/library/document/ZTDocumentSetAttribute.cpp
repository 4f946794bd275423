/*
 * Collects the conditions of one document search and brings them into a regular form. The adders
 * create a list on first use and append without looking for repeats; RemoveDuplicates weeds those
 * out later. Copying goes through Assign, which duplicates texts but lets tag items be shared
 * between both objects, and which turns empty lists into null.
 */
#include "framework/library/document/ZTDocumentSetAttribute.h"

#include <algorithm>

#include "framework/library/catalog/ZTSearchText.h"

namespace Zantor {

namespace {

template <class List>
bool Holds(const std::shared_ptr<List>& list) {
    return list && !list->empty();
}

std::shared_ptr<ZTString> CopyText(const std::shared_ptr<ZTString>& text) {
    return text ? std::make_shared<ZTString>(*text) : nullptr;
}

std::shared_ptr<ZTStringList> CopyWords(const std::shared_ptr<ZTStringList>& list) {
    // A list that is present but empty, as SetExcludedKinds can leave, becomes null in the copy.
    if (!Holds(list)) return nullptr;
    auto copy = std::make_shared<ZTStringList>();
    for (const auto& text : *list) copy->push_back(CopyText(text));
    return copy;
}

// The list is new but its items are the same objects: adding to one list leaves the other alone,
// while a change made inside an item shows in both.
template <class List>
std::shared_ptr<List> ShareItems(const std::shared_ptr<List>& list) {
    return Holds(list) ? std::make_shared<List>(*list) : nullptr;
}

// Compares each entry with those already kept, so the first of equal entries survives and the
// order stays. The cost grows with the square of the length.
template <class List, class Equal>
void Deduplicate(std::shared_ptr<List>& list, Equal equal) {
    if (!list) return;
    using Entry = typename List::value_type;
    auto kept = std::make_shared<List>();
    for (const Entry& entry : *list) {
        const bool seen = std::any_of(kept->begin(), kept->end(), [&](const Entry& k) {
            // Two nulls count as equal, so at most one null entry is kept, and equal is not called
            // with a null to dereference.
            if (!k || !entry) return k == entry;
            return equal(*k, *entry);
        });
        if (!seen) kept->push_back(entry);
    }
    // The old list is replaced, not edited, so whoever copied its pointer from a getter still sees
    // the former entries.
    list = kept;
}

template <class Item>
void AppendCopy(std::shared_ptr<std::vector<std::shared_ptr<Item>>>& list, const Item& item) {
    if (!list) list = std::make_shared<std::vector<std::shared_ptr<Item>>>();
    list->push_back(std::make_shared<Item>(item));
}

// Case counts here: Novel and novel are two different entries.
bool ExactText(const ZTString& a, const ZTString& b) { return a.GetView() == b.GetView(); }

} // namespace

ZTDocumentSetAttribute::ZTDocumentSetAttribute() = default;

ZTDocumentSetAttribute::ZTDocumentSetAttribute(const ZTDocumentSetAttribute& other) { Assign(other); }

ZTDocumentSetAttribute::~ZTDocumentSetAttribute() = default;

void ZTDocumentSetAttribute::Assign(const ZTDocumentSetAttribute& other) {
    // Going on would turn this object's own empty lists into null.
    if (&other == this) return;
    m_name = other.m_name;
    m_documentName = other.m_documentName;
    m_label = CopyText(other.m_label);
    m_pathTypeMarker = CopyText(other.m_pathTypeMarker);
    m_catalogUuid = CopyText(other.m_catalogUuid);
    m_catalogContentId = CopyText(other.m_catalogContentId);
    m_documentUuid = CopyText(other.m_documentUuid);
    m_documentContentId = CopyText(other.m_documentContentId);
    m_documentPath = CopyText(other.m_documentPath);
    m_freeWords = CopyWords(other.m_freeWords);
    m_kinds = CopyWords(other.m_kinds);
    m_excludedKinds = CopyWords(other.m_excludedKinds);
    m_tags = ShareItems(other.m_tags);
    m_systemTags = ShareItems(other.m_systemTags);
    m_anySystemTags = ShareItems(other.m_anySystemTags);
    m_folderTags = ShareItems(other.m_folderTags);
    m_folderTagsWithSubTags = ShareItems(other.m_folderTagsWithSubTags);
    m_sortKey = other.m_sortKey;
    m_sortOrder = other.m_sortOrder;
    m_alias = other.m_alias;
    m_uploaded = other.m_uploaded;
    m_inCatalog = other.m_inCatalog;
    m_cloudSyncError = other.m_cloudSyncError;
    m_cloudSync = other.m_cloudSync;
    m_documentFilter = other.m_documentFilter;
}

void ZTDocumentSetAttribute::RemoveDuplicates() {
    Deduplicate(m_freeWords, ExactText);
    Deduplicate(m_kinds, ExactText);
    Deduplicate(m_excludedKinds, ExactText);
    Deduplicate(m_tags, [](const ZTTagCloudItem& a, const ZTTagCloudItem& b) { return IsSameTagName(a, b); });
    auto system = [](const ZTSystemTagCloudItem& a, const ZTSystemTagCloudItem& b) {
        return IsSameTagNameNoCase(a, b);
    };
    Deduplicate(m_systemTags, system);
    Deduplicate(m_anySystemTags, system);
    // Either match makes a repeat, so the outcome can depend on order. If A matches B and B
    // matches C but A does not match C, then A, B, C keeps A and C, while B, A, C keeps B alone.
    auto folder = [](const ZTFolderTagCloudItem& a, const ZTFolderTagCloudItem& b) {
        return IsSameTagNameNoCase(a, b) || IsSameFolderTagPathNoCase(a, b);
    };
    Deduplicate(m_folderTags, folder);
    Deduplicate(m_folderTagsWithSubTags, folder);
}

void ZTDocumentSetAttribute::SetLabel(const ZTString& v) {
    if (!m_label) m_label = std::make_shared<ZTString>();
    *m_label = v;
}

void ZTDocumentSetAttribute::GetPathTypes(std::vector<int32_t>& out) const {
    out.clear();
    if (m_pathTypeMarker) out.push_back(0);
}

void ZTDocumentSetAttribute::SetDocumentPath(const ZTString& path) {
    m_documentPath = IsEmpty(path) ? nullptr : std::make_shared<ZTString>(path);
}

void ZTDocumentSetAttribute::AddFreeWords(const ZTString& text, bool split) {
    // The list exists from here on even if splitting yields no words; Assign makes such a list
    // null again.
    if (!m_freeWords) m_freeWords = std::make_shared<ZTStringList>();
    std::vector<std::shared_ptr<ZTString>> words;
    if (split) SplitSearchWords(words, text);
    else words.push_back(std::make_shared<ZTString>(text));
    for (const auto& word : words) {
        // Each word needs its own string, because the list keeps the pointer. An unsplit text is
        // folded as one single word.
        auto folded = std::make_shared<ZTString>();
        ToSearchForm(*folded, *word);
        m_freeWords->push_back(folded);
    }
}

void ZTDocumentSetAttribute::AddTag(const ZTTagCloudItem& item) { AppendCopy(m_tags, item); }
void ZTDocumentSetAttribute::AddSystemTag(const ZTSystemTagCloudItem& item) { AppendCopy(m_systemTags, item); }
void ZTDocumentSetAttribute::AddAnySystemTag(const ZTSystemTagCloudItem& item) { AppendCopy(m_anySystemTags, item); }
void ZTDocumentSetAttribute::AddFolderTagWithSubTags(const ZTFolderTagCloudItem& item) {
    AppendCopy(m_folderTagsWithSubTags, item);
}

void ZTDocumentSetAttribute::AppendFolderTags(const ZTFolderTagItemList& items) {
    // Creating the list for nothing would make the condition look present to a caller testing the
    // pointer.
    if (items.empty()) return;
    if (!m_folderTags) m_folderTags = std::make_shared<ZTFolderTagItemList>();
    for (const auto& item : items)
        if (item) m_folderTags->push_back(item);
}

// Unlike CopyWords, this drops null entries and returns a list even when no text is left.
std::shared_ptr<ZTStringList> ZTDocumentSetAttribute::CopyTexts(const ZTStringList& texts) {
    auto copy = std::make_shared<ZTStringList>();
    for (const auto& text : texts)
        if (text) copy->push_back(std::make_shared<ZTString>(*text));
    return copy;
}

bool IsSameDocumentKind(const ZTString& a, const ZTString& b) { return ZTString::IsEqual(a, b, kStringFoldCase); }

bool AppendUniqueStrings(ZTStringList& dst, const ZTStringList& src) {
    // Appended entries take part in later comparisons, so repeats within src go in once. With dst
    // a and src a, b, b, dst ends as a, b, and the result is false because 2 differs from 3.
    for (const auto& text : src) {
        if (!text) continue;
        const bool known = std::any_of(dst.begin(), dst.end(),
                                       [&](const auto& d) { return d && d->GetView() == text->GetView(); });
        if (!known) dst.push_back(text);
    }
    // If src has no nulls or repeats, equal counts mean dst now holds exactly the texts of src: a,
    // b against b, a gives true, but c against a gives c, a and false.
    return dst.size() == src.size();
}

} // namespace Zantor
