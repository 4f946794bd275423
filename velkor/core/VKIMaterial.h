#pragma once
// A material of the library: four colours, opacity, shininess, four texture slots and two flag bits.
// Meshes hold their materials in a list. Made by Velkor::CreateMaterial.
#include <cstdint>
#include <memory>

#include <Imath/ImathVec.h>

#include "velkor/core/VKDName.h"

namespace Velkor {

class VKITexture;

class VKIMaterial {
public:
    static constexpr int32_t kTextureSlotCount = 4;

    virtual ~VKIMaterial() = default;
    virtual VKDName GetName() const = 0;
    virtual void SetName(const VKDName& name) = 0;
    // RGB only; opacity is kept separately.
    virtual Imath::V3f GetAmbient() const = 0;
    virtual Imath::V3f GetDiffuse() const = 0;
    virtual Imath::V3f GetSpecular() const = 0;
    virtual Imath::V3f GetEmission() const = 0;
    virtual void SetAmbient(const Imath::V3f& color) = 0;
    virtual void SetDiffuse(const Imath::V3f& color) = 0;
    virtual void SetSpecular(const Imath::V3f& color) = 0;
    virtual void SetEmission(const Imath::V3f& color) = 0;
    virtual float GetOpacity() const = 0;
    virtual float GetShininess() const = 0;
    virtual void SetOpacity(float opacity) = 0;
    virtual void SetShininess(float shininess) = 0;
    // Slots 0 to 3; any other slot answers empty and sets nothing.
    virtual std::shared_ptr<VKITexture> GetTexture(int32_t slot) const = 0;
    virtual void SetTexture(int32_t slot, const std::shared_ptr<VKITexture>& texture) = 0;
    // The two flag bits (bits 0 and 1); files do not hold them.
    virtual uint32_t GetFlags() const = 0;
    virtual void SetFlags(uint32_t flags) = 0;
};

// Grey ambient 0.2, grey diffuse 0.8, grey specular 1.0, grey emission 0.0, opacity 1, shininess 20, no flags,
// no name and all four texture slots empty.
std::shared_ptr<VKIMaterial> CreateMaterial();

} // namespace Velkor
