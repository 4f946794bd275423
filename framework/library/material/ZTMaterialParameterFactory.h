#pragma once
// Kind-specific payload of a material file (embedded file, layered canvas, ...) is handled by utilities
// derived from this class; every registered utility sees every material and decides for itself.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTDB;
class ZTDBTableRow;
class ZTElementScheme;
class ZTMaterial;

class ZTMaterialParameterFactory {
public:
    virtual ~ZTMaterialParameterFactory() = default;

    // What the manager calls: the write and the read start the row with an empty queue, then each runs
    // the utility's own hook below.
    void OnMaterialWritten(const std::shared_ptr<ZTMaterial>& material, ZTDB& db, ZTDBTableRow& row, uint32_t flag);
    void OnMaterialRead(const std::shared_ptr<ZTMaterial>& material, ZTDB& db, ZTDBTableRow& row, uint32_t partial);
    void OnMaterialUnloaded(const std::shared_ptr<ZTMaterial>& material);
    void OnMaterialTablesDeclared(const std::shared_ptr<ZTElementScheme>& materialScheme);

    virtual void CopyParameters(std::shared_ptr<ZTMaterial> destination, std::shared_ptr<ZTMaterial> source);
    virtual void WriteParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row, uint32_t flag);
    virtual void ReadParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row, uint32_t partial);
    virtual void ReleaseParameters(std::shared_ptr<ZTMaterial> material);
    virtual void DeclareParameters(std::shared_ptr<ZTElementScheme> materialScheme);
};

// The one process-wide list of utilities, populated during start-up, then read lock-free.
void CreateMaterialParameterManager();
void DeleteMaterialParameterManager();
bool HasMaterialParameterManager();
void AddMaterialParameterListener(std::shared_ptr<ZTMaterialParameterFactory> factory);

// Each call runs the hook of every utility registered when it starts, in registration order; the row's
// queued requests are dropped before each utility's write or read.
void NotifyMaterialWritten(const std::shared_ptr<ZTMaterial>& material, ZTDB& db, ZTDBTableRow& row, uint32_t flag);
void NotifyMaterialRead(const std::shared_ptr<ZTMaterial>& material, ZTDB& db, ZTDBTableRow& row, uint32_t partial);
void NotifyMaterialUnloaded(const std::shared_ptr<ZTMaterial>& material);
void NotifyMaterialTablesDeclared(const std::shared_ptr<ZTElementScheme>& materialScheme);

} // namespace Zantor
