#pragma once
// The three builders that end a conversion: a 3D model embedded in a file material or copied with its side files,
// the layers of a canvas as a layer material, and a canvas as a page, layer or empty template. Each makes a new
// package, registers it, and fills the new material's path; a build that fails leaves nothing behind.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"
#include "hub/import/RDMaterialPackage.h"

namespace Zantor {
class ZTCanvas;
class ZTLayer;
class ZTMaterialManager;
class ZTMaterialModel;
class ZTPiece;
} // namespace Zantor

namespace Zantor::Rhodane {

enum EBuildAnswer : int32_t { kBuildFailed = 0, kBuildMade = 1, kBuildSkipped = 3 };

inline constexpr int32_t kContentTypeLayer = -1;
inline constexpr int32_t kContentTypePageTemplate = 170;
inline constexpr int32_t kContentTypeLayerTemplate = 171;
inline constexpr int32_t kContentType3DModel = 200;

// The file set holds the model file first; with nothing at picturePath the framework's model picture stands in.
int32_t Build3DModelMaterial(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& baseFolder,
                             const RDSharedPathList& fileSet, const ZTString& picturePath, const ZTString& tagText,
                             const ZTString& name, int32_t writeOption, int32_t notify, ZTString& outPath);
// One file: a file material holding it; several: copies below "data" under their paths relative to the first's
// folder. A copy that fails fails the build.
std::shared_ptr<ZTMaterialModel> BuildFileMaterialPackage(
    const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& baseFolder, const RDSharedPathList& fileSet,
    const ZTString& name, const ZTString& extension, const std::shared_ptr<ZTPiece>& picture, int32_t contentType,
    const RDSharedPathList& tags, const ZTString& tagText, const RDSharedPathList& systemTags, int32_t uploadable, int32_t notify);
int32_t BuildLayerMaterial(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& baseFolder,
                           const std::vector<std::shared_ptr<ZTLayer>>& layers, const std::shared_ptr<ZTCanvas>& canvas,
                           const ZTString& tagText, const ZTString& name, int32_t writeOption, int32_t pictureFlag,
                           int32_t notify, ZTString& outPath);
// 3, nothing written, for a canvas whose crop frame has its bit 0 set.
int32_t BuildTemplateMaterial(const std::shared_ptr<ZTMaterialManager>& manager, const ZTString& baseFolder,
                              const std::shared_ptr<ZTCanvas>& canvas, const ZTString& tagText, const ZTString& name,
                              int32_t writeOption, int32_t notify, ZTString& outPath);

} // namespace Zantor::Rhodane
