/*
 * Keeps pooled vector objects in a list and moves them in and out of one blob column of a table
 * row. Reading decodes the blob into objects, then remembers the blob together with the bytes the
 * writer makes of those objects at that moment. Writing encodes the objects again and compares
 * with that remembered form, so an edit made directly on an object is noticed without a flag, and
 * a list that still encodes alike hands back its stored blob. Copies are built object by object
 * through the same append path as new objects.
 */
#include "framework/document/vector/ZTVectorObjectList.h"

#include <algorithm>

#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTElementScheme.h"
#include "framework/document/brush/ZTVectorDraw.h"
#include "framework/document/vector/ZTVectorData.h"

namespace Zantor {

namespace {

const ZTString kTable("VectorObjectList");
const ZTString kDataColumn("VectorData");
constexpr uint32_t kOwnerKeys = 7;
constexpr int32_t kBlobType = 4;
constexpr int32_t kLockType = 1;

// A missing owner, scheme or array gives null instead of failing, so a list can also be made for a
// parent without a scheme.
std::shared_ptr<ZTElementScheme> SchemeOf(const std::shared_ptr<ZTElement>& owner) {
    auto scheme = owner ? owner->GetScheme() : nullptr;
    auto array = scheme ? scheme->GetArray() : nullptr;
    return array ? array->Find(kTable) : nullptr;
}

std::vector<uint8_t> FormOf(const ZTVectorObjectList& list) {
    auto data = WriteVectorData(list);
    return std::vector<uint8_t>(data->GetBytes(), data->GetBytes() + data->GetSize());
}

// The sizes must be compared first: std::equal reads as many bytes from data as the vector holds.
bool SameBytes(const ZTData& data, const std::vector<uint8_t>& bytes) {
    return size_t(data.GetSize()) == bytes.size() && std::equal(bytes.begin(), bytes.end(), data.GetBytes());
}

} // namespace

ZTVectorObjectList::ZTVectorObjectList(const ZTElementConstruction& construction, ZTVectorObjectPool* pool,
                                       const std::shared_ptr<void>& poolOwner)
    : ZTElement(construction), m_poolOwner(poolOwner), m_objects(pool) {}

ZTVectorObjectList::~ZTVectorObjectList() = default;

std::shared_ptr<ZTElementScheme> ZTVectorObjectList::DeclareTable(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kTable, 0);
    // The column is added only while the table has no parameters, so a repeated call leaves an
    // existing table as it is.
    if (scheme->GetParameters().empty()) {
        scheme->SetOwnerKeys(kOwnerKeys);
        scheme->AddParameter(kDataColumn, kBlobType, 0, kLockType, 0);
    }
    return scheme;
}

std::shared_ptr<ZTVectorObjectList> ZTVectorObjectList::Create(const std::shared_ptr<ZTElement>& parent,
                                                               ZTVectorObjectPool* pool,
                                                               const std::shared_ptr<void>& poolOwner) {
    std::shared_ptr<ZTVectorObjectList> list(
        new ZTVectorObjectList(ZTElementConstruction{SchemeOf(parent), parent, 0}, pool, poolOwner));
    // GetSelf locks this pointer. It is set here because the constructor runs before a shared_ptr
    // exists, and it is weak because a shared one would make the list hold itself.
    list->m_self = list;
    return list;
}

std::shared_ptr<ZTVectorObjectList> ZTVectorObjectList::CreateCopy(const std::shared_ptr<ZTElement>& parent,
                                                                   const ZTVectorObjectList& source,
                                                                   ZTVectorManager* manager, ZTVectorObjectPool* pool,
                                                                   const std::shared_ptr<void>& poolOwner,
                                                                   bool keepId) {
    std::shared_ptr<ZTVectorObjectList> list(new ZTVectorObjectList(
        ZTElementConstruction{SchemeOf(parent), parent, keepId ? source.GetMainId() : 0}, pool, poolOwner));
    list->m_self = list;
    // The new list is empty, so there is nothing to clear first.
    list->CopyFrom(manager, source, false);
    // A copy that came out as the source's objects keeps the bytes the source keeps.
    if (FormOf(*list) == source.m_storedForm) {
        // The two fields go together: m_stored may stand for the objects only while they still
        // encode to m_storedForm. If the source was edited since it was read, the forms differ and
        // the old bytes are not taken over.
        list->m_stored = source.m_stored;
        list->m_storedForm = source.m_storedForm;
    }
    return list;
}

std::shared_ptr<ZTVectorObjectList> ZTVectorObjectList::ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& parent,
                                                                   uint32_t mainId, ZTVectorObjectPool* pool,
                                                                   const std::shared_ptr<void>& poolOwner,
                                                                   ZTVectorManager* manager) {
    auto scheme = SchemeOf(parent);
    ZTDBTable table;
    ZTDBTableRow row;
    if (!db.OpenExistingTable(table, kTable) || !FindLinkedElementRow(table, row, scheme, mainId, parent)) return nullptr;
    std::shared_ptr<ZTVectorObjectList> list(
        new ZTVectorObjectList(ZTElementConstruction{scheme, parent, mainId}, pool, poolOwner));
    list->m_self = list;
    auto data = std::make_shared<ZTData>();
    row.GetValue(kDataColumn, data);
    list->ReadUnknownParameters(db, table, row, false);
    ReadVectorData(*data, manager, *list);
    // Has to follow ReadVectorData, because the remembered form is made from the objects as they
    // are now.
    list->KeepStored(*data);
    return list;
}

void ZTVectorObjectList::KeepStored(const ZTData& stored) {
    m_stored = stored;
    m_storedForm = FormOf(*this);
}

// Say the blob read has 120 bytes and this writer would make 100 of the same objects. m_storedForm
// holds the 100, and as long as encoding gives those 100 again, the 120 go back. Once an object is
// moved, the fresh bytes are returned instead.
ZTData ZTVectorObjectList::GetVectorData() const {
    auto current = WriteVectorData(*this);
    if (SameBytes(*current, m_storedForm)) return m_stored;
    return *current;
}

void ZTVectorObjectList::SetVectorData(const ZTData& data, ZTVectorManager* manager) {
    Clear();
    ReadVectorData(data, manager, *this);
    KeepStored(data);
    // KeepStored has just made the value equal to m_stored, so WriteRecord's byte comparison would
    // see no difference. This flag is what gets the row written.
    m_changed = true;
}

void ZTVectorObjectList::WriteRecord(ZTDB& db, bool keep) {
    const ZTData value = GetVectorData();
    const bool same = value.GetSize() == m_stored.GetSize() &&
                      std::equal(value.GetBytes(), value.GetBytes() + value.GetSize(), m_stored.GetBytes());
    // The write is skipped only if the row is current, no change was notified and the bytes are
    // equal; each of the three can force it alone.
    if (IsRowCurrent() && !m_changed && same) return;
    ZTDBTable table;
    db.OpenTable(table, kTable);
    ZTDBTableRow row;
    bool added = false;
    // Leaves before anything is reset, so a pending change is still pending at the next call.
    if (!GetRow(table, keep, row, added)) return;
    row.SetValue(kDataColumn, ZTDBVariant(std::make_shared<ZTData>(value)));
    WriteUnknownParameters(db, table, row, added);
    ResetDirty(keep);
    // The bytes just written become the new baseline for later comparisons.
    if (!same) KeepStored(value);
    // With keep the flag stays set, so the next call writes again.
    if (!keep) m_changed = false;
}

ZTVectorObject* ZTVectorObjectList::AppendNew(ZTVectorManager* manager, uint32_t flags) {
    return InsertNew(manager, flags, nullptr);
}

ZTVectorObject* ZTVectorObjectList::InsertNew(ZTVectorManager* manager, uint32_t flags, ZTVectorObject* before) {
    ZTVectorObject* object = m_objects.InsertNew(before);
    // The pool builds objects without arguments, so the manager and the flags arrive here, when
    // the object is already linked into the list.
    object->Init(manager, flags);
    return object;
}

void ZTVectorObjectList::Remove(ZTVectorObject* object) {
    if (object) m_objects.Remove(object);
}

void ZTVectorObjectList::Clear() { m_objects.Clear(); }

void ZTVectorObjectList::CopyFrom(ZTVectorManager* manager, const ZTVectorObjectList& source, bool clearFirst) {
    // Copying a list onto itself would clear the objects before they are read, or, without
    // clearing, append behind the walk so that it never reaches the end.
    if (&source == this) return;
    if (clearFirst) Clear();
    for (const ZTVectorObject* o = source.GetFirst(); o; o = o->GetNextLink())
        AppendNew(manager, o->GetFlags() & ZTVectorObject::kStoredBits)->CopyFrom(*o);
}

void ZTVectorObjectList::AppendTransformedCopies(ZTVectorManager* manager, const ZTVectorObjectList& source,
                                                 const SVectorCopySettings& settings) {
    if (&source == this) return;
    for (const ZTVectorObject* o = source.GetFirst(); o; o = o->GetNextLink()) {
        ZTVectorObject* copy = AppendNew(manager, o->GetFlags() & ZTVectorObject::kStoredBits);
        copy->CopyFrom(*o);
        // Collects the area that the calls below report; it is not passed on to the caller.
        SRect changed{0, 0, 0, 0};
        if (settings.callback) {
            settings.callback(copy);
            copy->UpdateBounds(changed);
        }
        if (settings.dx != 0 || settings.dy != 0) copy->Translate(settings.dx, settings.dy, changed);
        // Taken from the source's opacity, so a value set by the callback is replaced. Only the
        // top is capped: 0.8 with factor 1.5 gives 1.2 and is stored as 1.0.
        copy->opacity = std::min(1.0, o->opacity * settings.opacityFactor);
        // Recolouring wins over mapping when both are set, and it gives the main and the sub
        // colour the same colorA.
        if (settings.recolor) {
            copy->SetMainColor(settings.colorA);
            copy->SetSubColor(settings.colorA);
        } else if (settings.mapColors) {
            copy->MapColors(settings.colorA, settings.colorB, settings.threshold);
        }
    }
}

void ZTVectorObjectList::TranslateObjects(int32_t dx, int32_t dy, bool selectedOnly, SRect& changed) {
    for (ZTVectorObject* o = GetFirst(); o; o = o->GetNextLink())
        if (!selectedOnly || (o->GetFlags() & ZTVectorObject::kSelected)) o->Translate(dx, dy, changed);
}

SRect ZTVectorObjectList::GetBounds(bool selectedOnly) const {
    // Stays the zero rectangle when the list is empty or nothing is selected in a selected-only
    // call.
    SRect bounds{0, 0, 0, 0};
    for (const ZTVectorObject* o = GetFirst(); o; o = o->GetNextLink())
        if (!selectedOnly || (o->GetFlags() & ZTVectorObject::kSelected)) bounds.Union(o->GetBounds());
    return bounds;
}

void ZTVectorObjectList::DrawObjects(ZTVectorDraw& drawer, const SBrushDrawParam& param) const {
    for (ZTVectorObject* o = GetFirst(); o; o = o->GetNextLink()) drawer.DrawStroke(o, param);
}

void ZTVectorObjectList::PrepareObjects(ZTVectorDraw& drawer, const SBrushDrawParam& param) const {
    for (ZTVectorObject* o = GetFirst(); o; o = o->GetNextLink()) drawer.DrawFill(o, param);
}

} // namespace Zantor
