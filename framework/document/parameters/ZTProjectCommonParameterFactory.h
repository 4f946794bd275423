#pragma once
// The parameter factory of what every layer and canvas may carry whatever its kind: drawing colours, draft
// and reference marks, colour and preview colour types, render hook kinds, upper-mipmap drawing, bank items
// and layer objects on layers; the grid, tone-area switches and bank items on the canvas. Registered first,
// so its work precedes every other factory's.
#include <cstdint>
#include <memory>

#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/parameters/ZTProjectParameterFactory.h"
#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTCanvasItemBank;

class ZTProjectCommonParameterFactory : public ZTProjectParameterFactory {
public:
    explicit ZTProjectCommonParameterFactory(uint32_t option) : m_option(option) {}

    void RegisterLayerOperations(SLayerOperationTable* table) override;
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    std::shared_ptr<void> QueueLayerRecordWrites(std::shared_ptr<ZTLayer> layer, ZTDBTableRow* row, int32_t keep,
                                                 bool writeAll) override;
    void FinishLayerRecordWrites(std::shared_ptr<ZTLayer> layer, ZTDB* db, int32_t keep, bool writeAll,
                                 const std::shared_ptr<void>& queued) override;
    std::shared_ptr<void> QueueLayerRecordReads(std::shared_ptr<ZTLayer> layer, ZTDBTableRow* row) override;
    void TakeLayerRecordReads(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* recordRow,
                              const std::shared_ptr<void>& queued) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    void InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) override;
    void CollectReferencedItemUuids(std::shared_ptr<ZTLayer> layer, std::set<ZTUuid>* uuids) override;
    void CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                              bool removeAbsent) override;
    void WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                               std::shared_ptr<void> extra) override;
    bool ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t level2,
                              std::shared_ptr<void> second, std::shared_ptr<void> third) override;
    void ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas) override;
    void DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) override;

    uint32_t GetOption() const { return m_option; }

private:
    uint32_t m_option;
};

// Creates the factory with the option word and appends it to the manager's list.
void RegisterCommonParameterFactory(uint32_t option);
// Whether a common factory is in the manager's list.
bool HasCommonParameterFactory();
// The layer ids that belong to the common factory, whether it copies them or not.
bool IsCommonLayerParameterId(uint32_t id);

// The layer's bank items and, with the subtree, those of its children in index order.
void CollectLayerTreeBankItemUuids(const std::shared_ptr<ZTLayer>& layer, bool withSubtree, ZTUuidSet& uuids);
// Gives the destination bank a copy of every item the layer (or the one object) refers to that the source bank
// has and the destination bank lacks; items the destination has stay.
void CopyReferencedBankItems(const std::shared_ptr<ZTCanvasItemBank>& source, const std::shared_ptr<ZTLayer>& layer,
                             const std::shared_ptr<ZTLayerObject>& object,
                             const std::shared_ptr<ZTCanvasItemBank>& destination, bool withSubtree);

// x and y each rounded half away from zero with the tolerance 0.50000001.
SPoint RoundPointD(const SPointD& point);

// The kinds of layers, answered from the parameter map alone; a layer may be of several.
bool IsGradationFillLayer(const std::shared_ptr<ZTLayer>& layer);
bool IsFilterLayer(const std::shared_ptr<ZTLayer>& layer);
bool IsRulerLayer(const std::shared_ptr<ZTLayer>& layer);
bool Is3DLayer(const std::shared_ptr<ZTLayer>& layer);
bool IsResizableImageLayer(const std::shared_ptr<ZTLayer>& layer);
bool IsComicStoryLayer(const std::shared_ptr<ZTLayer>& layer);
bool IsComicNombreLayer(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
