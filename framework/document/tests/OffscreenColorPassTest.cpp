// The colour pass wrappers over images larger than a block: the caller's words reach the pass, the rest
// keep their defaults, and only the rectangle changes; a numpy model of the conversions is the oracle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/document/3d/ZTOffscreenColorPass.h"
#include "framework/document/canvas/ZTLayerParameterIds.h"
#include "framework/document/tests/BrushCompositeTestKit.h"
#include "testkit/ImagePlanes.h"

using namespace Zantor;
using namespace brushcompositetest;

namespace {

constexpr int32_t kWidth = 300, kHeight = 280;
const SRect kRect{100, 90, 290, 270};  // crosses the block edges at 256

testkit::Plane Scrambled(int32_t channels, uint32_t seed) {
    testkit::Plane p = testkit::MakePlane(kHeight, kWidth, channels);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int32_t c = 0; c < channels; ++c) {
                uint32_t h = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA77u ^ uint32_t(y) * 0xC2B2AE3Du ^ uint32_t(c) * 0x27D4EB2Fu;
                h ^= h >> 15;
                h *= 0x2C1B3C6Du;
                h ^= h >> 13;
                // Some transparent pixels, which the colour conversion leaves alone.
                p.At(y, x)[c] = uint8_t(c == 0 && (h & 0x700) == 0 ? 0 : h & 0xFF);
            }
    return p;
}

} // namespace

TEST(OffscreenColorPass, ConversionsMatchTheModelAcrossBlockEdges) {
    struct Case {
        const char* name;
        int32_t index;
        uint32_t black, white, toAlpha, imageThreshold, alphaThreshold, applyOpacity;
        int32_t opacity;
    } cases[] = {
        {"black to alpha", 1, 1, 0, 1, 0x80000000u, 0x80000000u, 1, 256},
        {"white to alpha", 1, 0, 1, 1, 0x80000000u, 0x80000000u, 1, 256},
        {"two colours kept", 1, 1, 1, 0, 0x80000000u, 0x80000000u, 1, 256},
        {"alpha cut at half opacity", 2, 1, 0, 1, 0x70000000u, 0x60000000u, 1, 128},
        {"alpha cut without opacity", 2, 1, 0, 1, 0x70000000u, 0x60000000u, 0, 128},
        {"alpha cut, plain colours", 2, 1, 1, 0, 0x90000000u, 0x30000000u, 1, 256},
    };
    std::vector<std::string> lines;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& k = cases[i];
        auto image = Image8(kWidth, kHeight, 17);
        const testkit::Plane before = Scrambled(2, uint32_t(i + 1));
        WritePlane8(*image, before);
        SPreviewRenderColorType settings;
        settings.index = k.index;
        settings.black = k.black;
        settings.white = k.white;
        settings.colorToAlpha = k.toAlpha;
        settings.imageThreshold = k.imageThreshold;
        settings.alphaThreshold = k.alphaThreshold;
        settings.applyOpacity = k.applyOpacity;
        ASSERT_EQ(CompositeOffscreenBlocks(image.get(), settings, kRect.left, kRect.top, kRect.right, kRect.bottom,
                                           k.opacity), 1) << k.name;
        const std::string tag = std::to_string(i);
        testkit::WritePlane("before" + tag, before);
        testkit::WritePlane("after" + tag, ReadPlane8(*image));
        lines.push_back(tag + " " + std::to_string(k.index) + " " + std::to_string(k.black) + " " +
                        std::to_string(k.white) + " " + std::to_string(k.toAlpha) + " " +
                        std::to_string(k.imageThreshold >> 24) + " " + std::to_string(k.alphaThreshold >> 24) + " " +
                        std::to_string(k.applyOpacity) + " " + std::to_string(k.opacity) + " " + k.name);
    }
    // The alpha cut of a mask: the pair's switch and threshold, at full opacity.
    {
        auto mask = Image8(kWidth, kHeight, 1);
        const testkit::Plane before = Scrambled(1, 99);
        WritePlane8(*mask, before);
        ASSERT_EQ(ThresholdOffscreenAlpha(mask.get(), SPreviewMaskColorType{1, 0x5A000000u}, kRect.left, kRect.top,
                                          kRect.right, kRect.bottom), 1);
        testkit::WritePlane("maskbefore", before);
        testkit::WritePlane("maskafter", ReadPlane8(*mask));
    }
    const auto answers = testkit::RunPythonWithPlanes(R"(
import sys
import numpy as np
L0, T0, R0, B0 = 100, 90, 290, 270
def model(p, index, black, white, to_alpha, level, cut, apply, opacity):
    out = p.astype(np.int64).copy()
    sub = out[T0:B0, L0:R0]
    F = sub[:, :, 0].copy(); t = sub[:, :, 1].copy()
    L = max(1, level); T = max(1, cut)
    strength = (F * opacity) >> 8 if apply else F
    live = F != 0
    one = black != white
    a = sub[:, :, 0]; c = sub[:, :, 1]
    if index == 2:
        low = live & (strength < T)
        a[low] = 0; c[low] = 255
        rest = live & ~low
        if to_alpha and one:
            dark = t < L
            c[rest & dark] = 0; c[rest & ~dark] = 255
            a[rest & dark] = 255 if black else 0
            a[rest & ~dark] = 255 if white else 0
        else:
            c[rest] = 0 if not white else np.where(t[rest] < L, 0, 255) if black else 255
            a[rest] = 255
    elif to_alpha and one:
        if black:
            a[live] = (255 - t[live]) * F[live] // 255; c[live] = 0
        else:
            a[live] = F[live] * t[live] // 255; c[live] = 255
    else:
        c[live] = 0 if not white else t[live] if black else 255
    return out.astype(np.uint8)
for line in sys.stdin:
    f = line.split()
    tag = f[0]; n = list(map(int, f[1:9])); name = " ".join(f[9:])
    want = model(load_plane("before" + tag), *n)
    got = load_plane("after" + tag)
    bad = np.argwhere(got != want)
    print("same" if len(bad) == 0 else "%s differs at %s" % (name, bad[:3].tolist()))
m = load_plane("maskbefore").astype(np.int64)
want = m.copy()
sub = want[T0:B0, L0:R0, 0]
want[T0:B0, L0:R0, 0] = np.where(sub >= 0x5A, 255, 0)
got = load_plane("maskafter")
print("same" if np.array_equal(got, want.astype(np.uint8)) else "mask differs at %s" % (np.argwhere(got != want)[:3].tolist(),))
)", lines);
    ASSERT_EQ(answers.size(), std::size(cases) + 1);
    for (const auto& a : answers) EXPECT_EQ(a, "same");
}

TEST(OffscreenColorPass, TheOffSwitchesAndANullImageChangeNothing) {
    EXPECT_EQ(CompositeOffscreenBlocks(nullptr, SPreviewRenderColorType{1}, 0, 0, 4, 4, 256), 0);
    EXPECT_EQ(ThresholdOffscreenAlpha(nullptr, SPreviewMaskColorType{1, 0x80000000u}, 0, 0, 4, 4), 0);
    auto image = Image8(kWidth, kHeight, 17);
    const testkit::Plane before = Scrambled(2, 7);
    WritePlane8(*image, before);
    for (int32_t index : {0, -1}) {
        SPreviewRenderColorType off;
        off.index = index;
        EXPECT_EQ(CompositeOffscreenBlocks(image.get(), off, 0, 0, kWidth, kHeight, 256), 1);
        EXPECT_EQ(ReadPlane8(*image).bytes, before.bytes) << "index " << index;
    }
    EXPECT_EQ(ThresholdOffscreenAlpha(image.get(), SPreviewMaskColorType{0, 0x10000000u}, 0, 0, kWidth, kHeight), 1);
    EXPECT_EQ(ReadPlane8(*image).bytes, before.bytes) << "a zero switch cuts nothing";
}
