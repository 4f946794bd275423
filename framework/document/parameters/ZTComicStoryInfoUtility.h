#pragma once
// The comic page's parameters: which story and page-number layers exist, the story information, the binding
// and the page's place in the book on the canvas; a layer's story-information kind and page side.
#include <cstdint>
#include <memory>

#include "framework/document/parameters/ZTProjectParameterFactory.h"

namespace Zantor {

class ZTComicStoryInfoUtility : public ZTProjectParameterFactory {
public:
    void CopyLayerParameters(std::shared_ptr<ZTLayerCopyParameterInfo> info) override;
    void WriteLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                              bool writeAll) override;
    void ReadLayerParameters(std::shared_ptr<ZTLayer> layer, ZTDB* db, ZTDBTableRow* row,
                             std::shared_ptr<void> extra) override;
    void DeclareLayerParameters(std::shared_ptr<ZTElementScheme> scheme) override;
    void CopyCanvasParameters(std::shared_ptr<ZTCanvas> destination, std::shared_ptr<ZTCanvas> source,
                              bool removeAbsent) override;
    void WriteCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t keep,
                               std::shared_ptr<void> extra) override;
    bool ReadCanvasParameters(std::shared_ptr<ZTCanvas> canvas, ZTDB* db, ZTDBTableRow* row, int32_t value,
                              std::shared_ptr<void> second, std::shared_ptr<void> third) override;
    void DeclareCanvasParameters(std::shared_ptr<ZTElementScheme> scheme) override;
};

// Registered last of the factories.
void RegisterComicStoryInfoUtility();

uint32_t IsComicRightPageLayer(const std::shared_ptr<ZTLayer>& layer);

} // namespace Zantor
