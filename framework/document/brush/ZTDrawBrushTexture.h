#pragma once
// Modulates a brush's per-pixel density with a tiled texture pattern (paper grain and the like). Set up
// once per stroke, begun and ended around every dab (or composite), and asked per pixel. One per draw
// unit; no lock.
#include <cstdint>
#include <memory>

namespace Zantor {

class ZTVOffscreen;
class ZTVOffscreenAccessor;
struct SBrushTextureSetting;

class ZTDrawBrushTexture {
public:
    ZTDrawBrushTexture();
    virtual ~ZTDrawBrushTexture();

    // originX, originY: the stroke's origin.
    void Setup(const SBrushTextureSetting& settings, int32_t originX, int32_t originY);
    // strength: 1.15, the dab's flow or the stroke's opacity.
    void Begin(double density, int32_t strength);
    void End();
    // The textured density (0 to 0x8000) of density a at image pixel (x, y).
    int32_t Apply(int32_t a, int32_t x, int32_t y);
    void Release();

    // 0 to 255, the texel value before inversion.
    int32_t Sample(int32_t x, int32_t y);
    int32_t GetMean() const { return m_mean; }

private:
    int32_t Texel(int64_t column, int64_t row);

    ZTVOffscreen* m_image = nullptr;
    std::shared_ptr<ZTVOffscreen> m_imageRef;
    int32_t m_kind = 0;
    int32_t m_density = 1024;
    int32_t m_strength = 1024;
    int32_t m_keepValues = 0;
    int64_t m_m1 = 0;
    int64_t m_m2 = int64_t(1) << 32;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bilinear = 0;
    int32_t m_meanRelative = 0;
    int32_t m_mean = 0;
    std::unique_ptr<ZTVOffscreenAccessor> m_accessor;
};

} // namespace Zantor
