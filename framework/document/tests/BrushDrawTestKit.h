#pragma once
// Shared set-up of the stroke drawer tests: colour layer images, hard and sprayed brush styles, strokes
// and fills built from point lists, and the alpha plane of an image for the Python oracles.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/document/brush/ZTBrushDraw.h"
#include "framework/document/tests/VectorTestKit.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "testkit/ImagePlanes.h"

namespace brushdrawtest {

using namespace Zantor;
using namespace vectortest;

// "StyleFlag" 0x4000: the stroke may be filled as one outline polygon.
constexpr uint32_t kOutlineAllowed = 0x4000;

inline std::shared_ptr<ZTVOffscreen> ColorImage(int32_t width, int32_t height, int32_t depth = 1) {
    auto image = ZTVOffscreen::Create();
    image->InitColor(width, height, depth);
    return image;
}

// The interval of a hard brush with the automatic interval, given by hand: a style with a fixed interval
// is never filled as an outline.
constexpr double kHardInterval = 0.08;

// A round brush of opacity 1 in normal mode; drawn dab by dab unless outlines are allowed.
inline std::shared_ptr<ZTBrushStyle> RoundStyle(const VectorFile& file, double hardness, int32_t antiAlias,
                                                bool outline = false) {
    auto style = ZTBrushStyle::Create(file.file.owner);
    style->antiAlias = antiAlias;
    style->hardness = hardness;
    if (!outline) {
        style->autoIntervalType = 0;
        style->intervalBase = kHardInterval;
    }
    return style;
}

// Hardness 1, no anti-aliasing.
inline std::shared_ptr<ZTBrushStyle> HardStyle(const VectorFile& file, bool outline = false) {
    return RoundStyle(file, 1.0, 0, outline);
}

inline ZTVectorStroke* MakeStroke(ZTVectorManager& m, const std::shared_ptr<ZTBrushStyle>& style, double width,
                                  const std::vector<SPointD>& points, const ZTRGBColor& color = ZTRGBColor(uint8_t(255), uint8_t(0), uint8_t(0))) {
    ZTVectorStroke* stroke = m.NewStroke(0);
    stroke->SetBrushStyle(style);
    stroke->SetWidth(width);
    stroke->mainColor = color;
    AddPoints(*stroke, points);
    SRect changed{0, 0, 0, 0};
    stroke->UpdateBounds(changed);
    // A new stroke is walked in full the first time.
    stroke->SetRenderPending(1);
    return stroke;
}

inline std::shared_ptr<ZTFillStyle> PlainFill(const VectorFile& file, int32_t mode = 0) {
    auto style = ZTFillStyle::Create(file.file.owner);
    SFillStyleSettings s;
    s.compositeMode = mode;
    s.antiAlias = 0;
    style->SetSettings(s);
    return style;
}

inline ZTVectorFill* MakeFill(ZTVectorManager& m, const std::shared_ptr<ZTFillStyle>& style,
                              const std::vector<SPointD>& points,
                              const ZTRGBColor& color = ZTRGBColor(uint8_t(0), uint8_t(0), uint8_t(255))) {
    ZTVectorFill* fill = m.NewFill(0);
    fill->SetFillStyle(style);
    fill->mainColor = color;
    AddPoints(*fill, points);
    SRect changed{0, 0, 0, 0};
    fill->UpdateBounds(changed);
    return fill;
}

inline SBrushDrawParam ParamFor(const std::shared_ptr<ZTVOffscreen>& target, const SRect& limit) {
    SBrushDrawParam p;
    p.target = target;
    p.limit = limit;
    return p;
}

// Alpha (top byte of the channel) a pixel; 0 where a block holds no data.
inline testkit::Plane AlphaPlane(ZTVOffscreen& image) {
    testkit::Plane plane = testkit::MakePlane(image.GetHeight(), image.GetWidth(), 1);
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0)) return plane;
    const int32_t depth = image.GetChannelDepth();
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
            if (a.PixelAddress(x, y) && a.AlphaAddress()) *plane.At(y, x) = a.AlphaAddress()[depth - 1];
    return plane;
}

// Alpha then blue, green, red (top bytes) a pixel.
inline testkit::Plane ColorPlane(ZTVOffscreen& image) {
    testkit::Plane plane = testkit::MakePlane(image.GetHeight(), image.GetWidth(), 4);
    ZTVOffscreenAccessor a(&image);
    if (!a.LockAll(0)) return plane;
    const int32_t depth = image.GetChannelDepth();
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x) {
            if (!a.PixelAddress(x, y) || !a.AlphaAddress()) continue;
            uint8_t* out = plane.At(y, x);
            out[0] = a.AlphaAddress()[depth - 1];
            if (const uint8_t* c = a.ColorAddress())
                for (int32_t i = 0; i < 3; ++i) out[1 + i] = c[i * depth + depth - 1];
        }
    return plane;
}

inline int32_t CountDifferent(const testkit::Plane& a, const testkit::Plane& b) {
    if (a.bytes.size() != b.bytes.size()) return -1;
    int32_t n = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i) n += a.bytes[i] != b.bytes[i];
    return n;
}

inline std::string Points(const std::vector<SPointD>& points) {
    std::ostringstream s;
    s.precision(17);
    for (const SPointD& p : points) s << ' ' << p.x << ' ' << p.y;
    return s.str();
}

} // namespace brushdrawtest
