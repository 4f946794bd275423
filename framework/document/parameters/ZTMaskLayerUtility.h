#pragma once
// Comic frame folders as layer parameters: the frame-line mipmap (1100, an element of its own linked from
// "ComicFrameLineMipmap"), the frame line's colour type (1110), its preview colour type (1111) and the
// switch that draws it through the preview colour type (1112).
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"

namespace Zantor {

class ZTMipmap;

class ZTMaskLayerUtility : public ZTProjectParameterFactory {
public:
    explicit ZTMaskLayerUtility(uint32_t flag);

    // A destination's own frame-line mipmap is reused only when absent parameters are removed.
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    // The columns only with write-all; the frame-line mipmap writes its own record either way.
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    void InvalidateLayerCaches(std::shared_ptr<ZTLayer> layer) override;
    // False when the layer's special render is of type 10 or 11.
    bool IsLayerDrawable(std::shared_ptr<ZTLayer> layer) override;

private:
    uint32_t m_flag;
};

void RegisterMaskLayerUtility(uint32_t flag);

std::shared_ptr<ZTMipmap> GetComicFrameLineMipmap(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
