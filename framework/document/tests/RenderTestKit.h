#pragma once
// Hand-written big-endian forms and pixel access for the render room's tests.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/document/render/ZTRender.h"
#include "framework/document/render/ZTRenderVOffscreen.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVBlockGetter.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"

namespace rendertest {

inline void PutU32(std::vector<uint8_t>& bytes, uint32_t v) {
    for (int32_t shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(v >> shift));
}

inline void PutDouble(std::vector<uint8_t>& bytes, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    PutU32(bytes, uint32_t(bits >> 32));
    PutU32(bytes, uint32_t(bits));
}

// The framework's string record: a unit count, then 16-bit units.
inline void PutString(std::vector<uint8_t>& bytes, const std::string& ascii) {
    PutU32(bytes, uint32_t(ascii.size()));
    for (char c : ascii) {
        bytes.push_back(0);
        bytes.push_back(uint8_t(c));
    }
}

inline Zantor::ZTData DataOf(const std::vector<uint8_t>& bytes) {
    return Zantor::ZTData(bytes.data(), int32_t(bytes.size()));
}

inline std::vector<uint8_t> BytesOf(const Zantor::ZTData& data) {
    return std::vector<uint8_t>(data.GetBytes(), data.GetBytes() + data.GetSize());
}

// One pixel's alpha and colour components at the image's depth; an unwritten block reads as nothing.
struct Pixel {
    uint32_t alpha = 0;
    uint32_t c[3] = {0, 0, 0};
    bool present = false;
};

inline Pixel ReadPixel(Zantor::ZTVOffscreen& image, int32_t x, int32_t y) {
    Pixel p;
    Zantor::ZTVOffscreenAccessor accessor(&image);
    if (accessor.Lock(0, Zantor::SRect{x, y, x + 1, y + 1}) != 1 || !accessor.PixelAddress(x, y)) return p;
    const int32_t bytes = accessor.GetChannelBytes();
    const auto get = [bytes](const uint8_t* at) -> uint32_t {
        if (bytes == 1) return *at;
        if (bytes == 2) return *reinterpret_cast<const uint16_t*>(at);
        return *reinterpret_cast<const uint32_t*>(at);
    };
    p.present = true;
    p.alpha = get(accessor.AlphaAddress());
    if (const uint8_t* color = accessor.ColorAddress()) {
        const int32_t channels = (accessor.GetChannelOrder() & 0x10) ? 1 : 3;
        for (int32_t i = 0; i < channels; ++i) p.c[i] = get(color + i * bytes);
    }
    return p;
}

inline std::shared_ptr<Zantor::ZTVOffscreen> MakeImage(int32_t width, int32_t height, int32_t bytes, int32_t order) {
    auto image = Zantor::ZTVOffscreen::Create();
    image->InitKind(width, height, bytes, order);
    return image;
}

// Writes every pixel of the image from value(x, y, channel) with channel 0 alpha, 1 red, 2 green, 3 blue,
// each a sample of the image's depth.
template <class Value>
inline void PaintSamples(Zantor::ZTVOffscreen& image, Value value) {
    Zantor::ZTVOffscreenAccessor accessor(&image);
    if (accessor.Lock(1, image.GetBounds()) != 1) return;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            if (accessor.PixelAddress(x, y)) accessor.SetPixel(value(x, y, 0), value(x, y, 3), value(x, y, 2), value(x, y, 1));
}

// As PaintSamples with values 0..255; a two-byte image takes value x 257.
template <class Value>
inline void Paint(Zantor::ZTVOffscreen& image, Value value) {
    const uint32_t scale = image.GetChannelDepth() == 2 ? 257u : 1u;
    PaintSamples(image, [&](int32_t x, int32_t y, int32_t c) { return uint32_t(value(x, y, c)) * scale; });
}

// A repeatable pattern of one seed: a hash of the position; alpha 255 when opaque, else varied.
inline uint32_t PatternValue(uint32_t seed, int32_t x, int32_t y, int32_t channel, bool opaque) {
    if (channel == 0 && opaque) return 255;
    uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du ^ uint32_t(channel) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h & 0xFF;
}

// The rectangle of the image as red, green, blue, alpha bytes (the high byte of two-byte values); an
// unwritten block reads as nothing (0, 0, 0, 0).
inline testkit::Plane PlaneOf(Zantor::ZTVOffscreen& image, const Zantor::SRect& rect) {
    testkit::Plane plane = testkit::MakePlane(rect.bottom - rect.top, rect.right - rect.left, 4);
    Zantor::ZTVOffscreenAccessor accessor(&image);
    if (accessor.Lock(0, rect) != 1) return plane;
    const int32_t bytes = accessor.GetChannelBytes();
    const auto high = [bytes](const uint8_t* at) {
        return bytes == 2 ? uint8_t(*reinterpret_cast<const uint16_t*>(at) >> 8) : *at;
    };
    const auto put = [&](const uint8_t* alpha, const uint8_t* color, int32_t x, int32_t y) {
        uint8_t* out = plane.At(y - rect.top, x - rect.left);
        out[3] = high(alpha);
        if (color)
            for (int32_t k = 0; k < 3; ++k) out[k] = high(color + (2 - k) * bytes);
    };
    if (image.IsOneBitPerChannel()) {
        // Its bits are expanded a pixel at a time.
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                if (accessor.PixelAddress(x, y) && accessor.AlphaAddress())
                    put(accessor.AlphaAddress(), accessor.ColorAddress(), x, y);
        return plane;
    }
    // A block's row at a time: its samples lie a pixel's bytes apart.
    Zantor::ZTVBlockGetter pieces(accessor, 1);
    Zantor::SRect q;
    while (pieces.NextBlock(q))
        for (int32_t y = q.top; y < q.bottom; ++y) {
            if (!accessor.PixelAddress(q.left, y) || !accessor.AlphaAddress()) break;
            const uint8_t* alpha = accessor.AlphaAddress();
            const uint8_t* color = accessor.ColorAddress();
            const int32_t alphaStep = accessor.GetAlphaPixelBytes(), colorStep = accessor.GetImagePixelBytes();
            for (int32_t x = q.left; x < q.right; ++x, alpha += alphaStep)
                put(alpha, color ? color + (x - q.left) * colorStep : nullptr, x, y);
        }
    return plane;
}

// A graphic context drawing into a new colour image of the size, its whole area the drawing rectangle.
struct ContextOver {
    ContextOver(int32_t width, int32_t height) : image(MakeImage(width, height, 1, 33)) {
        context.SetTarget(image);
        context.BeginDraw();
        context.SetClipRect(image->GetBounds());
    }
    Zantor::SRenderTarget Target() { return Zantor::SRenderTarget{&context, image->GetBounds()}; }

    std::shared_ptr<Zantor::ZTVOffscreen> image;
    Zantor::ZTVOffscreenGraphicContext context;
};

// The whole view prepared and drawn through a context of the view's size; the plane of the view image.
inline testkit::Plane DrawView(Zantor::ZTRender& render, bool* drawn = nullptr) {
    const auto [w, h] = render.GetViewSize();
    ContextOver over(w, h);
    const Zantor::SRenderTarget t = over.Target();
    render.PrepareView(t, t.area, 0, 0);
    const bool ok = render.Draw(t, t.area);
    if (drawn) *drawn = ok;
    const Zantor::SPoint origin = render.GetViewOffscreen()->GetOrigin();
    return PlaneOf(*render.GetViewOffscreen()->GetImage(), Zantor::SRect{-origin.x, -origin.y, w - origin.x, h - origin.y});
}

// The canvas at 100 % without the checkerboard; drawn tells whether the view was drawn.
inline testkit::Plane DrawCanvas(const std::shared_ptr<Zantor::ZTCanvas>& canvas, bool* drawn = nullptr) {
    Zantor::ZTRender render;
    render.SetShowBackground(0);
    render.SetCanvas(canvas);
    render.SetViewTransform(100, 0, 0, 0);
    return DrawView(render, drawn);
}

// Each oracle answer "name alpha colour" (the largest differences) within the tolerance, told with its line.
inline void ExpectAnswersWithin(const std::vector<std::string>& answers, const std::vector<std::string>& lines,
                                int32_t tolerance) {
    ASSERT_EQ(answers.size(), lines.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        std::istringstream in(answers[i]);
        std::string name;
        int32_t alpha = -1, color = -1;
        in >> name >> alpha >> color;
        EXPECT_LE(alpha, tolerance) << lines[i] << ": " << answers[i];
        EXPECT_LE(color, tolerance) << lines[i] << ": " << answers[i];
    }
}

} // namespace rendertest
