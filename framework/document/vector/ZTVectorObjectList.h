#pragma once
// The objects of one kind (strokes, fills, balloons or rulers) of a vector layer, and the element that
// stores them: one row of "VectorObjectList" whose "VectorData" holds the list's stream. Every object
// comes from the list's pool, given at creation. A list that nobody edited writes back the very bytes it
// read, also where a later writer's record differs from what this writer would make.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/document/vector/ZTVectorList.h"
#include "framework/document/vector/ZTVectorObject.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTDB;
class ZTElementSchemeArray;
class ZTVectorDraw;
class ZTVectorManager;
struct SBrushDrawParam;

// How AppendTransformedCopies changes each copy.
struct SVectorCopySettings {
    // Called with each new copy; its bounds are recomputed after.
    std::function<void(ZTVectorObject*)> callback;
    int32_t dx = 0;
    int32_t dy = 0;
    double opacityFactor = 1.0;
    bool recolor = false;
    bool mapColors = false;
    bool threshold = false;
    ZTRGBColor colorA;
    ZTRGBColor colorB;
};

class ZTVectorObjectList : public ZTElement {
public:
    ~ZTVectorObjectList() override;

    // Finds or adds the table: owner keys 7, one "VectorData" column.
    static std::shared_ptr<ZTElementScheme> DeclareTable(ZTElementSchemeArray& schemes);
    // An element of the parent's file (none without a file) over the pool of its kind; poolOwner keeps
    // the pools alive as long as the list.
    static std::shared_ptr<ZTVectorObjectList> Create(const std::shared_ptr<ZTElement>& parent,
                                                      ZTVectorObjectPool* pool,
                                                      const std::shared_ptr<void>& poolOwner);
    // With keepId the copy takes the source's MainId.
    static std::shared_ptr<ZTVectorObjectList> CreateCopy(const std::shared_ptr<ZTElement>& parent,
                                                          const ZTVectorObjectList& source, ZTVectorManager* manager,
                                                          ZTVectorObjectPool* pool,
                                                          const std::shared_ptr<void>& poolOwner, bool keepId = false);
    // Empty when there is no such row. A damaged "VectorData" throws ZTException code 1 and makes no list.
    static std::shared_ptr<ZTVectorObjectList> ReadRecord(ZTDB& db, const std::shared_ptr<ZTElement>& parent,
                                                          uint32_t mainId, ZTVectorObjectPool* pool,
                                                          const std::shared_ptr<void>& poolOwner,
                                                          ZTVectorManager* manager);
    void WriteRecord(ZTDB& db, bool keep);

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    void NotifyChanged() override { m_changed = true; }

    // The value "VectorData" gets: the bytes read while the objects are as they were read, else the
    // objects written afresh.
    ZTData GetVectorData() const;
    // Replaces the objects by those of the value (the earlier storage form); code 1 when it is damaged.
    void SetVectorData(const ZTData& data, ZTVectorManager* manager);

    // ---- The objects ----
    ZTVectorObject* GetFirst() const { return m_objects.GetHead(); }
    ZTVectorObject* GetLast() const { return m_objects.GetTail(); }
    int32_t GetCount() const { return m_objects.GetCount(); }
    ZTVectorObjectPool* GetPool() const { return m_objects.GetPool(); }
    ZTVectorObject* AppendNew(ZTVectorManager* manager, uint32_t flags);
    // Null before: at the tail.
    ZTVectorObject* InsertNew(ZTVectorManager* manager, uint32_t flags, ZTVectorObject* before);
    void Remove(ZTVectorObject* object);
    void Clear();
    void CopyFrom(ZTVectorManager* manager, const ZTVectorObjectList& source, bool clearFirst);
    void AppendTransformedCopies(ZTVectorManager* manager, const ZTVectorObjectList& source,
                                 const SVectorCopySettings& settings);
    void TranslateObjects(int32_t dx, int32_t dy, bool selectedOnly, SRect& changed);
    SRect GetBounds(bool selectedOnly) const;
    // Each object in list order to the drawer's stroke operation, and to its fill (set-up) operation.
    void DrawObjects(ZTVectorDraw& drawer, const SBrushDrawParam& param) const;
    void PrepareObjects(ZTVectorDraw& drawer, const SBrushDrawParam& param) const;

private:
    ZTVectorObjectList(const ZTElementConstruction& construction, ZTVectorObjectPool* pool,
                       const std::shared_ptr<void>& poolOwner);
    // Remembers the value as stored together with the form this writer gives the objects now.
    void KeepStored(const ZTData& stored);

    std::weak_ptr<ZTVectorObjectList> m_self;
    // Declared before the objects, so that it goes after them.
    std::shared_ptr<void> m_poolOwner;
    ZTVectorList<ZTVectorObject> m_objects;
    ZTData m_stored;
    std::vector<uint8_t> m_storedForm;
    bool m_changed = false;
};

} // namespace Zantor
