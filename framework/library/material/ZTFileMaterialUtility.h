#pragma once
// The material utility of image-file materials: the embedded file and the tone settings.
#include <memory>

#include "framework/library/material/ZTMaterialParameterFactory.h"

namespace Zantor {

class ZTFileMaterial;
class ZTString;

constexpr int32_t kFileMaterialParameter = 100;
constexpr int32_t kFileMaterialType = 100;

class ZTFileMaterialUtility : public ZTMaterialParameterFactory {
public:
    void CopyParameters(std::shared_ptr<ZTMaterial> destination, std::shared_ptr<ZTMaterial> source) override;
    void WriteParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row, uint32_t flag) override;
    void ReadParameters(std::shared_ptr<ZTMaterial> material, ZTDB& db, ZTDBTableRow& row, uint32_t partial) override;
    void ReleaseParameters(std::shared_ptr<ZTMaterial> material) override;
    void DeclareParameters(std::shared_ptr<ZTElementScheme> materialScheme) override;
};

void RegisterFileMaterialUtility();
// Nothing is written: the caller saves the material. A missing file throws ZTFileException.
std::shared_ptr<ZTMaterial> CreateFileMaterial(const ZTString& materialPath, const ZTString& filePath,
                                               int32_t contentType);
std::shared_ptr<ZTFileMaterial> GetMaterialFileMaterial(const std::shared_ptr<ZTMaterial>& material);

} // namespace Zantor
