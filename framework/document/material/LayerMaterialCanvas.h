#pragma once
// Questions about a layer material's canvas: which layer stands for it, and how its layers are made ready
// before they are written into a material file of their own.
#include <memory>

namespace Zantor {

class ZTCanvas;
class ZTLayer;

// The direct child of the root folder that holds the first layer, in iterator order, not marked with
// type bit 0x100 (the root folder when that layer is the root); empty without a layer tree or match.
std::shared_ptr<ZTLayer> FindCanvasTopLayer(const std::shared_ptr<ZTCanvas>& canvas);
// A folder drawn from vector data: special render type 14 and a vector manager of the mask kind (3);
// with requireObjects its vector data must hold an object too.
bool IsVectorFolder(const std::shared_ptr<ZTLayer>& layer, bool requireObjects);
// Drops every mipmap's reduced levels, which a material file does not keep, and marks the images the
// file must receive whole as modified.
void PrepareCanvasForStore(const std::shared_ptr<ZTCanvas>& canvas);

} // namespace Zantor
