/*
 * Holds one layer's vector objects in up to four lists and makes each list, and the pools behind
 * them, on first need. An insert first asks whether the manager's kind and the slot's damage
 * record allow it, then makes the list if it is missing, then lets the list create the object.
 * Reads go through one helper that notes the stored id of a list it could not take. Inserting,
 * copying in and writing all consult that id, so the stored row is linked again on save instead of
 * being replaced. Lists and manager share the memory manager, since objects must go back to a
 * living pool.
 */
#include "framework/document/vector/ZTVectorManager.h"

#include "framework/db/ZTDB.h"
#include "framework/foundation/ZTException.h"
#include "framework/document/canvas/ZTLayer.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/vector/ZTVectorBalloon.h"
#include "framework/document/vector/ZTVectorData.h"
#include "framework/document/vector/ZTVectorDataReader.h"
#include "framework/document/vector/ZTVectorFill.h"
#include "framework/document/vector/ZTVectorMemoryManager.h"
#include "framework/document/vector/ZTVectorObjectList.h"
#include "framework/document/vector/ZTVectorRuler.h"
#include "framework/document/vector/ZTVectorStroke.h"
#include "framework/document/vector/ZTVectorTransformInfo.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

namespace {

// Manager kinds.
constexpr int32_t kPlainKind = 0;
constexpr int32_t kBalloonKind = 1;
constexpr int32_t kOverlayKind = 2;
constexpr int32_t kMaskKind = 3;
constexpr int32_t kScratchKind = 4;
constexpr int32_t kRulerKind = 5;
// The kind bits each list adds to the caller's flags.
constexpr uint32_t kListFlags[ZTVectorManager::kSlotCount] = {
    ZTVectorObject::kStroke, ZTVectorObject::kFill | ZTVectorObject::kClosed,
    ZTVectorObject::kBalloon | ZTVectorObject::kClosed, ZTVectorObject::kRuler};

} // namespace

// Makes no list and no pool. The layer and the brush styles are held weakly, so the manager does
// not keep them alive, and each lock() may yield null.
ZTVectorManager::ZTVectorManager(const std::weak_ptr<ZTElement>& layer,
                                 const std::weak_ptr<ZTBrushStyleManager>& brushStyles, int32_t kind)
    : m_brushStyles(brushStyles), m_layer(layer), m_kind(kind) {}

// The lists go while m_memory is still held, so their objects return to pools that exist. A list
// that someone else still shares outlives this loop.
ZTVectorManager::~ZTVectorManager() {
    for (auto& list : m_lists) list.reset();
}

// The pointer stays owned by the manager. After this call m_memory is set, which code that passes
// m_memory on relies on.
ZTVectorMemoryManager* ZTVectorManager::GetMemoryManager() {
    if (!m_memory) m_memory = std::make_shared<ZTVectorMemoryManager>();
    return m_memory.get();
}

// Null means either an index outside 0 to 3 or a slot whose list was not made or was left out as
// damaged. Otherwise the caller shares ownership of the list.
std::shared_ptr<ZTVectorObjectList> ZTVectorManager::GetList(int32_t list) const {
    return list >= 0 && list < kSlotCount ? m_lists[list] : nullptr;
}

// In these getters a missing list reads like an empty one: no first object and a count of 0.
ZTVectorObject* ZTVectorManager::FirstStroke() const { return m_lists[kStroke] ? m_lists[kStroke]->GetFirst() : nullptr; }
ZTVectorObject* ZTVectorManager::FirstFill() const { return m_lists[kFill] ? m_lists[kFill]->GetFirst() : nullptr; }
ZTVectorObject* ZTVectorManager::FirstBalloon() const {
    return m_lists[kBalloon] ? m_lists[kBalloon]->GetFirst() : nullptr;
}
ZTVectorObject* ZTVectorManager::FirstRuler() const { return m_lists[kRuler] ? m_lists[kRuler]->GetFirst() : nullptr; }
int32_t ZTVectorManager::StrokeCount() const { return m_lists[kStroke] ? m_lists[kStroke]->GetCount() : 0; }
int32_t ZTVectorManager::FillCount() const { return m_lists[kFill] ? m_lists[kFill]->GetCount() : 0; }
int32_t ZTVectorManager::BalloonCount() const { return m_lists[kBalloon] ? m_lists[kBalloon]->GetCount() : 0; }

// The range test comes before the array access, and an index out of range ends in the default
// case. A damaged slot refuses objects whatever the kind is. Otherwise kind 0 takes strokes and
// fills, kind 3 only balloons, kind 5 only rulers, and kind 4 all four.
bool ZTVectorManager::Admits(int32_t list) const {
    if (list >= 0 && list < kSlotCount && m_damagedIds[list] != 0) return false;
    switch (list) {
    case kStroke:
    case kFill: return m_kind == kPlainKind || m_kind == kOverlayKind || m_kind == kScratchKind;
    case kBalloon: return m_kind == kBalloonKind || m_kind == kMaskKind || m_kind == kScratchKind;
    case kRuler: return m_kind == kScratchKind || m_kind == kRulerKind;
    default: return false;
    }
}

// Also makes the memory manager if needed. Every value other than the first three slots gives the
// ruler pool, so the caller must pass a valid slot.
ZTVectorObjectPool* ZTVectorManager::PoolOf(int32_t list) {
    ZTVectorMemoryManager* memory = GetMemoryManager();
    switch (list) {
    case kStroke: return memory->GetStrokePool();
    case kFill: return memory->GetFillPool();
    case kBalloon: return memory->GetBalloonPool();
    default: return memory->GetRulerPool();
    }
}

// A damaged slot stays empty. In any other slot a list already there is replaced, not kept, so
// callers that want to keep it go through EnsureList.
void ZTVectorManager::CreateList(int32_t list) {
    if (m_damagedIds[list] != 0) return;
    m_lists[list] = ZTVectorObjectList::Create(m_layer.lock(), PoolOf(list), m_memory);
}

// The slot must not be marked damaged: CreateList would then leave it null and the dereference
// would fail. Insert tests this through Admits, AppendTransformedCopies by its own check.
ZTVectorObjectList& ZTVectorManager::EnsureList(int32_t list) {
    if (!m_lists[list]) CreateList(list);
    return *m_lists[list];
}

// The slot's own bits are added to the caller's, so a fill made with flags 0 still carries kFill
// and kClosed. RemoveObject later finds the list by these bits.
ZTVectorObject* ZTVectorManager::Insert(int32_t list, uint32_t flags, ZTVectorObject* before) {
    if (!Admits(list)) return nullptr;
    return EnsureList(list).InsertNew(this, flags | kListFlags[list], before);
}

// The downcast holds because the stroke slot's pool builds ZTVectorStroke elements; the three
// inserts below rest on the same pairing of slot and pool. A refused insert passes through as
// null.
ZTVectorStroke* ZTVectorManager::InsertStroke(uint32_t flags, ZTVectorObject* before) {
    return static_cast<ZTVectorStroke*>(Insert(kStroke, flags, before));
}
ZTVectorFill* ZTVectorManager::InsertFill(uint32_t flags, ZTVectorObject* before) {
    return static_cast<ZTVectorFill*>(Insert(kFill, flags, before));
}
ZTVectorBalloon* ZTVectorManager::InsertBalloon(uint32_t flags, ZTVectorObject* before) {
    return static_cast<ZTVectorBalloon*>(Insert(kBalloon, flags, before));
}
ZTVectorRuler* ZTVectorManager::InsertRuler(uint32_t flags, ZTVectorObject* before) {
    return static_cast<ZTVectorRuler*>(Insert(kRuler, flags, before));
}

// The first matching bit decides, so flags with both the stroke and the fill bit make a stroke.
// Flags without a kind bit give null, the same answer as a kind that refuses the object.
ZTVectorObject* ZTVectorManager::InsertObject(uint32_t flags, ZTVectorObject* before) {
    if (flags & ZTVectorObject::kStroke) return InsertStroke(flags, before);
    if (flags & ZTVectorObject::kFill) return InsertFill(flags, before);
    if (flags & ZTVectorObject::kBalloon) return InsertBalloon(flags, before);
    if (flags & ZTVectorObject::kRuler) return InsertRuler(flags, before);
    return nullptr;
}

// The list is chosen from the object's own flags, not by searching, so the object must belong to
// this manager. Balloons take a path of their own because their groups need mending first.
void ZTVectorManager::RemoveObject(ZTVectorObject* object) {
    if (!object) return;
    const uint32_t flags = object->GetFlags();
    if (flags & (ZTVectorObject::kStroke | ZTVectorObject::kFill)) {
        const int32_t list = (flags & ZTVectorObject::kStroke) ? kStroke : kFill;
        if (m_lists[list]) m_lists[list]->Remove(object);
    } else if (flags & ZTVectorObject::kBalloon) {
        RemoveBalloon(object);
    } else if ((flags & ZTVectorObject::kRuler) && m_lists[kRuler]) {
        m_lists[kRuler]->Remove(object);
    }
}

void ZTVectorManager::RemoveBalloon(ZTVectorObject* object) {
    if (!object || !m_lists[kBalloon]) return;
    // The follower is looked up and changed before the removal, while the object is still linked.
    // With root A followed by members B and C, removing A clears kMember on B, and C stays a
    // member of the group B now leads. Removing B instead changes no flag, and C simply follows A.
    auto* next = dynamic_cast<ZTVectorBalloon*>(object->GetNextLink());
    if (!object->IsLinkedToPrevious() && next && next->IsLinkedToPrevious())
        next->balloonFlags &= ~ZTVectorBalloon::kMember;
    m_lists[kBalloon]->Remove(object);
}

// Copying onto itself is refused, since replace would clear the very list being read. Kinds that
// do not match, such as 0 and 4, leave this manager unchanged without a report.
void ZTVectorManager::CopyFrom(const ZTVectorManager& source, bool replace) {
    if (&source == this) return;
    const bool plainPair = (m_kind == kPlainKind && source.m_kind == kOverlayKind) ||
                           (m_kind == kOverlayKind && source.m_kind == kPlainKind);
    if (m_kind != source.m_kind && !plainPair) return;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        // Objects copied into a damaged slot would not be saved, because WriteList hands back the
        // stored id there.
        if (m_damagedIds[i] != 0) continue;
        const auto& from = source.m_lists[i];
        if (from && from->GetCount() > 0) {
            if (!m_lists[i]) {
                // The pool is fetched first because PoolOf makes m_memory when there is none, and
                // the new list must receive a set pointer.
                ZTVectorObjectPool* pool = PoolOf(i);
                m_lists[i] = ZTVectorObjectList::CreateCopy(m_layer.lock(), *from, this, pool, m_memory);
            } else {
                m_lists[i]->CopyFrom(this, *from, replace);
            }
        } else if (replace && m_lists[i]) {
            // With replace, an empty or missing source list empties this one too. Without it, the
            // present objects stay.
            m_lists[i]->Clear();
        }
    }
}

void ZTVectorManager::AppendTransformedCopies(const ZTVectorManager& source, const SVectorCopySettings& settings) {
    if (&source == this) return;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const auto& from = source.m_lists[i];
        if (!from || from->GetCount() == 0) continue;
        // Fills are taken only by kinds 2 and 4, so a plain manager of kind 0 receives the strokes
        // of the source but not its fills.
        if (i == kFill && m_kind != kOverlayKind && m_kind != kScratchKind) continue;
        if (m_damagedIds[i] != 0) continue;
        EnsureList(i).AppendTransformedCopies(this, *from, settings);
    }
}

void ZTVectorManager::TranslateObjects(int32_t dx, int32_t dy, bool selectedOnly, SRect& changed) {
    for (const auto& list : m_lists)
        if (list) list->TranslateObjects(dx, dy, selectedOnly, changed);
}

SRect ZTVectorManager::GetBounds(bool selectedOnly) const {
    SRect bounds{0, 0, 0, 0};
    for (const auto& list : m_lists)
        if (list) bounds.Union(list->GetBounds(selectedOnly));
    return bounds;
}

void ZTVectorManager::TransformObjects(ZTVectorTransformInfo& transformer, int32_t dx, int32_t dy, bool selectedOnly,
                                       SRect& changed) {
    // Locked once for the whole walk, so the styles stay alive until the last object is
    // transformed.
    const auto styles = m_brushStyles.lock();
    for (const auto& list : m_lists) {
        if (!list) continue;
        for (ZTVectorObject* o = list->GetFirst(); o; o = o->GetNextLink()) {
            if (selectedOnly && !(o->GetFlags() & ZTVectorObject::kSelected)) continue;
            transformer.TransformObject(o, 1.0, dx, dy, styles);
            // Follows the transform, since the bounds have to describe the new shape; changed is
            // passed on from object to object through all the lists.
            o->UpdateBounds(changed);
        }
    }
}

// The copy is linked into no list, so counts, walks and saves do not see it. It has to go back
// through ReleaseTransformedCopy on this same manager, whose pools it came from.
ZTVectorObject* ZTVectorManager::MakeTransformedCopy(const ZTVectorObject& source, ZTVectorTransformInfo& transformer,
                                                     double scale, int32_t dx, int32_t dy) {
    ZTVectorMemoryManager* memory = GetMemoryManager();
    const uint32_t flags = source.GetFlags();
    ZTVectorObjectPool* pool = (flags & ZTVectorObject::kStroke)    ? memory->GetStrokePool()
                               : (flags & ZTVectorObject::kFill)    ? memory->GetFillPool()
                               : (flags & ZTVectorObject::kBalloon) ? memory->GetBalloonPool()
                                                                    : memory->GetRulerPool();
    ZTVectorObject* copy = pool->New();
    copy->Init(this, flags & ZTVectorObject::kStoredBits);
    copy->CopyFrom(source);
    transformer.TransformObject(copy, scale, dx, dy, m_brushStyles.lock());
    // The changed area is dropped here, because the source object has not moved; only the copy's
    // own bounds matter.
    SRect changed{0, 0, 0, 0};
    copy->UpdateBounds(changed);
    return copy;
}

// Picks the pool by the same order of bits as MakeTransformedCopy, so the copy's kind bits must
// not change in between, or it would go to a pool of another type.
void ZTVectorManager::ReleaseTransformedCopy(ZTVectorObject* copy) {
    if (!copy || !m_memory) return;
    const uint32_t flags = copy->GetFlags();
    ZTVectorObjectPool* pool = (flags & ZTVectorObject::kStroke)    ? m_memory->GetStrokePool()
                               : (flags & ZTVectorObject::kFill)    ? m_memory->GetFillPool()
                               : (flags & ZTVectorObject::kBalloon) ? m_memory->GetBalloonPool()
                                                                    : m_memory->GetRulerPool();
    pool->Delete(copy);
}

bool ZTVectorManager::HasObjects() const {
    for (const auto& list : m_lists)
        if (list && list->GetCount() > 0) return true;
    return false;
}

// Three outcomes: a damaged slot with stored id 57 writes nothing and gives back 57; a present
// list is written and its id is read afterwards; a missing list leaves id as the caller set it.
void ZTVectorManager::WriteList(ZTDB& db, bool keep, int32_t slot, uint32_t& id) {
    if (m_damagedIds[slot] != 0) {
        // Left as stored: the row keeps the objects this reader could not take.
        id = m_damagedIds[slot];
    } else if (m_lists[slot]) {
        m_lists[slot]->WriteRecord(db, keep);
        id = m_lists[slot]->GetMainId();
    }
}

void ZTVectorManager::WriteLists(ZTDB& db, bool keep, uint32_t ids[kListCount]) {
    for (int32_t i = 0; i < kListCount; ++i) WriteList(db, keep, i, ids[i]);
}

void ZTVectorManager::WriteRulerList(ZTDB& db, bool keep, uint32_t& rulerId) { WriteList(db, keep, kRuler, rulerId); }

template <class Read>
std::shared_ptr<ZTVectorObjectList> ZTVectorManager::ReadOrEmpty(int32_t slot, uint32_t storedId, Read&& read) {
    // The list stays null both when the value is damaged and when read finds nothing. Exceptions
    // with any other code go on to the caller.
    std::shared_ptr<ZTVectorObjectList> list;
    try {
        list = read();
    } catch (const ZTException& e) {
        // A damaged value empties its own list only, and its row stays in the file as it was.
        if (e.GetCode() != ZTVectorDataReader::kDamagedCode) throw;
    }
    // So does a stored link that finds no row (its row's keys damaged): the save writes the link back.
    if (!list && storedId != 0) {
        // Slot 2 sets bit 4. The stored id is what closes the slot to inserts and copies, and
        // nothing here resets it. With a stored id of 0 neither is set, and the slot stays open.
        m_damagedLists |= 1u << slot;
        m_damagedIds[slot] = storedId;
    }
    return list;
}

void ZTVectorManager::ReadLists(ZTDB& db, const uint32_t ids[kListCount]) {
    auto layer = m_layer.lock();
    for (int32_t i = 0; i < kListCount; ++i) {
        // An id of 0 leaves the slot as it is, including a list already there.
        if (ids[i] == 0) continue;
        ZTVectorObjectPool* pool = PoolOf(i);
        m_lists[i] =
            ReadOrEmpty(i, ids[i], [&] { return ZTVectorObjectList::ReadRecord(db, layer, ids[i], pool, m_memory, this); });
    }
}

void ZTVectorManager::ReadRulerList(ZTDB& db, uint32_t rulerId) {
    if (rulerId == 0) return;
    // Fetched before the read so that m_memory is set when the lambda passes it on.
    ZTVectorObjectPool* pool = PoolOf(kRuler);
    m_lists[kRuler] =
        ReadOrEmpty(kRuler, rulerId, [&] { return ZTVectorObjectList::ReadRecord(db, m_layer.lock(), rulerId, pool, m_memory, this); });
}

void ZTVectorManager::ReadListsFromData(const std::shared_ptr<ZTData> streams[kListCount]) {
    for (int32_t i = 0; i < kListCount; ++i) {
        // Unlike ReadLists, this empties each slot first, so a missing stream also drops an older
        // list.
        m_lists[i].reset();
        if (!streams[i]) continue;
        // Filled before it is kept: a damaged stream leaves no half-read list behind.
        m_lists[i] = ReadOrEmpty(i, 0, [&] {
            auto list = ZTVectorObjectList::Create(m_layer.lock(), PoolOf(i), m_memory);
            list->SetVectorData(*streams[i], this);
            return list;
        });
    }
}

// Slots without a list are passed over. The objects themselves are not removed here.
void ZTVectorManager::MarkListsRemoved() {
    for (const auto& list : m_lists)
        if (list) list->MarkRemoved();
}

// A null layer, a missing parameter, a null manager and any kind but 0 all give false; the tests
// run in that order so that nothing null is dereferenced.
bool IsNormalVectorLayer(const std::shared_ptr<ZTLayer>& layer) {
    std::shared_ptr<ZTVectorManager> manager;
    return layer && layer->GetParameter(LayerParam::kVectorData, manager) && manager && manager->GetKind() == kPlainKind;
}

} // namespace Zantor
