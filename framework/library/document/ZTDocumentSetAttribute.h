#pragma once
// The conditions of one document search, count or tag cloud. An absent condition (null pointer, null or
// empty list, empty text, -1) restricts nothing; present ones are combined with AND by the enumerator.
// The attribute never touches the database.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/DocumentKindName.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTDocumentSetAttribute {
public:
    // Document filter codes (any negative value: the five state conditions apply instead).
    enum : int32_t {
        kFilterNone = 0,
        kFilterCloudSync = 1,
        kFilterNotCloudSync = 2,
        kFilterExportKindle = 3,
        kFilterExportFanzine = 4,
        kFilterExportEpub = 5,
        kFilterExportNetPrint = 6,
    };

    ZTDocumentSetAttribute();
    ZTDocumentSetAttribute(const ZTDocumentSetAttribute& other);
    ZTDocumentSetAttribute& operator=(const ZTDocumentSetAttribute&) = delete;
    virtual ~ZTDocumentSetAttribute();

    // Texts and word lists copied, tag lists sharing their items; a list holding nothing becomes absent.
    void Assign(const ZTDocumentSetAttribute& other);
    // Keeps the first of equal entries in every present list.
    void RemoveDuplicates();

    void SetName(const ZTString& v) { m_name = v; }
    void GetName(ZTString& out) const { out = m_name; }
    void SetDocumentName(const ZTString& v) { m_documentName = v; }
    void GetDocumentName(ZTString& out) const { out = m_documentName; }
    void SetLabel(const ZTString& v);
    const std::shared_ptr<ZTString>& GetLabel() const noexcept { return m_label; }
    // Present: only documents whose PathType is 0; the text is never compared.
    void SetPathTypeMarker(const ZTString* v) { m_pathTypeMarker = CopyOf(v); }
    const std::shared_ptr<ZTString>& GetPathTypeMarker() const noexcept { return m_pathTypeMarker; }
    // 0 when the marker is present.
    void GetPathTypes(std::vector<int32_t>& out) const;

    // A null pointer removes the condition.
    void SetCatalogUuid(const ZTString* v) { m_catalogUuid = CopyOf(v); }
    void SetCatalogContentId(const ZTString* v) { m_catalogContentId = CopyOf(v); }
    void SetDocumentUuid(const ZTString* v) { m_documentUuid = CopyOf(v); }
    void SetDocumentContentId(const ZTString* v) { m_documentContentId = CopyOf(v); }
    // An empty path removes the condition.
    void SetDocumentPath(const ZTString& path);
    const std::shared_ptr<ZTString>& GetCatalogUuid() const noexcept { return m_catalogUuid; }
    const std::shared_ptr<ZTString>& GetCatalogContentId() const noexcept { return m_catalogContentId; }
    const std::shared_ptr<ZTString>& GetDocumentUuid() const noexcept { return m_documentUuid; }
    const std::shared_ptr<ZTString>& GetDocumentContentId() const noexcept { return m_documentContentId; }
    const std::shared_ptr<ZTString>& GetDocumentPath() const noexcept { return m_documentPath; }

    // With split, quoted phrases whole and the rest cut at spaces; every word in its search form.
    void AddFreeWords(const ZTString& text, bool split);
    void AddTag(const ZTTagCloudItem& item);
    void AddSystemTag(const ZTSystemTagCloudItem& item);
    void AddAnySystemTag(const ZTSystemTagCloudItem& item);
    void AddFolderTagWithSubTags(const ZTFolderTagCloudItem& item);
    // Shares the non-null items; an empty vector does nothing.
    void AppendFolderTags(const ZTFolderTagItemList& items);
    void SetKinds(const ZTStringList& kinds) { m_kinds = CopyTexts(kinds); }
    // Always a present list of copies of the non-null entries.
    void SetExcludedKinds(const ZTStringList& kinds) { m_excludedKinds = CopyTexts(kinds); }
    void ClearSystemTags() { m_systemTags.reset(); }
    void ClearFolderTags() { m_folderTags.reset(); }
    void ClearFolderTagsWithSubTags() { m_folderTagsWithSubTags.reset(); }

    const std::shared_ptr<ZTStringList>& GetFreeWords() const noexcept { return m_freeWords; }
    const std::shared_ptr<ZTTagItemList>& GetTags() const noexcept { return m_tags; }
    const std::shared_ptr<ZTSystemTagItemList>& GetSystemTags() const noexcept { return m_systemTags; }
    const std::shared_ptr<ZTSystemTagItemList>& GetAnySystemTags() const noexcept { return m_anySystemTags; }
    const std::shared_ptr<ZTFolderTagItemList>& GetFolderTags() const noexcept { return m_folderTags; }
    const std::shared_ptr<ZTFolderTagItemList>& GetFolderTagsWithSubTags() const noexcept {
        return m_folderTagsWithSubTags;
    }
    const std::shared_ptr<ZTStringList>& GetKinds() const noexcept { return m_kinds; }
    const std::shared_ptr<ZTStringList>& GetExcludedKinds() const noexcept { return m_excludedKinds; }

    // -1 (0 for the sort key and order) removes the condition.
    void SetSortKey(int32_t v) noexcept { m_sortKey = v; }
    int32_t GetSortKey() const noexcept { return m_sortKey; }
    void SetSortOrder(int32_t v) noexcept { m_sortOrder = v; }
    int32_t GetSortOrder() const noexcept { return m_sortOrder; }
    void SetAlias(int32_t v) noexcept { m_alias = v; }
    int32_t GetAlias() const noexcept { return m_alias; }
    void SetUploaded(int32_t v) noexcept { m_uploaded = v; }
    int32_t GetUploaded() const noexcept { return m_uploaded; }
    void SetInCatalog(int32_t v) noexcept { m_inCatalog = v; }
    int32_t GetInCatalog() const noexcept { return m_inCatalog; }
    void SetCloudSyncError(int32_t v) noexcept { m_cloudSyncError = v; }
    int32_t GetCloudSyncError() const noexcept { return m_cloudSyncError; }
    void SetCloudSync(int32_t v) noexcept { m_cloudSync = v; }
    int32_t GetCloudSync() const noexcept { return m_cloudSync; }
    void SetDocumentFilter(int32_t v) noexcept { m_documentFilter = v; }
    int32_t GetDocumentFilter() const noexcept { return m_documentFilter; }

private:
    static std::shared_ptr<ZTString> CopyOf(const ZTString* text) {
        return text ? std::make_shared<ZTString>(*text) : nullptr;
    }
    static std::shared_ptr<ZTStringList> CopyTexts(const ZTStringList& texts);

    ZTString m_name;
    ZTString m_documentName;
    std::shared_ptr<ZTString> m_label;
    std::shared_ptr<ZTString> m_pathTypeMarker;
    std::shared_ptr<ZTStringList> m_freeWords;
    std::shared_ptr<ZTTagItemList> m_tags;
    std::shared_ptr<ZTSystemTagItemList> m_systemTags;
    std::shared_ptr<ZTSystemTagItemList> m_anySystemTags;
    std::shared_ptr<ZTFolderTagItemList> m_folderTags;
    std::shared_ptr<ZTFolderTagItemList> m_folderTagsWithSubTags;
    int32_t m_sortKey = 0;
    int32_t m_sortOrder = 0;
    std::shared_ptr<ZTString> m_catalogUuid;
    std::shared_ptr<ZTString> m_catalogContentId;
    std::shared_ptr<ZTString> m_documentUuid;
    std::shared_ptr<ZTString> m_documentContentId;
    std::shared_ptr<ZTString> m_documentPath;
    int32_t m_alias = -1;
    int32_t m_uploaded = -1;
    int32_t m_inCatalog = -1;
    int32_t m_cloudSyncError = -1;
    int32_t m_cloudSync = -1;
    int32_t m_documentFilter = -1;
    std::shared_ptr<ZTStringList> m_kinds;
    std::shared_ptr<ZTStringList> m_excludedKinds;
};

// Kind names compared as the catalogs and the browser spell them: ignoring case.
bool IsSameDocumentKind(const ZTString& a, const ZTString& b);
// Appends each entry of src whose text dst lacks (case-sensitive), in order; true when dst then has as
// many entries as src.
bool AppendUniqueStrings(ZTStringList& dst, const ZTStringList& src);

} // namespace Zantor
