#pragma once
// How much of a layer a layer material has to keep: the rectangle its content covers on the canvas, and
// whether a folder holds anything worth storing.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTLayer;

// The larger factor becomes exactly 1, keeping the ratio; false (outputs untouched) when neither exceeds 1.
bool LimitScaleToOne(double x, double y, double& limitedX, double& limitedY);
// Unites the layer's content rectangle on a canvas of width x height into out (expected empty). An image
// with free transform is measured at most at 100 % on its larger axis; fills and filters stand for a
// 256-pixel square, a gradation fill of several colours for the whole canvas.
void ComputeLayerBounds(SRect& out, const std::shared_ptr<ZTLayer>& layer, int32_t width, int32_t height,
                        bool recursive);
// Sets the flags (never back to 0) for a vector folder met, and for anything else holding content.
void InspectLayerContent(const std::shared_ptr<ZTLayer>& layer, int32_t& vectorFolder, int32_t& content);
// A folder: (vector only, empty) from what it holds, its mask counting as content; another layer is never
// vector only and is not empty when its mask holds data, else empty stays as the caller set it.
void ClassifyFolderForMaterial(const std::shared_ptr<ZTLayer>& layer, int32_t& vectorOnly, int32_t& empty);

} // namespace Zantor
