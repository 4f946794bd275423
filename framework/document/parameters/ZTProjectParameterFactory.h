#pragma once
// The interface through which each kind of layer or feature keeps its own optional parameters of a
// project: it declares, writes, reads, copies and releases only its own values, when the document model
// asks every registered factory in turn (ZTProjectParameterManager).
#include <cstdint>
#include <memory>
#include <set>

namespace Zantor {

class ZTCanvas;
class ZTDB;
class ZTDBTable;
class ZTDBTableRow;
class ZTElementScheme;
class ZTLayer;
class ZTLayerObject;
class ZTUuid;
class ZTLayerCopyParameterInfo;
struct SCanvasFunctionsForPlugIn;
struct SLayerFunctionsForPlugIn;
// The plug-ins' canvas and layer function tables under the names the factories know them by.
using SCanvasOperationTable = SCanvasFunctionsForPlugIn;
using SLayerOperationTable = SLayerFunctionsForPlugIn;

class ZTProjectParameterFactory {
public:
    ZTProjectParameterFactory() = default;
    virtual ~ZTProjectParameterFactory();
    ZTProjectParameterFactory(const ZTProjectParameterFactory&) = delete;
    ZTProjectParameterFactory& operator=(const ZTProjectParameterFactory&) = delete;

    virtual void RegisterLayerOperations(SLayerOperationTable* table);
    virtual void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info);
    virtual void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                      int32_t keep, bool writeAll);
    virtual void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                                     std::shared_ptr<void> extra);
    // A factory may queue its columns of the layer's record on the record's own row, to be written or read
    // in the record's statement. The queue calls answer what the factory needs once that statement ran
    // (null: nothing queued, and the plain write or read follows as before); the finishing calls then take
    // the place of WriteLayerParameters and ReadLayerParameters.
    virtual std::shared_ptr<void> QueueLayerRecordWrites(std::shared_ptr<ZTLayer> layer, ZTDBTableRow* row,
                                                         int32_t keep, bool writeAll);
    virtual void FinishLayerRecordWrites(std::shared_ptr<ZTLayer> layer, ZTDB* db, int32_t keep, bool writeAll,
                                         const std::shared_ptr<void>& queued);
    virtual std::shared_ptr<void> QueueLayerRecordReads(std::shared_ptr<ZTLayer> layer, ZTDBTableRow* row);
    virtual void TakeLayerRecordReads(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* recordRow,
                                      const std::shared_ptr<void>& queued);
    virtual int32_t GetLayerItemCount(std::shared_ptr<ZTLayer> layer);
    virtual void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme);
    virtual void InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer);
    virtual bool IsLayerDrawable(std::shared_ptr<ZTLayer> layer);
    virtual void CollectReferencedItemUuids(std::shared_ptr<ZTLayer> layer, std::set<ZTUuid>* uuids);
    virtual void RegisterCanvasOperations(SCanvasOperationTable* table);
    virtual void CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                                      bool removeAbsent);
    virtual void WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row,
                                       int32_t keep, std::shared_ptr<void> extra);
    virtual bool ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row,
                                      int32_t value, std::shared_ptr<void> second, std::shared_ptr<void> third);
    virtual bool CompleteCanvasLoad(std::shared_ptr<ZTCanvas> canvas, std::shared_ptr<void> extra);
    virtual void ReleaseCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas);
    virtual void SuspendCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas);
    virtual void DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme);
    virtual void ResumeCanvasRuntimeData(std::shared_ptr<ZTCanvas> canvas);
    virtual void CopyLayerObjectParameters(std::shared_ptr<ZTLayerObject> destination,
                                           std::shared_ptr<ZTLayerObject> source, bool removeAbsent);
    virtual void WriteLayerObjectParameters(std::shared_ptr<ZTLayerObject> object, ZTDB* db,
                                            ZTDBTableRow* row, int32_t keep, bool writeAll);
    virtual void ReadLayerObjectParameters(std::shared_ptr<ZTLayerObject> object, ZTDB* db,
                                           ZTDBTableRow* row, std::shared_ptr<void> extra);
    virtual void DeclareLayerObjectParameters(std::shared_ptr<ZTElementScheme> scheme);
};

} // namespace Zantor
