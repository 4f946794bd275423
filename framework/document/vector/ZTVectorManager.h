#pragma once
// The vector data of a layer (layer parameter 20): its kind (0 plain vector, 1 balloon, 2 the overlay of an
// image-material layer, 3 mask and frame layers, 4 the scratch manager, 5 ruler layers), its stroke, fill,
// balloon and ruler lists and the pools their objects come from. Each kind admits only some objects.
#include <cstdint>
#include <memory>

#include "framework/document/vector/ZTVectorPool.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBrushStyleManager;
class ZTDB;
class ZTData;
class ZTElement;
class ZTLayer;
class ZTVectorBalloon;
class ZTVectorFill;
class ZTVectorMemoryManager;
class ZTVectorObject;
class ZTVectorObjectList;

class ZTVectorRuler;
class ZTVectorStroke;
class ZTVectorDraw;
class ZTVectorTransformInfo;
class ZTVOffscreen;
struct SBrushDrawParam;
struct SVectorCopySettings;

class ZTVectorManager {
public:
    // The three lists stored with the layer row come first; the ruler list is stored on its own.
    enum List : int32_t { kStroke = 0, kFill = 1, kBalloon = 2, kListCount = 3, kRuler = 3, kSlotCount = 4 };

    ZTVectorManager(const std::weak_ptr<ZTElement>& layer, const std::weak_ptr<ZTBrushStyleManager>& brushStyles,
                    int32_t kind);
    virtual ~ZTVectorManager();
    ZTVectorManager(const ZTVectorManager&) = delete;
    ZTVectorManager& operator=(const ZTVectorManager&) = delete;

    int32_t GetKind() const { return m_kind; }
    // Bit n for each list n whose stored value was damaged when it was read: that list was left out. Its
    // row stays linked from the layer (WriteLists gives its stored id back) and the slot takes no objects,
    // so that nothing takes the stored objects' place.
    uint32_t GetDamagedLists() const { return m_damagedLists; }
    std::weak_ptr<ZTBrushStyleManager> GetBrushStyleManager() const { return m_brushStyles; }
    ZTVectorMemoryManager* GetMemoryManager();
    std::shared_ptr<ZTVectorObjectList> GetList(int32_t list) const;

    ZTVectorObject* FirstStroke() const;
    ZTVectorObject* FirstFill() const;
    ZTVectorObject* FirstBalloon() const;
    ZTVectorObject* FirstRuler() const;
    int32_t StrokeCount() const;
    int32_t FillCount() const;
    int32_t BalloonCount() const;
    void CreateStrokeList() { CreateList(kStroke); }
    void CreateFillList() { CreateList(kFill); }
    void CreateBalloonList() { CreateList(kBalloon); }
    void CreateRulerList() { CreateList(kRuler); }

    // Null when the kind does not admit the object.
    ZTVectorStroke* NewStroke(uint32_t flags) { return InsertStroke(flags, nullptr); }
    ZTVectorFill* NewFill(uint32_t flags) { return InsertFill(flags, nullptr); }
    ZTVectorBalloon* NewBalloon(uint32_t flags) { return InsertBalloon(flags, nullptr); }
    ZTVectorRuler* NewRuler(uint32_t flags) { return InsertRuler(flags, nullptr); }
    ZTVectorStroke* InsertStroke(uint32_t flags, ZTVectorObject* before);
    ZTVectorFill* InsertFill(uint32_t flags, ZTVectorObject* before);
    ZTVectorBalloon* InsertBalloon(uint32_t flags, ZTVectorObject* before);
    ZTVectorRuler* InsertRuler(uint32_t flags, ZTVectorObject* before);
    // By the kind bit of flags: 1, then 2, then 8, then 4.
    ZTVectorObject* NewObject(uint32_t flags) { return InsertObject(flags, nullptr); }
    ZTVectorObject* InsertObject(uint32_t flags, ZTVectorObject* before);
    void RemoveObject(ZTVectorObject* object);
    // The balloon that follows a removed root becomes the root of its group.
    void RemoveBalloon(ZTVectorObject* object);

    // Only between equal kinds, or kinds 0 and 2. Where this manager has a list of its own, replace
    // clears it first and else the copies are appended.
    void CopyFrom(const ZTVectorManager& source, bool replace);
    void AppendTransformedCopies(const ZTVectorManager& source, const SVectorCopySettings& settings);
    void TranslateObjects(int32_t dx, int32_t dy, bool selectedOnly, SRect& changed);
    SRect GetBounds(bool selectedOnly) const;
    void TransformObjects(ZTVectorTransformInfo& transformer, int32_t dx, int32_t dy, bool selectedOnly,
                          SRect& changed);
    // A transformed copy of one object for drawing; hand it back with ReleaseTransformedCopy.
    ZTVectorObject* MakeTransformedCopy(const ZTVectorObject& source, ZTVectorTransformInfo& transformer, double scale,
                                        int32_t dx, int32_t dy);
    void ReleaseTransformedCopy(ZTVectorObject* copy);
    // Whether any list holds an object.
    bool HasObjects() const;

    // ---- Drawing passes of a layer render (ZTVectorManagerDraw.cpp) ----
    // Kind 1: the balloons' fills, then their lines; other kinds: fills, then strokes. Rulers never.
    void DrawObjects(ZTVectorDraw& drawer, const std::shared_ptr<ZTVOffscreen>& target, const SRect& area,
                     int32_t originX, int32_t originY) const;
    // Whether a stroke meeting the area refreshed its walk; a stroke that cannot be refreshed clears more
    // and ends the probe. Without strokes: false with more at 1.
    bool ProbeStrokes(ZTVectorDraw& drawer, const std::shared_ptr<ZTVOffscreen>& target, const SRect& area,
                      int32_t originX, int32_t originY, int32_t& more) const;
    // Transformed copies drawn in place of the objects, which stay as they are.
    void DrawTransformedObjects(ZTVectorDraw& drawer, const std::shared_ptr<ZTVOffscreen>& target,
                                ZTVectorTransformInfo& transformer, double scale, int32_t dx, int32_t dy,
                                const SRect& area, int32_t originX, int32_t originY);
    // Mask and frame layers (kind 3) only: the balloons' fills (prepare) or their lines.
    void DrawBalloonPass(ZTVectorDraw& drawer, const SBrushDrawParam& param, bool prepare) const;
    void DrawTransformedBalloonPass(ZTVectorDraw& drawer, const SBrushDrawParam& param,
                                    ZTVectorTransformInfo& transformer, int32_t dx, int32_t dy, bool prepare);

    // Writes the stroke, fill and balloon lists into "VectorObjectList"; ids gets each written list's
    // element id, a damaged list's stored id, and keeps what the caller put there for a missing list.
    void WriteLists(ZTDB& db, bool keep, uint32_t ids[kListCount]);
    void WriteRulerList(ZTDB& db, bool keep, uint32_t& rulerId);
    // An id of 0 reads no list. A damaged stream throws ZTException code 1.
    void ReadLists(ZTDB& db, const uint32_t ids[kListCount]);
    void ReadRulerList(ZTDB& db, uint32_t rulerId);
    // The earlier form, a stream per list held in the layer's row; an empty pointer makes no list.
    void ReadListsFromData(const std::shared_ptr<ZTData> streams[kListCount]);
    // Every list is marked removed, so that a save drops its row.
    void MarkListsRemoved();

private:
    // A stored id of 0 (the earlier form, a stream in the layer's row) has no row to keep linked.
    template <class Read>
    std::shared_ptr<ZTVectorObjectList> ReadOrEmpty(int32_t slot, uint32_t storedId, Read&& read);
    void WriteList(ZTDB& db, bool keep, int32_t slot, uint32_t& id);

    bool Admits(int32_t list) const;
    ZTVectorObjectList& EnsureList(int32_t list);
    void CreateList(int32_t list);
    ZTVectorObjectPool* PoolOf(int32_t list);
    ZTVectorObject* Insert(int32_t list, uint32_t flags, ZTVectorObject* before);
    // Shared with the lists, so that pools outlive every list that still holds objects.
    std::shared_ptr<ZTVectorMemoryManager> m_memory;
    std::shared_ptr<ZTVectorObjectList> m_lists[kSlotCount];
    std::weak_ptr<ZTBrushStyleManager> m_brushStyles;
    std::weak_ptr<ZTElement> m_layer;
    int32_t m_kind;
    // The stored ids of the lists left out as damaged, 0 for the others.
    uint32_t m_damagedIds[kSlotCount] = {};
    uint32_t m_damagedLists = 0;
};

// Whether the layer has vector data (layer parameter 20) of a plain vector layer (kind 0).
bool IsNormalVectorLayer(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
