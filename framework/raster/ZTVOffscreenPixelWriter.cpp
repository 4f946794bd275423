#include "framework/raster/ZTVOffscreenPixelWriter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/raster/ZTLuminance.h"

namespace Zantor {

namespace {

uint32_t Mix(uint32_t old, uint32_t value, uint32_t weight, uint32_t full) {
    return uint32_t((uint64_t(old) * (full - weight) + uint64_t(weight) * value) / full);
}

// The colour values a writer may touch: blue, green, red as far as the layout has them.
int32_t WritableValues(const ZTVBlockDataLayout& layout) { return std::min(3, layout.ChannelImageCount); }

// The luminance of a colour at the channel depth, rounded half up.
uint32_t GrayOf(uint32_t red, uint32_t green, uint32_t blue, uint32_t full) {
    return uint32_t(Luminance(red, green, blue, full) * full + 0.50000001);
}

// Mixes the colour values toward the given ones (or toward their XOR with the old ones) by weight; the
// pixel becomes opaque.
void MixPixel(const ZTVBlockDataLayout& l, uint8_t* a, uint8_t* c, uint32_t weight, uint32_t blue, uint32_t green,
              uint32_t red, bool xorValues) {
    if (!a || !c || weight == 0) return;
    const int32_t d = l.ChannelBytes;
    const uint32_t full = ChannelMaximum(d);
    const uint32_t values[3] = {blue, green, red};
    for (int32_t k = 0; k < WritableValues(l); ++k) {
        const uint32_t old = ReadChannelValue(c + k * d, d);
        const uint32_t target = xorValues ? old ^ values[k] : values[k];
        WriteChannelValue(c + k * d, d, weight >= full ? target : Mix(old, target, weight, full));
    }
    WriteChannelValue(a, d, full);
}

struct Area {
    int32_t x, y, width, height;  // inside the block
};

template <class T>
T* AlphaAt(const ZTVBlockDataLayout& l, uint8_t* data, int32_t x, int32_t y) {
    return reinterpret_cast<T*>(data + size_t(y) * size_t(l.OffsetAlphaRowBytes) + size_t(x) * sizeof(T));
}

template <class T>
T* ImageAt(const ZTVBlockDataLayout& l, uint8_t* data, int32_t x, int32_t y) {
    return reinterpret_cast<T*>(data + size_t(l.OffsetImageBlockBytes) + size_t(y) * size_t(l.OffsetImageRowBytes) +
                                size_t(x) * size_t(l.OffsetImagePixelBytes));
}

// Calls row(first, count) for each row of a plane with `values` values a pixel; a full-width area is one
// run over all its rows, since the rows of a plane lie back to back.
template <class T, class Row>
void ForEachRun(const ZTVBlockDataLayout& l, const Area& a, T* first, int32_t values, Row row) {
    const size_t perRow = size_t(l.HorizontalBlockWide) * size_t(values);
    if (a.width == l.HorizontalBlockWide) {
        row(first, perRow * size_t(a.height));
        return;
    }
    for (int32_t j = 0; j < a.height; ++j) row(first + perRow * size_t(j), size_t(a.width) * size_t(values));
}

// From this many bytes on a run is filled by the string store, as the C library's memset fills from its
// own threshold on; shorter runs by vector stores, which start faster.
constexpr size_t kStringStoreFrom = 2048;

// n bytes (a multiple of size) of one pixel's size bytes (1, 2, 4, 8 or 16) repeated from p on.
void FillPixelPattern(uint8_t* p, size_t n, const uint8_t* pixel, size_t size) {
    if (std::all_of(pixel + 1, pixel + size, [&](uint8_t b) { return b == pixel[0]; })) {
        std::memset(p, pixel[0], n);
        return;
    }
    uint8_t unit[16];
    for (size_t i = 0; i < 16; i += size) std::memcpy(unit + i, pixel, size);
    size_t i = 0;
#if defined(__x86_64__)
    if (size <= 8 && n >= kStringStoreFrom) {
        uint64_t word;
        std::memcpy(&word, unit, 8);
        uint8_t* to = p;
        size_t words = n / 8;
        asm volatile("rep stosq" : "+D"(to), "+c"(words) : "a"(word) : "memory");
        i = n & ~size_t(7);
    }
#endif
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(unit));
    for (; i + 16 <= n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
    // The pixel's size divides i, so the unit starts in phase at p + i.
    std::memcpy(p + i, unit, n - i);
}

template <class T>
void FillPlane(const ZTVBlockDataLayout& l, const Area& a, T* first, int32_t values, T value) {
    ForEachRun(l, a, first, values, [&](T* p, size_t n) {
        FillPixelPattern(reinterpret_cast<uint8_t*>(p), n * sizeof(T), reinterpret_cast<const uint8_t*>(&value), sizeof(T));
    });
}

// n bytes of a 32-bit pattern (in memory order from p on) with non-temporal stores between plain ends.
void StreamPattern(uint8_t* p, size_t n, uint32_t pattern) {
    uint8_t bytes[4];
    std::memcpy(bytes, &pattern, 4);
    size_t i = 0;
    for (; i < n && (reinterpret_cast<uintptr_t>(p + i) & 15) != 0; ++i) p[i] = bytes[i & 3];
    uint32_t rotated;
    const uint8_t shifted[4] = {bytes[i & 3], bytes[(i + 1) & 3], bytes[(i + 2) & 3], bytes[(i + 3) & 3]};
    std::memcpy(&rotated, shifted, 4);
    const __m128i v = _mm_set1_epi32(int32_t(rotated));
    for (; i + 64 <= n; i += 64) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + i), v);
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + i + 16), v);
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + i + 32), v);
        _mm_stream_si128(reinterpret_cast<__m128i*>(p + i + 48), v);
    }
    for (; i < n; ++i) p[i] = bytes[i & 3];
    // Later plain stores and other threads must see these in order.
    _mm_sfence();
}

template <class T>
void FillArea(const ZTVBlockDataLayout& l, uint8_t* data, const Area& a, const SVColorValue& color,
              const uint32_t* alpha32, bool stream) {
    using Wide = std::conditional_t<sizeof(T) == 4, uint64_t, uint32_t>;
    constexpr int32_t bytes = int32_t(sizeof(T));
    constexpr Wide full = std::numeric_limits<T>::max();
    const int32_t kind = l.ChannelOrder & 0x70;
    const uint32_t red = ChannelAtDepth(color.red, bytes), green = ChannelAtDepth(color.green, bytes),
                   blue = ChannelAtDepth(color.blue, bytes);
    const T gray = T(GrayOf(red, green, blue, uint32_t(full)));
    T* alpha = AlphaAt<T>(l, data, a.x, a.y);
    if (alpha32) {
        if (kind == 0x40) return;
        const Wide weight = ChannelAtDepth(*alpha32, bytes);
        if (kind == 0) {
            FillPlane<T>(l, a, alpha, 1, T(weight));
            return;
        }
        if (weight == 0) return;
        const auto mix = [&](T old, Wide value) { return T((Wide(old) * (full - weight) + weight * value) / full); };
        T* image = ImageAt<T>(l, data, a.x, a.y);
        const size_t alphaRow = size_t(l.HorizontalBlockWide);
        const size_t imageRow = size_t(l.OffsetImageRowBytes) / sizeof(T);
        const size_t step = size_t(l.OffsetImagePixelBytes) / sizeof(T);
        for (int32_t j = 0; j < a.height; ++j) {
            T* ar = alpha + alphaRow * size_t(j);
            T* ir = image + imageRow * size_t(j);
            for (int32_t i = 0; i < a.width; ++i, ir += step) {
                if (kind == 0x10) {
                    ir[0] = mix(ir[0], gray);
                } else {
                    ir[0] = mix(ir[0], blue);
                    ir[1] = mix(ir[1], green);
                    ir[2] = mix(ir[2], red);
                }
                ar[i] = T(full);
            }
        }
        return;
    }
    if (stream && bytes == 1) {
        ForEachRun(l, a, alpha, 1, [&](T* p, size_t n) { StreamPattern(reinterpret_cast<uint8_t*>(p), n, 0xFFFFFFFFu); });
    } else {
        FillPlane<T>(l, a, alpha, 1, T(full));
    }
    if (kind == 0x10) {
        FillPlane<T>(l, a, ImageAt<T>(l, data, a.x, a.y), 1, gray);
    } else if (kind == 0x20) {
        T* image = ImageAt<T>(l, data, a.x, a.y);
        // Blue, green, red and 255 in memory order, made once for the whole area.
        const T pixel[4] = {T(blue), T(green), T(red), T(255)};
        ForEachRun(l, a, image, 4, [&](T* p, size_t n) {
            if (stream && bytes == 1) {
                uint32_t pattern;
                std::memcpy(&pattern, pixel, 4);
                StreamPattern(reinterpret_cast<uint8_t*>(p), n, pattern);
            } else {
                FillPixelPattern(reinterpret_cast<uint8_t*>(p), n * sizeof(T), reinterpret_cast<const uint8_t*>(pixel),
                                 sizeof(pixel));
            }
        });
    }
}

void Fill(ZTVOffscreenCursor& cursor, const Area& a, const SVColorValue& color, const uint32_t* alpha32,
          bool stream = false) {
    const ZTVBlockDataLayout& l = cursor.GetLayout();
    uint8_t* data = cursor.GetBlockData();
    if (!data || a.width <= 0 || a.height <= 0) return;
    switch (l.ChannelBytes) {
    case 1: FillArea<uint8_t>(l, data, a, color, alpha32, stream); break;
    case 2: FillArea<uint16_t>(l, data, a, color, alpha32, false); break;
    case 4: FillArea<uint32_t>(l, data, a, color, alpha32, false); break;
    default: break;
    }
}

} // namespace

void ZTVOffscreenPixelWriter::SetPixel(ZTVOffscreenCursor& cursor, uint32_t alpha, uint32_t blue, uint32_t green,
                                       uint32_t red) {
    uint8_t* a = cursor.GetAlphaAddress();
    uint8_t* c = cursor.GetColorAddress();
    if (!a || !c) return;
    const ZTVBlockDataLayout& l = cursor.GetLayout();
    const int32_t d = l.ChannelBytes;
    const uint32_t values[3] = {blue, green, red};
    for (int32_t k = 0; k < WritableValues(l); ++k) WriteChannelValue(c + k * d, d, values[k]);
    if (d == 1 && l.ChannelImageCount == 4) c[3] = uint8_t(alpha);
    WriteChannelValue(a, d, alpha);
}

void ZTVOffscreenPixelWriter::SetAlpha(ZTVOffscreenCursor& cursor, uint32_t alpha) {
    if (uint8_t* a = cursor.GetAlphaAddress()) WriteChannelValue(a, cursor.GetLayout().ChannelBytes, alpha);
}

void ZTVOffscreenPixelWriter::BlendPixelAnyForm(ZTVOffscreenCursor& cursor, uint32_t weight, uint32_t blue,
                                                uint32_t green, uint32_t red) {
    MixPixel(cursor.GetLayout(), cursor.GetAlphaAddress(), cursor.GetColorAddress(), weight, blue, green, red, false);
}

void ZTVOffscreenPixelWriter::BlendPixel8AnyValue(const ZTVPixel8& pixel, uint32_t weight, uint32_t blue,
                                                  uint32_t green, uint32_t red) {
    static const ZTVBlockDataLayout color8 = [] {
        ZTVBlockDataLayout l;
        ZTVBlockDataLayout::Init8Bit(l, 33);
        return l;
    }();
    MixPixel(color8, pixel.alpha, pixel.color, weight, blue, green, red, false);
}

void ZTVOffscreenPixelWriter::BlendValue(ZTVOffscreenCursor& cursor, uint32_t weight, uint32_t value) {
    uint8_t* a = cursor.GetAlphaAddress();
    uint8_t* c = cursor.GetColorAddress();
    const ZTVBlockDataLayout& l = cursor.GetLayout();
    if (!a || !c || weight == 0 || l.ChannelImageCount == 0) return;
    const int32_t d = l.ChannelBytes;
    const uint32_t full = ChannelMaximum(d);
    WriteChannelValue(c, d, weight >= full ? value : Mix(ReadChannelValue(c, d), value, weight, full));
    WriteChannelValue(a, d, full);
}

void ZTVOffscreenPixelWriter::CompositePixel(ZTVOffscreenCursor& cursor, uint32_t alpha, uint32_t blue,
                                             uint32_t green, uint32_t red) {
    uint8_t* a = cursor.GetAlphaAddress();
    uint8_t* c = cursor.GetColorAddress();
    const ZTVBlockDataLayout& l = cursor.GetLayout();
    const int32_t d = l.ChannelBytes;
    const uint32_t full = ChannelMaximum(d);
    // Two-byte channels and one-byte ones compose over the pixel's own alpha; wider ones as over an opaque one.
    if ((d != 1 && d != 2) || !(l.ChannelOrder & 1) || alpha >= full) {
        BlendPixel(cursor, alpha, blue, green, red);
        return;
    }
    if (!a || !c || alpha == 0) return;
    const uint32_t values[3] = {blue, green, red};
    const int32_t n = WritableValues(l);
    if (d == 2) {
        // Straight alpha: the coverage is alpha + h (1 - alpha), the colour the mean weighted by the
        // coverages, each rounded half up from the exact ratio.
        const uint64_t h = ReadChannelValue(a, d), rest = uint64_t(full - alpha);
        const uint64_t coverage = uint64_t(alpha) * full + h * rest;
        for (int32_t k = 0; k < n; ++k) {
            const uint64_t old = ReadChannelValue(c + k * d, d);
            const uint64_t mixed = uint64_t(values[k]) * alpha * full + old * h * rest;
            WriteChannelValue(c + k * d, d, uint32_t((mixed + coverage / 2) / coverage));
        }
        WriteChannelValue(a, d, uint32_t((coverage + full / 2) / full));
        return;
    }
    const uint32_t h = *a;
    if (h == 255) {
        for (int32_t k = 0; k < n; ++k) c[k] = uint8_t((c[k] * (255 - alpha) + alpha * values[k]) / 255);
        return;
    }
    if (h == 0) {
        for (int32_t k = 0; k < n; ++k) c[k] = uint8_t(values[k]);
        *a = uint8_t(alpha);
        return;
    }
    uint32_t r = (alpha * 257 + 1) >> 1;
    const uint32_t t = (r * 255 + (32768 - r) * h) >> 15;
    // The new colour's share can come out above one when the new alpha truncates low; one is its limit.
    r = std::min<uint32_t>(r * 255 / t, 32768);
    for (int32_t k = 0; k < n; ++k) c[k] = uint8_t((c[k] * (32768 - r) + values[k] * r + 16384) >> 15);
    *a = uint8_t(t);
}

void ZTVOffscreenPixelWriter::XorPixel(ZTVOffscreenCursor& cursor, uint32_t weight, uint32_t blue, uint32_t green,
                                       uint32_t red) {
    MixPixel(cursor.GetLayout(), cursor.GetAlphaAddress(), cursor.GetColorAddress(), weight, blue, green, red, true);
}

void ZTVOffscreenPixelWriter::SetPixelColorAnyForm(ZTVOffscreenCursor& cursor, SVColorValue color) {
    const int32_t d = cursor.GetLayout().ChannelBytes;
    SetPixel(cursor, ChannelMaximum(d), ChannelAtDepth(color.blue, d), ChannelAtDepth(color.green, d), ChannelAtDepth(color.red, d));
}

void ZTVOffscreenPixelWriter::BlendPixelColor(ZTVOffscreenCursor& cursor, const SVColorValue& color,
                                              uint32_t weight32) {
    const int32_t d = cursor.GetLayout().ChannelBytes;
    BlendPixel(cursor, ChannelAtDepth(weight32, d), ChannelAtDepth(color.blue, d), ChannelAtDepth(color.green, d), ChannelAtDepth(color.red, d));
}

void ZTVOffscreenPixelWriter::FillBlock(ZTVOffscreenCursor& cursor, const SVColorValue& color,
                                        const uint32_t* alpha32) {
    const ZTVBlockDataLayout& l = cursor.GetLayout();
    Fill(cursor, Area{0, 0, l.HorizontalBlockWide, l.VerticalBlockWide}, color, alpha32);
}

void ZTVOffscreenPixelWriter::FillBlockStreaming(ZTVOffscreenCursor& cursor, const SVColorValue& color,
                                                 const uint32_t* alpha32) {
    const ZTVBlockDataLayout& l = cursor.GetLayout();
    Fill(cursor, Area{0, 0, l.HorizontalBlockWide, l.VerticalBlockWide}, color, alpha32, true);
}

void ZTVOffscreenPixelWriter::FillBlockRect(ZTVOffscreenCursor& cursor, const SRect& rect, const SVColorValue& color,
                                            const uint32_t* alpha32) {
    const ZTVBlockDataLayout& l = cursor.GetLayout();
    if (!cursor.GetBlockData()) return;
    // The held block's square; a rectangle that passes it is cut there, never wrapped into the block.
    const int32_t left = cursor.GetX() & ~(l.HorizontalBlockWide - 1);
    const int32_t top = cursor.GetY() & ~(l.VerticalBlockWide - 1);
    const int32_t x0 = std::max(rect.left, left), y0 = std::max(rect.top, top);
    const int32_t x1 = std::min(rect.right, left + l.HorizontalBlockWide);
    const int32_t y1 = std::min(rect.bottom, top + l.VerticalBlockWide);
    // An opaque fill leaves the cursor on the first pixel it filled (the rectangle's corner when that lies
    // in the held block); one outside the image is not stood on.
    if (!alpha32 && x1 > x0 && y1 > y0) cursor.MoveInBlock(x0, y0);
    Fill(cursor, Area{x0 - left, y0 - top, x1 - x0, y1 - y0}, color, alpha32);
}

} // namespace Zantor
