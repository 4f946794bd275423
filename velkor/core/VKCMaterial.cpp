/*
 * Bounds-checks the material's texture slots: outside 0 to kTextureSlotCount - 1 a read gives null
 * and a write is dropped.
 */
#include "velkor/core/VKCMaterial.h"

namespace Velkor {

std::shared_ptr<VKITexture> VKCMaterial::GetTexture(int32_t slot) const {
    return slot >= 0 && slot < kTextureSlotCount ? m_textures[size_t(slot)] : nullptr;
}

void VKCMaterial::SetTexture(int32_t slot, const std::shared_ptr<VKITexture>& texture) {
    if (slot >= 0 && slot < kTextureSlotCount) m_textures[size_t(slot)] = texture;
}

std::shared_ptr<VKIMaterial> CreateMaterial() { return std::make_shared<VKCMaterial>(); }

} // namespace Velkor
