#pragma once
// The light uniforms of one GLSL program: directional and point lights numbered separately, at most eight
// of each kind, and the light model's ambient colour. Locations are read once, when the block is made.
#include <array>
#include <cstdint>
#include <memory>

#include "framework/gl/ZT3DCOpenGLLighting.h"

namespace Zantor {

class ZT3DCOpenGLLightParams {
public:
    static constexpr int32_t kLightsPerKind = 8;
    static constexpr int32_t kFieldsPerKind = 11;
    static constexpr int32_t kModelAmbient = 2 * kFieldsPerKind * kLightsPerKind;  // 176

    // Every location asked of the program; a name it does not declare keeps -1.
    static std::shared_ptr<ZT3DCOpenGLLightParams> Create(uint32_t program);
    // Sends the lighting; the program must be current. Lights past eight of a kind are ignored, as the
    // program declares no more.
    bool Apply(const ZT3DCOpenGLLighting& lighting, const ZT3DMatrix4f& view);

    // Field f of directional light i is f * 8 + i; point-light fields follow at 11 * 8.
    int32_t GetLocation(int32_t index) const { return m_locations.at(size_t(index)); }
    const ZT3DMatrix4f& GetViewMatrix() const { return m_view; }

private:
    ZT3DMatrix4f m_view = kZT3DIdentity;
    std::array<int32_t, kModelAmbient + 1> m_locations;
};

// The light counts a GLSL program is built for: what Apply can send.
std::pair<int32_t, int32_t> ZT3DCappedLightCounts(const ZT3DCOpenGLLighting& lighting);

} // namespace Zantor
