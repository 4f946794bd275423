/*
 * Keeps a layer's objects as rows of one table and rebuilds them from it. Opening follows the
 * chain from the first id: each row found becomes an object, and ReadRecord hands back the id of
 * the next. Saving runs through the list in order; WriteRecord sets name, lock and UUIDs for new
 * or changed objects, while the link and the two switches go through m_stored, which knows what
 * the row already holds. The scheme has to be declared first, because creating and opening look it
 * up through the owner. ZTProjectParameterManager is told after the object's own part of each
 * declare, copy, read and write.
 */
#include "framework/document/canvas/ZTLayerObject.h"

#include <algorithm>
#include <map>
#include <set>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/canvas/ZTCanvas.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameters.h"
#include "framework/document/render/ZTLayerIterator.h"
#include "framework/document/parameters/ZTProjectParameterManager.h"
#include "framework/document/vector/ZTElementChain.h"

namespace Zantor {

namespace {

const ZTString kTable("LayerObject");
const ZTString kObjectUuid("ObjectUuid"), kBankItemUuid("BankItemUuid"), kObjectName("ObjectName"),
    kObjectLock("ObjectLock"), kObjectVisibility("ObjectVisibility"), kObjectSelect("ObjectSelect"),
    kObjectNext("ObjectNext");

// Looks the scheme up without adding it, so DeclareScheme must already have run on the owner's
// scheme array. A missing owner, scheme or array gives null, which the callers pass on.
std::shared_ptr<ZTElementScheme> SchemeOfOwner(const std::shared_ptr<ZTElement>& owner) {
    auto scheme = owner ? owner->GetScheme() : nullptr;
    auto file = scheme ? scheme->GetArray() : nullptr;
    return file ? file->Find(kTable) : nullptr;
}

ZTString UuidText(const ZTUuid& uuid) {
    ZTString text;
    uuid.ToString(text);
    return text;
}

} // namespace

std::shared_ptr<ZTElementScheme> ZTLayerObject::DeclareScheme(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kTable, kOwnerLayerObject);
    // An empty parameter list marks a scheme without columns yet, so a second call on the same
    // array returns it without declaring the columns or telling the listeners again.
    if (scheme && scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(kOwnerRoot | kOwnerCanvas | kOwnerLayer);
        DeclareTable(*scheme);
        ZTProjectParameterManager::BroadcastDeclareLayerObjectParameters(scheme);
    }
    return scheme;
}

// These are the columns that WriteRecord and ReadRecord name, so a new stored field needs an entry
// here and a line in both of them.
void ZTLayerObject::DeclareTable(ZTElementScheme& scheme) {
    scheme.AddParameter(kObjectUuid, 3, 0, 0, 0);
    scheme.AddParameter(kBankItemUuid, 3, 0, 0, 0);
    scheme.AddParameter(kObjectName, 3, 0, 0, 0);
    scheme.AddParameter(kObjectLock, 1, 0, 0, 0);
    scheme.AddParameter(kObjectVisibility, 1, 0, 0, 0);
    scheme.AddParameter(kObjectSelect, 1, 0, 0, 0);
    scheme.AddParameter(kObjectNext, 1, 6, 4, 4);
}

std::shared_ptr<ZTLayerObject> ZTLayerObject::Create(const std::shared_ptr<ZTElement>& owner,
                                                     const std::shared_ptr<ZTLayerObject>& source, bool copy) {
    // Only a copy takes over the source's MainId; without copy, or without a source, the object is
    // constructed with 0.
    const uint32_t mainId = copy && source ? source->GetMainId() : 0;
    auto object = std::make_shared<ZTLayerObject>(ZTElementConstruction{SchemeOfOwner(owner), owner, mainId});
    // GetSelf answers through this weak pointer, so it is set before the object reaches a
    // broadcast.
    object->m_self = object;
    if (!source) return object;
    if (copy) {
        object->m_objectUuid = source->m_objectUuid;
        object->CopyUnknownData(*source);
    }
    object->CopyAttributes(*source);
    ZTProjectParameterManager::BroadcastCopyLayerObjectParameters(object, source, false);
    return object;
}

// The setters do not call this. A name, lock or bank item changed through them reaches an existing
// row only if the count is nonzero when WriteRecord runs.
void ZTLayerObject::NotifyChanged() {
    ++m_changeCount;
    if (auto owner = GetParent()) owner->NotifyChanged();
}

// Leaves out the UUID, the lock mark, the change count and m_stored, so the target keeps its own
// identity and its own picture of its row.
void ZTLayerObject::CopyAttributes(const ZTLayerObject& source) {
    m_name = source.m_name;
    m_visibility = source.m_visibility;
    m_bankItemUuid = source.m_bankItemUuid;
    m_lock = source.m_lock;
    m_select = source.m_select;
}

void ZTLayerObject::CopyFrom(const std::shared_ptr<ZTLayerObject>& source) {
    if (!source) return;
    CopyAttributes(*source);
    // The last argument tells the two kinds of copy apart: true here, where an existing object
    // takes new values, and false in Create.
    ZTProjectParameterManager::BroadcastCopyLayerObjectParameters(std::static_pointer_cast<ZTLayerObject>(GetSelf()),
                                                                  source, true);
}

void ZTLayerObject::ResetChangeCount() {
    m_changeCount = 0;
    m_parameters.ClearRemoved();
}

void ZTLayerObject::WriteRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added, uint32_t next, bool keep) {
    // Declared outside the blocks that fill them, so the texts still exist when
    // WriteUnknownParameters works on the row.
    ZTString objectUuid, bankItemUuid;
    if (m_changeCount != 0 || added) {
        if (m_objectUuid) {
            objectUuid = UuidText(*m_objectUuid);
            row.SetValue(kObjectUuid, ZTDBVariant(objectUuid));
        }
        if (m_bankItemUuid) {
            bankItemUuid = UuidText(*m_bankItemUuid);
            row.SetValue(kBankItemUuid, ZTDBVariant(bankItemUuid));
        }
        row.SetValue(kObjectName, ZTDBVariant(m_name));
        row.SetValue(kObjectLock, ZTDBVariant(m_lock));
    }
    // An unchanged row is written only when its link or switches moved.
    const bool trusted = !added && !keep && IsRowCurrent();
    // The slots 0, 1 and 2 must stand for the same columns as in the columns array of ReadRecord,
    // or a value would be compared with another column's stored one.
    m_stored.Put(row, 0, kObjectNext, next, trusted);
    m_stored.Put(row, 1, kObjectVisibility, m_visibility, trusted);
    m_stored.Put(row, 2, kObjectSelect, m_select, trusted);
    // The write is the left operand so that it runs for a keep save too. Only a successful write
    // without keep commits the new values to m_stored.
    if (WriteUnknownParameters(db, table, row, added) && !keep) m_stored.Commit();
}

void ZTLayerObject::Save(ZTDB& db, ZTDBTable& table, bool keep, uint32_t next) {
    ZTDBTableRow row;
    bool added = false;
    // Without a row the object returns before ResetDirty, so its change count stays for a later
    // save.
    if (!GetRow(table, keep, row, added)) return;
    WriteRecord(db, table, row, added, next, keep);
    row.ClearRequests();
    ZTProjectParameterManager::BroadcastWriteLayerObjectParameters(std::static_pointer_cast<ZTLayerObject>(GetSelf()),
                                                                   &db, &row, keep ? 1 : 0,
                                                                   added || m_changeCount != 0);
    ResetDirty(keep);
}

void ZTLayerObject::ReadRecord(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, uint32_t& next) {
    ZTString objectUuid, bankItemUuid;
    // These calls only name destinations. The values arrive when ReadUnknownParameters reads the
    // row, so held, link and the texts mean nothing before that.
    row.GetValue(kObjectUuid, &objectUuid);
    row.GetValue(kBankItemUuid, &bankItemUuid);
    // The switches are read 64 bits wide. A stored 4294967297 gives m_visibility 1, but m_stored
    // learns 4294967297, so it knows what the row really holds.
    int64_t held[3] = {};
    uint32_t link = 0;
    row.GetValue(kObjectNext, ZTDBRecvVariant::Link(&link));
    row.GetValue(kObjectName, &m_name);
    row.GetValue(kObjectLock, &m_lock);
    row.GetValue(kObjectVisibility, &held[1]);
    row.GetValue(kObjectSelect, &held[2]);
    ReadUnknownParameters(db, table, row, false);
    // Taken as the narrower fields take them; the row is known to hold what it delivered whole.
    next = held[0] = link;
    m_visibility = uint32_t(held[1]);
    m_select = uint32_t(held[2]);
    m_stored.Forget();
    const ZTString* columns[3] = {&kObjectNext, &kObjectVisibility, &kObjectSelect};
    // A column that was not delivered stays forgotten after Forget, so no invented value counts as
    // stored.
    for (int32_t k = 0; k < 3; ++k)
        if (row.GetReadResult(*columns[k]) == 1) m_stored.Learn(k, uint64_t(held[k]));
    // A row that delivers no UUID leaves the object the one it was constructed with.
    if (row.GetReadResult(kObjectUuid) == 1) {
        ZTUuid uuid;
        uuid.FromString(objectUuid);
        m_objectUuid = uuid;
    }
    if (row.GetReadResult(kBankItemUuid) == 1) {
        ZTUuid uuid;
        uuid.FromString(bankItemUuid);
        m_bankItemUuid = uuid;
    }
}

std::shared_ptr<ZTLayerObject> ZTLayerObject::Open(ZTDB& db, ZTDBTable& table,
                                                   const std::shared_ptr<ZTElementScheme>& scheme, uint32_t mainId,
                                                   const std::shared_ptr<ZTElement>& owner, uint32_t& next) {
    ZTDBTableRow row;
    if (!FindLinkedElementRow(table, row, scheme, mainId, owner)) return nullptr;
    auto object = std::make_shared<ZTLayerObject>(ZTElementConstruction{scheme, owner, mainId});
    object->m_self = object;
    object->ReadRecord(db, table, row, next);
    // The requests point at locals of ReadRecord that no longer exist, so they are dropped before
    // the listeners get the same row.
    row.ClearRequests();
    ZTProjectParameterManager::BroadcastReadLayerObjectParameters(object, &db, &row, nullptr);
    // Comes last, so changes counted while the row was read or the listeners ran do not make a
    // freshly opened object look edited.
    object->ResetChangeCount();
    return object;
}

// With MainIds 5, 8 and 9 and unread 12, row 5 links to 8, 8 to 9 and 9 to 12, and 5 is returned.
// The first entry is dereferenced, so it must not be null.
uint32_t SaveLayerObjectChain(ZTDB& db, const std::vector<std::shared_ptr<ZTLayerObject>>& objects, bool keep,
                              uint32_t unread) {
    if (objects.empty()) return 0;
    ZTDBTable table;
    db.OpenTable(table, kTable);
    WriteElementChain(
        objects, [&](const std::shared_ptr<ZTLayerObject>& object, uint32_t next) { object->Save(db, table, keep, next); },
        unread);
    return objects.front()->GetMainId();
}

std::vector<std::shared_ptr<ZTLayerObject>> OpenLayerObjectChain(ZTDB& db, const std::shared_ptr<ZTElement>& owner,
                                                                 uint32_t first, uint32_t* unread) {
    std::vector<std::shared_ptr<ZTLayerObject>> objects;
    // Set before the early return, so an owner without objects or a file without the table reports
    // no broken link.
    if (unread) *unread = 0;
    auto scheme = SchemeOfOwner(owner);
    ZTDBTable table;
    if (first == 0 || !db.OpenExistingTable(table, kTable)) return objects;
    const uint32_t stopped = ReadElementChain(
        first, [&](uint32_t id, uint32_t& next) { return ZTLayerObject::Open(db, table, scheme, id, owner, next); },
        [&](const std::shared_ptr<ZTLayerObject>& object) { objects.push_back(object); });
    if (unread) *unread = stopped;
    return objects;
}

void TellUnreachedLayerObjects(ZTDB& db, const std::shared_ptr<ZTCanvas>& canvas, const std::shared_ptr<ZTLayer>& root) {
    static const ZTString kMainId("MainId"), kLayerId("LayerId");
    auto array = canvas && canvas->GetScheme() ? canvas->GetScheme()->GetArray() : nullptr;
    auto scheme = array ? array->Find(kTable) : nullptr;
    ZTDBTable table;
    // The rows are filtered by their canvas key, so a scheme that does not carry this key gives
    // nothing to go through.
    if (!root || !scheme || !(scheme->GetOwnerKeyBits() & kOwnerCanvas) || !db.OpenExistingTable(table, kTable)) return;
    // Per layer of the tree, the objects its chain named: those read and the link it stopped at.
    std::map<uint32_t, std::pair<std::shared_ptr<ZTLayer>, std::set<uint32_t>>> named;
    ZTLayerIterator it(root);
    for (std::shared_ptr<ZTLayer> layer; it.Next(layer);) {
        auto& [held, ids] = named[layer->GetMainId()];
        held = layer;
        if (auto list = GetLayerObjectList(layer))
            for (const auto& object : *list)
                if (object) ids.insert(object->GetMainId());
        // The link where the chain stopped counts as named, so a row with that id does not by
        // itself make the layer unreached.
        ids.insert(layer->GetUIntOrZero(LayerParam::kLayerObjectUnreadLink));
    }
    ZTElementOwnerIds keys;
    canvas->ComputeKeys(keys);
    table.ClearConditions();
    AddOwnerKeyConditions(table, kOwnerCanvas, keys);
    ZTDBTableRow row;
    table.AttachRow(row, kDBNoRow);
    // Both start from the damaged mark and return to it after each row, so a row that lacks a
    // column cannot inherit the id of the row before it.
    uint32_t id = kDBDamagedLink, layerId = kDBDamagedLink;
    row.GetValue(kMainId, ZTDBRecvVariant::Link(&id));
    row.GetValue(kLayerId, ZTDBRecvVariant::Link(&layerId));
    std::set<uint32_t> unreached;
    table.ReadEachRow(row, [&] {
        // A row of a layer the tree does not show is that layer's, told with it.
        const auto found = row.GetReadResult(kLayerId) == 1 ? named.find(layerId) : named.end();
        // If the chain of layer 7 named 3 and 4 and a row 6 also belongs to layer 7, layer 7 is
        // noted. A row whose own id cannot be read counts as unreached too. The set holds a layer
        // once however many rows it has.
        if (found != named.end() && (row.GetReadResult(kMainId) != 1 || found->second.second.count(id) == 0))
            unreached.insert(layerId);
        id = layerId = kDBDamagedLink;
        return true;
    });
    row.ClearRequests();
    table.ClearConditions();
    const auto& told = canvas->GetUnreadParts();
    for (uint32_t layer : unreached) {
        const bool already = std::any_of(told.begin(), told.end(), [&](const SUnreadLayerPart& p) {
            return p.layerId == layer && p.part == ZTUnreadPart::kLayerObjects;
        });
        // The index finds an existing entry, since only layer ids found in named were put into
        // unreached.
        if (!already) ZTCanvas::NoteUnreadPart(named[layer].first, ZTUnreadPart::kLayerObjects);
    }
}

} // namespace Zantor
