#pragma once
// The smudged canvas colour that blur-mixing dabs paint with: the work image around each dab is copied
// into a bitmap, box-filtered with the stroke's blur radius and mixed with the previous dab's result, so
// that picked-up colour is dragged along the stroke. One per draw unit; no lock.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"

namespace Zantor {

class ZTBitmap;
class ZTVOffscreen;

class ZTBrushBlur {
public:
    virtual ~ZTBrushBlur();

    // Three side x side bitmaps of 16-bit channels in the layout (1, 17 or 33); false when they cannot be made.
    bool Allocate(int32_t side, int32_t layout);
    void Release();
    // The share of the previous result kept at each pixel, 0..1.
    void SetMixRatio(double ratio);
    // 0 when the rectangle misses the image.
    int32_t Sample(ZTVOffscreen& image, const SRect& dab, int32_t radius);
    // The result's pixel at image position (x, y): channels then alpha (blue, green, red, alpha; gray,
    // alpha; alpha), 16 bits each. Null outside the result.
    const uint16_t* PixelAt(int32_t x, int32_t y) const;

    int32_t GetSide() const { return m_side; }
    int32_t GetLayout() const { return m_layout; }
    const SRect& GetCurrentRect() const { return m_current; }

private:
    // One window pass along rows (horizontal) or columns over the current rectangle.
    void BoxPass(const ZTBitmap& source, ZTBitmap& target, bool vertical, bool mix);
    void MixWithoutBlur();
    uint16_t* Pixel(ZTBitmap& bitmap, int32_t x, int32_t y) const;

    std::shared_ptr<ZTBitmap> m_sample;
    std::shared_ptr<ZTBitmap> m_result;
    std::shared_ptr<ZTBitmap> m_pass;
    int32_t m_side = 0;
    int32_t m_layout = 0;
    int32_t m_radius = 0;
    int32_t m_ratio = 0;
    SRect m_current{0, 0, 0, 0};
    SRect m_previous{0, 0, 0, 0};
    int32_t m_originX = 0;
    int32_t m_originY = 0;
};

} // namespace Zantor
