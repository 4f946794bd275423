#pragma once
// Shared helpers of the dab tests: 16-bit images read and written pixel by pixel, and their exchange with
// the Python oracles as planes (two bytes a value, little-endian).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"

namespace brushplottest {

using namespace Zantor;

// Every value of a 16-bit image (alpha first, then the colour channels of the plane), row-major.
struct Values16 {
    int32_t width = 0, height = 0, channels = 1;
    std::vector<uint16_t> v;
    uint16_t& At(int32_t x, int32_t y, int32_t c = 0) { return v[(size_t(y) * width + x) * channels + c]; }
    uint16_t At(int32_t x, int32_t y, int32_t c = 0) const { return v[(size_t(y) * width + x) * channels + c]; }
};

// Channels: alpha, then the colour plane's channels in memory order.
inline Values16 Read16(ZTVOffscreen& image) {
    Values16 out;
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    const int32_t order = image.GetChannelOrder();
    const int32_t colours = (order & 0x20) ? 4 : (order & 0x10) ? 1 : 0;
    out.channels = 1 + colours;
    out.v.assign(size_t(out.width) * out.height * out.channels, 0);
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0)) return out;
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x) {
            if (!a.PixelAddress(x, y)) continue;
            out.At(x, y, 0) = *reinterpret_cast<const uint16_t*>(a.AlphaAddress());
            const auto* c = reinterpret_cast<const uint16_t*>(a.ColorAddress());
            for (int32_t i = 0; i < colours; ++i) out.At(x, y, 1 + i) = c[i];
        }
    return out;
}

inline void Write16(ZTVOffscreen& image, const Values16& in) {
    const int32_t order = image.GetChannelOrder();
    const int32_t colours = (order & 0x20) ? 4 : (order & 0x10) ? 1 : 0;
    ZTVOffscreenAccessor a(&image);
    ASSERT_TRUE(a.LockAll(1));
    for (int32_t y = 0; y < in.height; ++y)
        for (int32_t x = 0; x < in.width; ++x) {
            ASSERT_TRUE(a.PixelAddress(x, y));
            *reinterpret_cast<uint16_t*>(a.AlphaAddress()) = in.At(x, y, 0);
            auto* c = reinterpret_cast<uint16_t*>(a.ColorAddress());
            for (int32_t i = 0; i < colours; ++i) c[i] = in.At(x, y, 1 + i);
        }
}

// As a plane of channels x 2 bytes a pixel.
inline testkit::Plane ToPlane(const Values16& in) {
    testkit::Plane p = testkit::MakePlane(in.height, in.width, in.channels * 2);
    for (size_t i = 0; i < in.v.size(); ++i) {
        p.bytes[2 * i] = uint8_t(in.v[i] & 0xFF);
        p.bytes[2 * i + 1] = uint8_t(in.v[i] >> 8);
    }
    return p;
}

inline Values16 FromPlane(const testkit::Plane& p, int32_t channels) {
    Values16 out;
    out.width = p.width;
    out.height = p.height;
    out.channels = channels;
    out.v.resize(p.bytes.size() / 2);
    for (size_t i = 0; i < out.v.size(); ++i) out.v[i] = uint16_t(p.bytes[2 * i] | (p.bytes[2 * i + 1] << 8));
    return out;
}

inline std::shared_ptr<ZTVOffscreen> Mask16(int32_t width, int32_t height) {
    auto m = ZTVOffscreen::Create();
    m->InitAlpha(width, height, 2);
    return m;
}

// An 8-bit alpha image of random values from the generator's seed, also written as the named plane.
inline std::shared_ptr<ZTVOffscreen> RandomAlpha8(int32_t width, int32_t height, uint32_t seed, const std::string& name) {
    auto image = ZTVOffscreen::Create();
    image->InitAlpha(width, height, 1);
    testkit::Plane plane = testkit::MakePlane(height, width, 1);
    ZTVOffscreenAccessor a(image.get());
    EXPECT_TRUE(a.LockAll(1));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (!a.PixelAddress(x, y)) continue;
            seed = seed * 1103515245u + 1234567u;
            const uint8_t v = uint8_t((seed >> 16) & 0xFF);
            *a.AlphaAddress() = v;
            *plane.At(y, x) = v;
        }
    testkit::WritePlane(name, plane);
    return image;
}

// The Python side's view of a 16-bit plane.
constexpr const char* kPlanes16 = R"PY(
import numpy as np
def load16(name, channels):
    p = load_plane(name)
    return p.view('<u2').reshape(p.shape[0], p.shape[1], channels).astype(np.int64)
)PY";

} // namespace brushplottest
