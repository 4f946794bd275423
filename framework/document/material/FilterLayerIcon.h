#pragma once
// The picture that stands for a filter layer, which has no pixels of its own, in a layer material's
// preview: one icon of the framework's package per filter kind.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTLayer;
class ZTPiece;
class ZTVOffscreen;

// The picture id of a filter kind (1 to 9); 0 for any other kind.
uint32_t GetFilterLayerIconId(int32_t filterKind);
// Empty for no layer, a layer that is no filter layer, a kind without an icon or a package without it.
std::shared_ptr<ZTPiece> GetFilterLayerIcon(const std::shared_ptr<ZTLayer>& layer);
// The icon at its own size centred on the target, cropped around its centre where it is larger.
void DrawFilterLayerIcon(const std::shared_ptr<ZTLayer>& layer, const std::shared_ptr<ZTVOffscreen>& target);

} // namespace Zantor
