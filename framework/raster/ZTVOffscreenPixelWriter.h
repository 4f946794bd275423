#pragma once
// What a cursor writes at its addresses: one pixel set, blended, composited or XOR-ed, and fills of the
// held block or a rectangle of it. Values are at the image's channel depth (255, 65535 or 0xFFFFFFFF
// full); colours and channels at full 32-bit scale are read at that depth. The colour plane holds blue,
// green, red and a fourth value per pixel. Every writer does nothing while the cursor has no data.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "framework/foundation/SRect.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenCursor.h"

namespace Zantor {

// One channel value of 1, 2 or 4 bytes at an address of a block's plane.
inline uint32_t ReadChannelValue(const uint8_t* p, int32_t bytes) {
    if (bytes == 1) return *p;
    if (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void WriteChannelValue(uint8_t* p, int32_t bytes, uint32_t value) {
    if (bytes == 1) {
        *p = uint8_t(value);
    } else if (bytes == 2) {
        const auto v = uint16_t(value);
        std::memcpy(p, &v, 2);
    } else {
        std::memcpy(p, &value, 4);
    }
}

// n channel values of 1, 2 or 4 bytes, all equal.
inline void FillChannelValues(uint8_t* p, size_t n, uint32_t value, int32_t bytes) {
    if (bytes == 1 || value == 0) {
        std::memset(p, int(value & 0xFF), n * size_t(bytes));
        return;
    }
    for (size_t i = 0; i < n; ++i) WriteChannelValue(p + i * size_t(bytes), bytes, value);
}

// A full-scale value (8-bit 255 is 0xFFFFFFFF) at a channel depth of 1, 2 or 4 bytes: its top bits.
inline uint32_t ChannelAtDepth(uint32_t full, int32_t bytes) { return bytes >= 4 ? full : full >> (32 - 8 * bytes); }
// A value at a channel depth as a full-scale value, its bits repeated.
inline uint32_t ChannelToFullScale(uint32_t value, int32_t bytes) {
    return bytes == 1 ? value * 0x01010101u : bytes == 2 ? value * 0x00010001u : value;
}
// The largest value of a channel of 1, 2 or 4 bytes.
inline uint32_t ChannelMaximum(int32_t bytes) { return bytes == 1 ? 0xFFu : bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

// A pixel of the one-byte colour form (ZTVOffscreenCursor::kPixelColor8): the writers' inline forms.
struct ZTVPixel8 {
    uint8_t* alpha;
    uint8_t* color;

    void SetPixelColor(const SVColorValue& value) const {
        // Blue, green, red and the opaque fourth value in memory order.
        const uint32_t pixel = (value.blue >> 24) | (value.green >> 24) << 8 | (value.red >> 24) << 16 | 0xFF000000u;
        std::memcpy(color, &pixel, 4);
        *alpha = 0xFF;
    }
    // Whether Blend is the rule for these values: a weight below full, values inside one byte.
    static bool Blends(uint32_t weight, uint32_t blue, uint32_t green, uint32_t red) {
        return weight < 255 && (blue | green | red) <= 0xFF;
    }
    void Blend(uint32_t weight, uint32_t blue, uint32_t green, uint32_t red) const {
        if (weight == 0) return;
        const uint32_t keep = 255 - weight;
        color[0] = uint8_t((color[0] * keep + weight * blue) / 255);
        color[1] = uint8_t((color[1] * keep + weight * green) / 255);
        color[2] = uint8_t((color[2] * keep + weight * red) / 255);
        *alpha = 0xFF;
    }
};

class ZTVOffscreenPixelWriter {
public:
    // Only the colour values the layout has are written (a gray plane takes blue, an alpha-only layout
    // none), so that no writer reaches a neighbouring pixel or past the block.
    static void SetPixel(ZTVOffscreenCursor& cursor, uint32_t alpha, uint32_t blue, uint32_t green, uint32_t red);
    static void SetAlpha(ZTVOffscreenCursor& cursor, uint32_t alpha);
    // Mixes toward the given values by weight (full: replaces); the pixel becomes opaque. Weight 0: nothing.
    static void BlendPixel(ZTVOffscreenCursor& cursor, uint32_t weight, uint32_t blue, uint32_t green, uint32_t red) {
        if (cursor.GetPixelForm() == ZTVOffscreenCursor::kPixelColor8 && cursor.GetColorAddress() &&
            ZTVPixel8::Blends(weight, blue, green, red)) {
            ZTVPixel8{cursor.GetAlphaAddress(), cursor.GetColorAddress()}.Blend(weight, blue, green, red);
            return;
        }
        BlendPixelAnyForm(cursor, weight, blue, green, red);
    }
    static void BlendValue(ZTVOffscreenCursor& cursor, uint32_t weight, uint32_t value);
    // Source over the pixel with its alpha kept as coverage, at one byte a value; BlendPixel otherwise.
    static void CompositePixel(ZTVOffscreenCursor& cursor, uint32_t alpha, uint32_t blue, uint32_t green,
                               uint32_t red);
    // Mixes toward the XOR of old and given values.
    static void XorPixel(ZTVOffscreenCursor& cursor, uint32_t weight, uint32_t blue, uint32_t green, uint32_t red);

    static void SetPixelColor(ZTVOffscreenCursor& cursor, const SVColorValue& color) {
        if (cursor.GetPixelForm() == ZTVOffscreenCursor::kPixelColor8 && cursor.GetColorAddress()) {
            ZTVPixel8{cursor.GetAlphaAddress(), cursor.GetColorAddress()}.SetPixelColor(color);
            return;
        }
        SetPixelColorAnyForm(cursor, color);
    }
    static void BlendPixelColor(ZTVOffscreenCursor& cursor, const SVColorValue& color, uint32_t weight32);
    // With an alpha: alpha-only planes take it, gray and colour planes are blended by it (four-ink planes
    // stay). Without: opaque colour (gray planes its luminance).
    static void FillBlock(ZTVOffscreenCursor& cursor, const SVColorValue& color, const uint32_t* alpha32);
    // The same for fills far larger than the caches: opaque one-byte blocks are written past the caches,
    // as a large memset writes, instead of first reading into them what is overwritten.
    static void FillBlockStreaming(ZTVOffscreenCursor& cursor, const SVColorValue& color, const uint32_t* alpha32);
    // The part of rect (image positions) inside the held block. Without an alpha the cursor then stands on
    // the part's top-left pixel.
    static void FillBlockRect(ZTVOffscreenCursor& cursor, const SRect& rect, const SVColorValue& color,
                              const uint32_t* alpha32);

    // The same with the framework's colour and channel values (GetRed/GetGreen/GetBlue and Get32 at full
    // scale).
    template <class Color>
    static void SetPixelColor(ZTVOffscreenCursor& cursor, const Color& color) {
        SetPixelColor(cursor, Value(color));
    }
    template <class Color, class Channel>
    static void BlendPixelColor(ZTVOffscreenCursor& cursor, const Color& color, const Channel& weight) {
        BlendPixelColor(cursor, Value(color), weight.Get32());
    }
    template <class Color, class Channel>
    static void FillBlock(ZTVOffscreenCursor& cursor, const Color& color, const Channel* alpha) {
        const uint32_t a = alpha ? alpha->Get32() : 0;
        FillBlock(cursor, Value(color), alpha ? &a : nullptr);
    }
    template <class Color, class Channel>
    static void FillBlockRect(ZTVOffscreenCursor& cursor, const SRect& rect, const Color& color,
                              const Channel* alpha) {
        const uint32_t a = alpha ? alpha->Get32() : 0;
        FillBlockRect(cursor, rect, Value(color), alpha ? &a : nullptr);
    }

    // Calls write(pixel) for each pixel of the cursor's run (GetRunLength: to the held block's right edge
    // or the image's), the pixel form decided once for the run; pixel.SetPixelColor(color) and
    // pixel.BlendPixel(weight, blue, green, red) write as the cursor's writers do. The cursor is left on
    // the run's last pixel. Answers the run's length; without data nothing is called.
    template <class Write>
    static int32_t ForEachPixelOfRun(ZTVOffscreenCursor& cursor, Write&& write) {
        const int32_t n = cursor.GetRunLength();
        if (n <= 0) return 0;
        if (!cursor.GetColorAddress()) {
            cursor.StepInRun(n - 1);
            return n;
        }
        if (cursor.GetPixelForm() == ZTVOffscreenCursor::kPixelColor8) {
            // A whole block row gets a loop of fixed length, which the compiler can widen.
            if (n == kBlockRun)
                WalkPixel8(cursor.GetAlphaAddress(), cursor.GetColorAddress(),
                           std::integral_constant<int32_t, kBlockRun>{}, write);
            else
                WalkPixel8(cursor.GetAlphaAddress(), cursor.GetColorAddress(), n, write);
            cursor.StepInRun(n - 1);
            return n;
        }
        CursorPixel pixel{cursor};
        for (int32_t i = 0; i < n; ++i) {
            if (i > 0) cursor.StepInRun(1);
            write(pixel);
        }
        return n;
    }

private:
    static constexpr int32_t kBlockRun = 256;

    struct Pixel8 {
        ZTVPixel8 at;
        void SetPixelColor(const SVColorValue& color) const { at.SetPixelColor(color); }
        void BlendPixel(uint32_t weight, uint32_t blue, uint32_t green, uint32_t red) const {
            if (ZTVPixel8::Blends(weight, blue, green, red))
                at.Blend(weight, blue, green, red);
            else
                BlendPixel8AnyValue(at, weight, blue, green, red);
        }
    };
    struct CursorPixel {
        ZTVOffscreenCursor& cursor;
        void SetPixelColor(const SVColorValue& color) const { ZTVOffscreenPixelWriter::SetPixelColor(cursor, color); }
        void BlendPixel(uint32_t weight, uint32_t blue, uint32_t green, uint32_t red) const {
            ZTVOffscreenPixelWriter::BlendPixel(cursor, weight, blue, green, red);
        }
    };
    // The two planes never overlap, which the compiler cannot see: told so, it widens the loop.
    template <class Count, class Write>
    static void WalkPixel8(uint8_t* alpha, uint8_t* color, Count n, Write& write) {
        const int32_t count = n;
#if defined(__clang__)
#pragma clang loop vectorize(assume_safety)
#elif defined(__GNUC__)
#pragma GCC ivdep
#endif
        for (int32_t i = 0; i < count; ++i) write(Pixel8{{alpha + i, color + 4 * size_t(i)}});
    }
    static void BlendPixel8AnyValue(const ZTVPixel8& pixel, uint32_t weight, uint32_t blue, uint32_t green,
                                    uint32_t red);
    static void BlendPixelAnyForm(ZTVOffscreenCursor& cursor, uint32_t weight, uint32_t blue, uint32_t green,
                                  uint32_t red);
    // By value: the caller's colour stays out of reach of the pixel stores, so inline loops keep it in registers.
    static void SetPixelColorAnyForm(ZTVOffscreenCursor& cursor, SVColorValue color);

    template <class Color>
    static SVColorValue Value(const Color& color) {
        return SVColorValue{color.GetRed(), color.GetGreen(), color.GetBlue()};
    }
};

} // namespace Zantor
