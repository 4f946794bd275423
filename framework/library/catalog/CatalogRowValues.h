#pragma once
// The values the document and the material catalogs write alike: a modifier row's identity columns and
// its key terms, and the columns of a "CatalogMetaData" row. A side names its own columns; the order of
// the writes is kept, for a new file's columns stand in the order they are first written.
#include <cstdint>
#include <memory>

#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBTable.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// An absent text is a null value: its term reads IS NULL, so a record without it finds its own row.
inline ZTDBVariant CatalogTextOrNull(const std::shared_ptr<ZTString>& text) {
    return text ? ZTDBVariant(text) : ZTDBVariant();
}

inline bool CatalogColumnDelivered(const ZTDBTableRow& row, const ZTString& column) {
    return row.GetReadResult(column) == 1;
}

// The side's names of a modifier row's own entry columns, and the fields of its identity record.
template <class Ids>
struct SCatalogEntryColumns {
    const ZTString& uuid;
    const ZTString& contentId;
    const ZTString& userId;
    std::shared_ptr<ZTString> Ids::*uuidField;
    uint32_t Ids::*contentIdField;
    uint32_t Ids::*userIdField;
};

// "CatalogUuid" to "ParentUuid", through put(column, value).
template <class Ids, class Put>
void PutCatalogIdentity(Put& put, const SCatalogEntryColumns<Ids>& entry, const Ids& ids) {
    put(ZTString("CatalogUuid"), CatalogTextOrNull(ids.catalogUuid));
    put(ZTString("CatalogContentId"), ZTDBVariant(ids.catalogContentId));
    put(ZTString("CatalogUserId"), ZTDBVariant(ids.catalogUserId));
    put(entry.uuid, CatalogTextOrNull(ids.*entry.uuidField));
    put(entry.contentId, ZTDBVariant(ids.*entry.contentIdField));
    put(entry.userId, ZTDBVariant(ids.*entry.userIdField));
    put(ZTString("ParentUuid"), CatalogTextOrNull(ids.parentUuid));
}

// The identity's equality terms of a modifier row's key, after the side's path terms, through
// each(column, value).
template <class Ids, class Each>
void ForCatalogIdentityTerms(Each&& each, const SCatalogEntryColumns<Ids>& entry, const Ids& ids) {
    each(ZTString("CatalogUuid"), CatalogTextOrNull(ids.catalogUuid));
    each(ZTString("CatalogContentId"), ZTDBVariant(ids.catalogContentId));
    each(entry.uuid, CatalogTextOrNull(ids.*entry.uuidField));
    each(entry.contentId, ZTDBVariant(ids.*entry.contentIdField));
}

template <class Ids>
void AddCatalogIdentityTerms(ZTDBTable& table, const SCatalogEntryColumns<Ids>& entry, const Ids& ids) {
    constexpr int32_t kEqual = 0;
    ForCatalogIdentityTerms(
        [&](const ZTString& column, const ZTDBVariant& value) {
            table.AddCondition(ZTDBConditional(column, kEqual, value));
        },
        entry, ids);
}

inline ZTDBVariant CatalogTruth(int32_t value) { return ZTDBVariant(int32_t(value != 0)); }

// The columns of a "CatalogMetaData" row both sides write, "ModifierID" first, through put(column, value).
// kindColumn and aliasColumn are the side's names; dates() runs after "UseTool", tail() after
// "CloudSyncError". The item's tools are joined by the side's JoinWithTabs.
template <class Item, class Put, class Dates, class Tail>
void PutCatalogMetaValues(Put& put, int32_t modifierId, const Item& item, const char* kindColumn,
                          const std::shared_ptr<ZTString>& kind, const char* aliasColumn, const ZTDBVariant& alias,
                          Dates dates, Tail tail) {
    std::shared_ptr<ZTString> useTools;
    if (item.UseTools()) {
        useTools = std::make_shared<ZTString>();
        JoinWithTabs(*useTools, *item.UseTools());
    }
    const uint32_t flags = item.GetFlags();
    auto bit = [flags](uint32_t mask) { return ZTDBVariant(int32_t((flags & mask) != 0)); };
    put(ZTString("ModifierID"), ZTDBVariant(modifierId));
    put(ZTString("CreateTool"), CatalogTextOrNull(item.CreateTool()));
    put(ZTString(kindColumn), CatalogTextOrNull(kind));
    put(ZTString("Lead"), CatalogTextOrNull(item.Lead()));
    put(ZTString("UseTool"), CatalogTextOrNull(useTools));
    dates();
    put(ZTString("ReadOnly"), bit(Item::kFlagReadOnly));
    put(ZTString("Growth"), bit(Item::kFlagGrowth));
    put(ZTString("Uploadable"), bit(Item::kFlagUploadable));
    put(ZTString("Antisocial"), bit(Item::kFlagAntisocial));
    put(ZTString("Ideology"), bit(Item::kFlagIdeology));
    put(ZTString("Sexual"), bit(Item::kFlagSexual));
    put(ZTString("Violence"), bit(Item::kFlagViolence));
    put(ZTString("Gildo"), ZTDBVariant(item.GetGildo()));
    put(ZTString("Gold"), ZTDBVariant(item.GetGold()));
    put(ZTString(aliasColumn), alias);
    put(ZTString("Uploaded"), CatalogTruth(item.GetUploaded()));
    put(ZTString("Downloaded"), CatalogTruth(item.GetDownloaded()));
    put(ZTString("Created"), CatalogTruth(item.GetCreated()));
    put(ZTString("InCatalog"), ZTDBVariant(item.GetInCatalog()));
    put(ZTString("DownloadNotYet"), CatalogTruth(item.GetDownloadNotYet()));
    put(ZTString("Updated"), CatalogTruth(item.GetUpdated()));
    put(ZTString("Editing"), CatalogTruth(item.GetEditing()));
    put(ZTString("CloudSyncError"), ZTDBVariant(item.GetCloudSyncError()));
    tail();
}

} // namespace Zantor
