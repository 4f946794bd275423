#pragma once
// An object placed on a layer: a name, a stable UUID, the canvas bank item it may show, and lock,
// visibility and selection flags; one row of "LayerObject". A layer's objects form a chain of rows
// through "ObjectNext", started from the layer's "FirstLayerObject".
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/document/canvas/ZTParameterMap.h"
#include "framework/foundation/ZTUuid.h"

namespace Zantor {

class ZTDB;
class ZTDBTable;
class ZTDBTableRow;

class ZTLayerObject : public ZTElement {
public:
    explicit ZTLayerObject(const ZTElementConstruction& construction) : ZTElement(construction) {}

    static std::shared_ptr<ZTElementScheme> DeclareScheme(ZTElementSchemeArray& schemes);
    static void DeclareTable(ZTElementScheme& scheme);
    // A new object of the owner's file; with copy, the source's MainId, UUID and kept columns too.
    static std::shared_ptr<ZTLayerObject> Create(const std::shared_ptr<ZTElement>& owner,
                                                 const std::shared_ptr<ZTLayerObject>& source, bool copy);
    // The object of that row of the owner, and the MainId of the next; empty when there is no such row.
    static std::shared_ptr<ZTLayerObject> Open(ZTDB& db, ZTDBTable& table, const std::shared_ptr<ZTElementScheme>& scheme,
                                               uint32_t mainId, const std::shared_ptr<ZTElement>& owner, uint32_t& next);
    void Save(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next);
    void WriteRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added, uint32_t next, bool keep);
    void ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, uint32_t& next);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void NotifyChanged() override;
    // The object's own lock or a lock raised by values this version does not know; the owner is not asked.
    int32_t IsLocked() override { return m_lock != 0 || m_lockMark != 0 ? 1 : 0; }
    void Lock() override { m_lockMark = 1; }

    void CopyAttributes(const ZTLayerObject& source);
    void CopyFrom(const std::shared_ptr<ZTLayerObject>& source);
    void ResetChangeCount();

    const std::optional<ZTUuid>& GetObjectUuid() const { return m_objectUuid; }
    const std::optional<ZTUuid>& GetBankItemUuid() const { return m_bankItemUuid; }
    void SetBankItemUuid(const std::optional<ZTUuid>& uuid) { m_bankItemUuid = uuid; }
    const ZTString& GetName() const { return m_name; }
    void SetName(const ZTString& name) { m_name = name; }
    uint32_t GetLock() const { return m_lock; }
    void SetLock(uint32_t on) { m_lock = on; }
    uint32_t GetVisibility() const { return m_visibility; }
    void SetVisibility(uint32_t on) { m_visibility = on; }
    uint32_t GetSelect() const { return m_select; }
    void SetSelect(uint32_t on) { m_select = on; }
    int32_t GetChangeCount() const { return m_changeCount; }
    ZTParameterMap& GetParameters() { return m_parameters; }

private:
    std::weak_ptr<ZTLayerObject> m_self;
    ZTParameterMap m_parameters;
    std::optional<ZTUuid> m_objectUuid{ZTUuid()};
    std::optional<ZTUuid> m_bankItemUuid;
    ZTString m_name;
    uint32_t m_lock = 0;
    uint32_t m_visibility = 1;
    uint32_t m_select = 0;
    int32_t m_lockMark = 0;
    int32_t m_changeCount = 0;
    // The row's chain link and switches as the file holds them.
    ZTDBStoredValues m_stored;
};

// Saves the objects in list order, each naming the next and the last naming `unread`; the MainId of the first
// (0 for none).
uint32_t SaveLayerObjectChain(ZTDB& db, const std::vector<std::shared_ptr<ZTLayerObject>>& objects, bool keep,
                              uint32_t unread = 0);
// The owner's chain from first. It ends at 0, or at a missing row or a MainId already read (that link in *unread,
// 0 otherwise, for the owner to tell and write back); the objects read until then stay.
std::vector<std::shared_ptr<ZTLayerObject>> OpenLayerObjectChain(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                                 uint32_t first, uint32_t* unread = nullptr);

class ZTCanvas;
class ZTLayer;
// Tells each layer of the tree under root that holds "LayerObject" rows of the canvas its chain did not reach
// (a second link to an object, an inner object named first), which stay as stored: one pass over the canvas's
// object rows for the whole open. A layer already told of its objects is not told again.
void TellUnreachedLayerObjects(ZTDB& db, const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& root);

} // namespace Zantor
