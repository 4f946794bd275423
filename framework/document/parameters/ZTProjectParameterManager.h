#pragma once
// The one list of parameter factories, in registration order, and the broadcasts that hand each call of
// the document model to every factory of the list.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "framework/document/parameters/ZTProjectParameterFactory.h"

namespace Zantor {

class ZTProjectParameterManager {
public:
    using CreateCallback = std::shared_ptr<void> (*)();

    virtual ~ZTProjectParameterManager();

    static void CreateGlobal();
    static void DestroyGlobal();
    static ZTProjectParameterManager* GetGlobal();
    const std::vector<std::shared_ptr<ZTProjectParameterFactory>>& GetFactories() const { return m_factories; }
    // Nothing without a manager.
    static void RegisterFactory(const std::shared_ptr<ZTProjectParameterFactory>& factory);
    static void SetCreateCallback(CreateCallback callback);
    // Empty without a manager or a callback.
    static std::shared_ptr<void> CreateByCallback();

    static void BroadcastRegisterLayerOperations(SLayerOperationTable* table);
    static void BroadcastCopyLayerParameters(const std::shared_ptr<ZTLayerCopyParameterInfo>& info);
    // What each factory queued on a layer record's row, by its place in the list.
    using LayerRecordQueue = std::vector<std::shared_ptr<void>>;
    // Every factory's columns queued on the record's row, which keeps what is queued on it already.
    static void BroadcastQueueLayerRecordWrites(const std::shared_ptr<ZTLayer>& layer, ZTDBTableRow* recordRow,
                                                int32_t keep, bool writeAll, LayerRecordQueue& queued);
    static void BroadcastQueueLayerRecordReads(const std::shared_ptr<ZTLayer>& layer, ZTDBTableRow* recordRow,
                                               LayerRecordQueue& queued);
    // With a queue, a factory that queued finishes instead, in its place in the list; the others write or
    // read through row.
    static void BroadcastWriteLayerParameters(const std::shared_ptr<ZTLayer>& layer, ZTDB* db,
                                              ZTDBTableRow* row, int32_t keep, bool writeAll,
                                              const LayerRecordQueue* queued = nullptr);
    static void BroadcastReadLayerParameters(const std::shared_ptr<ZTLayer>& layer, ZTDB* db,
                                             ZTDBTableRow* row, const std::shared_ptr<void>& extra,
                                             ZTDBTableRow* recordRow = nullptr, const LayerRecordQueue* queued = nullptr);
    static void BroadcastDeclareLayerParameters(const std::shared_ptr<ZTElementScheme>& scheme);
    static void BroadcastInvalidateLayerCaches(const std::shared_ptr<ZTLayer>& layer);
    static void BroadcastRegisterCanvasOperations(SCanvasOperationTable* table);
    static void BroadcastCopyCanvasParameters(const std::shared_ptr<ZTCanvas>& destination,
                                              const std::shared_ptr<ZTCanvas>& source, bool removeAbsent);
    static void BroadcastWriteCanvasParameters(const std::shared_ptr<ZTCanvas>& canvas, ZTDB* db,
                                               ZTDBTableRow* row, int32_t keep, const std::shared_ptr<void>& extra);
    // Stops at the first factory that answers false.
    static bool BroadcastReadCanvasParameters(const std::shared_ptr<ZTCanvas>& canvas, ZTDB* db,
                                              ZTDBTableRow* row, int32_t value, const std::shared_ptr<void>& second,
                                              const std::shared_ptr<void>& third);
    static bool BroadcastCompleteCanvasLoad(const std::shared_ptr<ZTCanvas>& canvas,
                                            const std::shared_ptr<void>& extra);
    static void BroadcastReleaseCanvasRuntimeData(const std::shared_ptr<ZTCanvas>& canvas);
    static void BroadcastSuspendCanvasRuntimeData(const std::shared_ptr<ZTCanvas>& canvas);
    static void BroadcastDeclareCanvasParameters(const std::shared_ptr<ZTElementScheme>& scheme);
    static void BroadcastCopyLayerObjectParameters(const std::shared_ptr<ZTLayerObject>& destination,
                                                   const std::shared_ptr<ZTLayerObject>& source, bool removeAbsent);
    static void BroadcastWriteLayerObjectParameters(const std::shared_ptr<ZTLayerObject>& object, ZTDB* db,
                                                    ZTDBTableRow* row, int32_t keep, bool writeAll);
    static void BroadcastReadLayerObjectParameters(const std::shared_ptr<ZTLayerObject>& object, ZTDB* db,
                                                   ZTDBTableRow* row, const std::shared_ptr<void>& extra);
    static void BroadcastDeclareLayerObjectParameters(const std::shared_ptr<ZTElementScheme>& scheme);

private:
    ZTProjectParameterManager() = default;
    // Calls f on each factory registered when the broadcast began, each held for its call; a row given
    // starts every factory with an empty queue. Stops at the first false.
    template <class F>
    static bool ForEach(ZTDBTableRow* row, F f);

    std::vector<std::shared_ptr<ZTProjectParameterFactory>> m_factories;
    CreateCallback m_createCallback = nullptr;
};

} // namespace Zantor
