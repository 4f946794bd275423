#pragma once
// A one-bit mask: the most significant bit of each byte leftmost, a set bit meaning ink; rows of
// (width + 7) / 8 bytes without further padding.
#include <cstdint>
#include <memory>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTData.h"

namespace Zantor {

class ZTBitmap1Bit {
public:
    ZTBitmap1Bit();
    virtual ~ZTBitmap1Bit();

    // A new cleared buffer; the old one is dropped. False, the bitmap left empty, for a negative size or
    // one whose bytes pass what a buffer holds (2^31 - 1).
    bool Allocate(int32_t width, int32_t height);

    int32_t GetWidth() const noexcept { return m_width; }
    int32_t GetHeight() const noexcept { return m_height; }
    int32_t GetRowBytes() const noexcept { return m_rowBytes; }
    uint8_t* GetBits() noexcept { return m_bits; }
    const uint8_t* GetBits() const noexcept { return m_bits; }
    bool GetPixel(int32_t x, int32_t y) const noexcept {
        return (m_bits[size_t(y) * size_t(m_rowBytes) + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0;
    }

    // Columns left to right - 1 of rows top to bottom - 1; no clipping: the caller keeps them inside.
    void ClearRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Clipped to both bitmaps (whole row bytes count as inside).
    void CopyRect(int32_t x, int32_t y, int32_t width, int32_t height, const ZTBitmap1Bit& source, int32_t sourceX,
                  int32_t sourceY);
    static void AlignSpanToBytes(int32_t& left, int32_t& right);
    // Copies the source shifted by the offset into the rectangle (inside the clip), then grows (grow 1) or
    // shrinks (grow 0) its ink by the radius with a square, or in round mode a disc, stamped where the ink
    // has an edge.
    void CopyAndGrow(const ZTBitmap1Bit& source, int32_t radius, int32_t grow, const SRect& rect, int32_t offsetX,
                     int32_t offsetY, int32_t round, const SRect& clip);

private:
    void SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom, bool set);

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rowBytes = 0;
    std::shared_ptr<ZTData> m_buffer;
    uint8_t* m_bits = nullptr;
};

} // namespace Zantor
