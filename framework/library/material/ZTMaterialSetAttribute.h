#pragma once
// The conditions of one material search. Every condition has a value meaning "not used" (empty text,
// null list, -1); a fresh object selects every material.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "framework/library/tags/ZTTagCloudItem.h"

namespace Zantor {

class ZTTagCloudItem;
class ZTSystemTagCloudItem;
class ZTFolderTagCloudItem;

using ZTSearchTextList = std::vector<std::shared_ptr<ZTString>>;
using ZTContentTypeList = std::vector<int32_t>;

// The material content types material files know, in their table's order.
extern const int32_t kKnownMaterialContentTypes[11];

class ZTMaterialSetAttribute {
public:
    ZTMaterialSetAttribute();
    ZTMaterialSetAttribute(const ZTMaterialSetAttribute& other);
    ZTMaterialSetAttribute& operator=(const ZTMaterialSetAttribute&) = delete;
    virtual ~ZTMaterialSetAttribute();

    // Texts are copied; lists that hold nothing become null; tag items are shared, not copied.
    const ZTMaterialSetAttribute& Assign(const ZTMaterialSetAttribute& other);
    // Keeps the first of equal entries in every present list.
    void RemoveDuplicates();

    void SetTitle(const ZTString& v) { m_title = v; }
    const ZTString& GetTitle() const noexcept { return m_title; }
    void SetMaterialName(const ZTString& v) { m_materialName = v; }
    const ZTString& GetMaterialName() const noexcept { return m_materialName; }

    void SetPathFilter(const ZTString* v) { SetFilter(m_pathFilter, v); }
    void SetRootPathFilter(const ZTString* v) { SetFilter(m_rootPathFilter, v); }
    void SetMaterialFolderPathFilter(const ZTString* v) { SetFilter(m_materialFolderPathFilter, v); }
    const std::shared_ptr<ZTString>& GetPathFilter() const noexcept { return m_pathFilter; }
    const std::shared_ptr<ZTString>& GetRootPathFilter() const noexcept { return m_rootPathFilter; }
    const std::shared_ptr<ZTString>& GetMaterialFolderPathFilter() const noexcept { return m_materialFolderPathFilter; }
    // 1 for the common material folder, then 0 for the user's, each when its filter is present.
    void GetPathTypes(std::vector<int32_t>& out) const;

    void SetContentTypes(const std::shared_ptr<ZTContentTypeList>& v) { m_contentTypes = v; }
    // Without the -1 entries; the list itself when it holds none.
    std::shared_ptr<ZTContentTypeList> GetContentTypes() const;
    // The known types the list does not name, when it holds -1; else null.
    std::shared_ptr<ZTContentTypeList> GetExcludedContentTypes() const;

    // With split, quoted phrases whole and the rest cut at spaces; every word in its search form.
    void AddFreeWord(const ZTString& text, bool split);
    const std::shared_ptr<ZTSearchTextList>& GetFreeWords() const noexcept { return m_freeWords; }

    void AddTag(const ZTTagCloudItem& item);
    const std::shared_ptr<ZTTagItemList>& GetTags() const noexcept { return m_tags; }
    void AddExtraSystemTag(const ZTSystemTagCloudItem& item);
    const std::shared_ptr<ZTSystemTagItemList>& GetExtraSystemTagsAll() const noexcept { return m_extraSystemTagsAll; }
    const std::shared_ptr<ZTSystemTagItemList>& GetExtraSystemTagsAny() const noexcept { return m_extraSystemTagsAny; }
    const std::shared_ptr<ZTSystemTagItemList>& GetSystemTagsAll() const noexcept { return m_systemTagsAll; }
    const std::shared_ptr<ZTSystemTagItemList>& GetSystemTagsAny() const noexcept { return m_systemTagsAny; }
    void SetExtraSystemTagsAny(const std::shared_ptr<ZTSystemTagItemList>& v) { m_extraSystemTagsAny = v; }
    void SetSystemTagsAll(const std::shared_ptr<ZTSystemTagItemList>& v) { m_systemTagsAll = v; }
    void SetSystemTagsAny(const std::shared_ptr<ZTSystemTagItemList>& v) { m_systemTagsAny = v; }

    void AddFolderTag(const ZTFolderTagCloudItem& item);
    // Shares the argument's non-null items; an empty argument does nothing.
    void AddFolderTags(const ZTFolderTagItemList& items);
    void AddFolderTagTree(const ZTFolderTagCloudItem& item);
    void ClearFolderTags() { m_folderTags.reset(); }
    void ClearFolderTagTrees() { m_folderTagTrees.reset(); }
    const std::shared_ptr<ZTFolderTagItemList>& GetFolderTags() const noexcept { return m_folderTags; }
    const std::shared_ptr<ZTFolderTagItemList>& GetFolderTagTrees() const noexcept { return m_folderTagTrees; }

    void SetSortKey(int32_t v) noexcept { m_sortKey = v; }
    int32_t GetSortKey() const noexcept { return m_sortKey; }
    void SetSortDirection(int32_t v) noexcept { m_sortDirection = v; }
    int32_t GetSortDirection() const noexcept { return m_sortDirection; }

    void SetCatalogUuid(const ZTString* v) { m_catalogUuid = v ? std::make_shared<ZTString>(*v) : nullptr; }
    void SetMaterialUuid(const ZTString* v) { m_materialUuid = v ? std::make_shared<ZTString>(*v) : nullptr; }
    void SetCatalogContentId(int32_t id) { m_catalogContentId = DecimalText(id); }
    void SetMaterialContentId(int32_t id) { m_materialContentId = DecimalText(id); }
    const std::shared_ptr<ZTString>& GetCatalogUuid() const noexcept { return m_catalogUuid; }
    const std::shared_ptr<ZTString>& GetCatalogContentId() const noexcept { return m_catalogContentId; }
    const std::shared_ptr<ZTString>& GetMaterialUuid() const noexcept { return m_materialUuid; }
    const std::shared_ptr<ZTString>& GetMaterialContentId() const noexcept { return m_materialContentId; }
    // Materials whose uuid is one of the list; an empty list sets no condition.
    void SetMaterialUuids(const ZTSearchTextList& uuids) {
        if (!uuids.empty()) m_materialUuids = CopyTexts(uuids);
    }
    const std::shared_ptr<ZTSearchTextList>& GetMaterialUuids() const noexcept { return m_materialUuids; }

    void SetMaterialAlias(int32_t v) noexcept { m_materialAlias = v; }
    int32_t GetMaterialAlias() const noexcept { return m_materialAlias; }
    void SetUploaded(int32_t v) noexcept { m_uploaded = v; }
    int32_t GetUploaded() const noexcept { return m_uploaded; }
    void SetInCatalog(int32_t v) noexcept { m_inCatalog = v; }
    int32_t GetInCatalog() const noexcept { return m_inCatalog; }
    void SetCloudSyncError(int32_t v) noexcept { m_cloudSyncError = v; }
    int32_t GetCloudSyncError() const noexcept { return m_cloudSyncError; }
    void SetStateFilter(int32_t v) noexcept { m_stateFilter = v; }
    int32_t GetStateFilter() const noexcept { return m_stateFilter; }

    void SetKinds(const std::shared_ptr<ZTSearchTextList>& v) { m_kinds = v; }
    const std::shared_ptr<ZTSearchTextList>& GetKinds() const noexcept { return m_kinds; }
    const std::shared_ptr<ZTSearchTextList>& GetExcludedKinds() const noexcept { return m_excludedKinds; }
    const std::shared_ptr<ZTSearchTextList>& GetExcludedAliasKinds() const noexcept { return m_excludedAliasKinds; }
    // Always a new list of copies of the non-null texts, even when it stays empty.
    void SetExcludedKinds(const ZTSearchTextList& kinds) { m_excludedKinds = CopyTexts(kinds); }
    void SetExcludedAliasKinds(const ZTSearchTextList& kinds) { m_excludedAliasKinds = CopyTexts(kinds); }

private:
    static void SetFilter(std::shared_ptr<ZTString>& member, const ZTString* value);
    static std::shared_ptr<ZTString> DecimalText(int32_t value);
    static std::shared_ptr<ZTSearchTextList> CopyTexts(const ZTSearchTextList& texts);

    ZTString m_title;
    ZTString m_materialName;
    std::shared_ptr<ZTString> m_pathFilter;
    std::shared_ptr<ZTString> m_rootPathFilter;
    std::shared_ptr<ZTString> m_materialFolderPathFilter;
    std::shared_ptr<ZTContentTypeList> m_contentTypes;
    std::shared_ptr<ZTSearchTextList> m_freeWords;
    std::shared_ptr<ZTTagItemList> m_tags;
    std::shared_ptr<ZTSystemTagItemList> m_extraSystemTagsAll;
    std::shared_ptr<ZTSystemTagItemList> m_extraSystemTagsAny;
    std::shared_ptr<ZTSystemTagItemList> m_systemTagsAll;
    std::shared_ptr<ZTSystemTagItemList> m_systemTagsAny;
    std::shared_ptr<ZTFolderTagItemList> m_folderTags;
    std::shared_ptr<ZTFolderTagItemList> m_folderTagTrees;
    int32_t m_sortKey = 0;
    int32_t m_sortDirection = 0;
    std::shared_ptr<ZTString> m_catalogUuid;
    std::shared_ptr<ZTString> m_catalogContentId;
    std::shared_ptr<ZTString> m_materialUuid;
    std::shared_ptr<ZTString> m_materialContentId;
    std::shared_ptr<ZTSearchTextList> m_materialUuids;
    int32_t m_materialAlias = -1;
    int32_t m_uploaded = -1;
    int32_t m_inCatalog = -1;
    int32_t m_cloudSyncError = -1;
    int32_t m_stateFilter = -1;
    std::shared_ptr<ZTSearchTextList> m_kinds;
    std::shared_ptr<ZTSearchTextList> m_excludedKinds;
    std::shared_ptr<ZTSearchTextList> m_excludedAliasKinds;
};

} // namespace Zantor
