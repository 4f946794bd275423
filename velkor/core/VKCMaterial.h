/*
 * A material held as plain values: colours, opacity, shininess, flags and shared textures start
 * from the defaults below and change only through the setters. Apart from the flag mask and the
 * slot check on textures, values are stored as given, and no setter notifies anyone.
 */
#pragma once
#include <array>

#include "velkor/core/VKIMaterial.h"

namespace Velkor {

class VKCMaterial final : public VKIMaterial {
public:
    VKDName GetName() const override { return m_name; }
    void SetName(const VKDName& name) override { m_name = name; }
    Imath::V3f GetAmbient() const override { return m_ambient; }
    Imath::V3f GetDiffuse() const override { return m_diffuse; }
    Imath::V3f GetSpecular() const override { return m_specular; }
    Imath::V3f GetEmission() const override { return m_emission; }
    void SetAmbient(const Imath::V3f& color) override { m_ambient = color; }
    void SetDiffuse(const Imath::V3f& color) override { m_diffuse = color; }
    void SetSpecular(const Imath::V3f& color) override { m_specular = color; }
    void SetEmission(const Imath::V3f& color) override { m_emission = color; }
    float GetOpacity() const override { return m_opacity; }
    float GetShininess() const override { return m_shininess; }
    void SetOpacity(float opacity) override { m_opacity = opacity; }
    void SetShininess(float shininess) override { m_shininess = shininess; }
    std::shared_ptr<VKITexture> GetTexture(int32_t slot) const override;
    void SetTexture(int32_t slot, const std::shared_ptr<VKITexture>& texture) override;
    uint32_t GetFlags() const override { return m_flags; }
    // Only the two lowest bits survive: 7 is stored as 3, and 4 as 0.
    void SetFlags(uint32_t flags) override { m_flags = flags & 3u; }

private:
    VKDName m_name;
    Imath::V3f m_ambient{0.2f, 0.2f, 0.2f};
    Imath::V3f m_diffuse{0.8f, 0.8f, 0.8f};
    Imath::V3f m_specular{1.0f, 1.0f, 1.0f};
    Imath::V3f m_emission{0.0f, 0.0f, 0.0f};
    float m_opacity = 1.0f;
    float m_shininess = 20.0f;
    // Slots start out null. Ownership is shared, so a texture lives at least as long as a slot
    // holds it.
    std::array<std::shared_ptr<VKITexture>, kTextureSlotCount> m_textures;
    uint32_t m_flags = 0;
};

} // namespace Velkor
