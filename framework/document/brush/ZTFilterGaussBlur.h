#pragma once
// Blurs a rectangle of an 8-bit tiled image in place with a separable Gaussian of integer weights and
// exact integer normalisation, given the reach (the distance at which the curve falls to 1/255). Works in
// 64-pixel strips copied into two plain bitmaps; made for one call.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBitmap;
class ZTVOffscreen;

class ZTFilterGaussBlur {
public:
    virtual ~ZTFilterGaussBlur();

    // False, changing nothing, for images whose channels are not one byte, or when a strip fails.
    bool Apply(const std::shared_ptr<ZTVOffscreen>& image, const SRect& rect, double reach);
    bool BuildKernel(double reach);

    int32_t GetRadius() const { return m_radius; }
    const std::vector<uint32_t>& GetWeights() const { return m_weights; }

    // One line of each kind, from source to destination pixels; range: positions along and across.
    void BlurRows1(const uint8_t* source, uint8_t* destination, int32_t stride, const SRect& range) const;
    void BlurRows2(const uint8_t* source, uint8_t* destination, int32_t stride, const SRect& range) const;
    void BlurRows4(const uint8_t* source, uint8_t* destination, int32_t stride, const SRect& range) const;
    void BlurColumns1(const uint8_t* source, uint8_t* destination, int32_t stride, const SRect& range) const;
    void BlurColumns2(const uint8_t* source, uint8_t* destination, int32_t stride, const SRect& range) const;
    void BlurColumns4(const uint8_t* source, uint8_t* destination, int32_t stride, const SRect& range) const;

    bool BlurRowStrip(const SRect& strip, ZTVOffscreen& image, ZTBitmap& source, ZTBitmap& destination);
    bool BlurColumnStrip(const SRect& strip, ZTVOffscreen& image, ZTBitmap& source, ZTBitmap& destination);

private:
    template <int32_t Bytes>
    void BlurLine(const uint8_t* source, uint8_t* destination, ptrdiff_t step, int32_t count) const;
    bool BlurStrip(const SRect& strip, ZTVOffscreen& image, ZTBitmap& source, ZTBitmap& destination, bool columns);

    SRect m_limit{0, 0, 0, 0};
    int32_t m_radius = 0;
    std::vector<uint32_t> m_weights;
};

} // namespace Zantor
