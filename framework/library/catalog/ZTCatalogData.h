#pragma once
// The catalog of one package folder in memory: its documents with their element trees and the queries
// the catalog code builds on. Held by shared pointer; no operation takes a lock, so callers serialise
// their use of one object.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTCriticalSection.h"
#include "framework/foundation/ZTString.h"
#include "framework/library/catalog/model/Q4TCatalogFile.h"

namespace Zantor {

using ZTCatalogElementList = std::vector<Q4TCatalogElement*>;
using ZTSharedStringList = std::shared_ptr<ZTStringList>;

class ZTCatalogData {
public:
    ZTCatalogData();
    virtual ~ZTCatalogData();
    ZTCatalogData(const ZTCatalogData&) = delete;
    ZTCatalogData& operator=(const ZTCatalogData&) = delete;

    // ---- The tree ----
    // The archive root's first "catalog" child.
    Q4TCatalog* GetCatalogElement() const;
    // Pre-order from start (the catalog element when null); groups, items and the catalog are compared.
    // An empty uuid answers the catalog element.
    Q4TCatalogElement* FindElement(Q4TCatalogElement* start, const ZTString& uuid) const;
    Q4TCatalogElement* FindElementBySerial(Q4TCatalogElement* start, const ZTString& serial) const;
    // Leaves out as it was when the serial names no group, item or catalog.
    void GetUuidBySerial(ZTString& out, const ZTString& serial) const;
    Q4TCatalogGroup* GetGroupAt(Q4TCatalogElement* parent, int32_t index) const;
    Q4TCatalogItem* GetItemAt(Q4TCatalogElement* parent, int32_t groupIndex, int32_t itemIndex) const;
    // Append below start (the catalog element when null), start itself never, in pre-order.
    void CollectGroups(ZTCatalogElementList& list, Q4TCatalogElement* start) const;
    void CollectItems(ZTCatalogElementList& list, Q4TCatalogElement* start) const;
    void CollectGroupsAndItems(ZTCatalogElementList& list, Q4TCatalogElement* start) const;
    void CollectByType(ZTCatalogElementList& list, Q4TCatalogElement* start, const ZTString& type) const;
    // Groups 1 to G, then items G+1 on, in walk order.
    bool NumberElements();
    bool ContainsUuid(const ZTString& uuid) const;

    // ---- The catalog element ----
    bool IsWritable() const;
    bool IsShareEdit() const;
    bool IsTypeCatalog() const;
    bool HasContentId() const;
    void SetCatalogUuid(const ZTString& uuid);
    void ClearModifyFlags();
    bool SetModifyFlags(bool name, bool description, bool thumbnail, bool info, const ZTString& uuid);

    // ---- Info values: the first data list of key; its first value. A list without values counts as
    // absent, leaving out as it was. ----
    static void GetInfoText(ZTString& out, const Q4TCatalogInfo* info, const ZTString& key);
    static void GetInfoInt(int32_t& out, const Q4TCatalogInfo* info, const ZTString& key);
    static void GetInfoUInt(uint32_t& out, const Q4TCatalogInfo* info, const ZTString& key);
    static void GetInfoDouble(double& out, const Q4TCatalogInfo* info, const ZTString& key);
    static void SetInfoString(Q4TCatalogInfo* info, const ZTString& key, const ZTString& value);
    static void SetInfoStrings(Q4TCatalogInfo* info, const ZTString& key, const ZTSharedStringList& values);
    static void SetInfoInt(Q4TCatalogInfo* info, const ZTString& key, int32_t value);
    static void SetInfoUInt(Q4TCatalogInfo* info, const ZTString& key, uint32_t value);
    static void SetInfoDouble(Q4TCatalogInfo* info, const ZTString& key, double value);

    // ---- Versions ----
    bool IsVersionSupported(const ZTString& version) const;
    bool IsVersionAtLeast(const ZTString& version) const;
    bool IsKnownArchiveVersion() const;

    // ---- Kinds of groups and items ----
    static bool Is3DGroupType(const ZTString& type);
    bool Is3DModelGroup(const ZTString& uuid) const;
    bool IsCharacterGroup(const ZTString& uuid) const;
    bool IsRoomGroup(const ZTString& uuid) const;
    bool IsSmallObjectGroup(const ZTString& uuid) const;
    bool IsModelKindGroup(const ZTString& uuid) const;
    bool IsV4ModelGroup(const ZTString& uuid) const;
    bool IsLegacyCharacterGroup(const ZTString& uuid) const;
    bool IsLegacyRoomGroup(const ZTString& uuid) const;
    bool IsNewerToolGroup(const ZTString& uuid) const;
    bool IsConvertibleModelGroup(const ZTString& uuid) const;
    bool IsCharacterItem(const ZTString& uuid) const;
    bool IsRoomItem(const ZTString& uuid) const;
    bool IsModelPartItem(const ZTString& uuid) const;
    bool IsModelElement(const ZTString& uuid) const;
    bool AnyIsModelElement(const ZTSharedStringList& uuids) const;
    void GetEnclosingGroupName(ZTString& out, const ZTString& uuid) const;
    void GetModelGroupUuid(ZTString& out, const ZTString& uuid) const;
    void GetModelPath(ZTCatalogElementList& list, Q4TCatalogElement* element) const;
    int32_t CountMaterials() const;
    bool IsSingleModelCatalog() const;
    bool IsSingleLegacyModelCatalog() const;

    // ---- Lists for pages and uploads ----
    void ListUnsentUuids(const ZTSharedStringList& out, const ZTString& uuid) const;
    void ListUuidsByReservation(const ZTSharedStringList& out, int32_t reservation) const;
    void ListReservations(const ZTSharedStringList& out, const ZTString& uuid) const;
    void ListGroupNamesAndUuids(const ZTSharedStringList& names, const ZTSharedStringList& uuids) const;
    static void ReadInfoDataList(const ZTSharedStringList& out, const Q4TCatalogInfo* info, const ZTString& name);
    void ApplySwitchText(const ZTString& text, const ZTString& uuid);
    void SerialListToUuidList(ZTString& out, const ZTString& serials) const;

    // 1 once a catalog was built in memory for the folder.
    int32_t bound = 0;
    ZTString packageFolder;
    Q4TCatalogFile documents;
    ZTCriticalSection lock;
    int32_t overrideMark = 0;
    // 1 while opened for a member; saving refuses then.
    int32_t memberMode = 0;

private:
    Q4TCatalogEntry* FindGroup(const ZTString& uuid) const;
    Q4TCatalogEntry* FindItem(const ZTString& uuid) const;
};

// The uuid of a catalog, group or item element; null for any other.
const ZTString* GetCatalogElementUuid(const Q4TCatalogElement* element);
// The element as a group or item; null for any other.
Q4TCatalogEntry* AsCatalogEntry(Q4TCatalogElement* element);

} // namespace Zantor
