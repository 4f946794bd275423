#pragma once
// Helpers of the text layout tests: an attributed string whose attributes are tables per unit (runs,
// rubies, colours, outlines, typefaces), parameters for the factory, a glyph image storage that records
// what it is asked, a layout that records its calls, and an offscreen to draw into.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/app/ZTIdentifier.h"
#include "framework/document/tests/PlacementTestKit.h"
#include "framework/document/text/ZTGlyphImageStorage.h"
#include "framework/document/text/ZTTextLayout.h"
#include "framework/document/text/ZTTextLayoutParameter.h"
#include "framework/graphics/context/ZTVOffscreenGraphicContext.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"

namespace layouttest {

using namespace Zantor;
using P = ZTTextLayoutParameter;

inline void EnsureRegistry() {
    if (!ZTIdentifierRegistry::GetInstance()) ZTIdentifierRegistry::Create();
}

// Every attribute a table per unit; text in a dark colour unless told otherwise.
using LayoutString = placementtest::TableString;

inline std::shared_ptr<LayoutString> Text(std::u16string_view text, std::shared_ptr<ZTTypeface> face,
                                          double size = 10) {
    auto s = std::make_shared<LayoutString>(text, std::move(face));
    s->defaultSize = size;
    s->defaultColor = ZTRGBColor(uint8_t(20), uint8_t(30), uint8_t(40));
    return s;
}

// Asks a real storage and records each request: quality and pen width (0 for plain images).
class RecordingStorage final : public ZTGlyphImageStorage {
public:
    struct Request {
        int32_t quality;
        double penWidth;
    };
    std::vector<Request> requests;

    std::shared_ptr<ZTGlyphImage> GetGlyphImage(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& m,
                                                int32_t quality) override {
        requests.push_back({quality, 0});
        return m_inner->GetGlyphImage(std::move(glyph), m, quality);
    }
    std::shared_ptr<ZTGlyphImage> GetOutlineGlyphImage(std::shared_ptr<ZTGlyph> glyph, const SAffineMatrix& m,
                                                       double penWidth, int32_t quality) override {
        requests.push_back({quality, penWidth});
        return m_inner->GetOutlineGlyphImage(std::move(glyph), m, penWidth, quality);
    }
    void Clear() override { m_inner->Clear(); }

private:
    std::shared_ptr<ZTGlyphImageStorage> m_inner = CreateGlyphImageStorage();
};

// Parameters of a layout in the writing mode, with a glyph image storage unless told otherwise.
inline ZTEncyclopedia Parameters(const P::WritingMode& mode, std::shared_ptr<ZTGlyphImageStorage> images = nullptr,
                                 bool withImages = true) {
    EnsureRegistry();
    ZTEncyclopedia p = P::Create();
    P::SetWritingMode(p, mode);
    if (withImages) P::SetGlyphImageStorage(p, images ? images : CreateGlyphImageStorage());
    return p;
}

inline std::shared_ptr<ZTTextLayout> Layout(const P::WritingMode& mode, std::shared_ptr<ZTAttributedString> text,
                                            SRect drawRect = {0, 0, 2147483647, 2147483647}) {
    auto layout = CreateTextLayout(Parameters(mode));
    if (!layout) {
        ADD_FAILURE() << "no layout";
        return nullptr;
    }
    layout->SetAttributedString(std::move(text));
    layout->SetDrawRect(drawRect);
    return layout;
}

// Records the calls that reach it; its bounds are given.
class SpyLayout final : public ZTTextLayout {
public:
    std::vector<SRect> bounds;
    std::vector<SRange> draws, boundsAsked;
    std::shared_ptr<ZTAttributedString> string;

    ZTEncyclopedia GetParameters() const override { return {}; }
    void SetAttributedString(std::shared_ptr<ZTAttributedString> s) override { string = std::move(s); }
    std::shared_ptr<ZTAttributedString> GetAttributedString() const override { return string; }
    void SetDrawRect(const SRect&) override {}
    SRect GetDrawRect() const override { return {}; }
    std::vector<SRect> GetCharacterBounds(SRange range) override {
        boundsAsked.push_back(range);
        return std::vector<SRect>(bounds.begin() + range.start, bounds.begin() + range.start + range.length);
    }
    std::vector<SRect> GetCharacterCells(SRange range) override { return GetCharacterBounds(range); }
    std::vector<SRect> GetRangeRects(SRange) override { return {}; }
    SRect GetCaretRect(int32_t, std::shared_ptr<ZTAttributedString>) override { return {}; }
    std::vector<SRange> GetLineRanges() override { return {}; }
    void Draw(ZTGraphicContext&, SPoint, SRange range) override { draws.push_back(range); }
};

// An opaque colour target with the whole surface as clip.
struct Canvas {
    std::shared_ptr<ZTVOffscreen> target = ZTVOffscreen::Create();
    ZTVOffscreenGraphicContext gc;
    int32_t width, height;
    ZTRGBColor background{uint8_t(250), uint8_t(251), uint8_t(252)};

    Canvas(int32_t w, int32_t h) : width(w), height(h) {
        target->InitColor(w, h, 1);
        gc.SetTarget(target);
        gc.BeginDraw();
        Clear();
    }
    void Clear() {
        gc.SetOrigin(SPoint{0, 0});
        gc.SetClipRect(SRect{0, 0, width, height});
        gc.FillRect(0, 0, width, height, background, ZTChannel(uint8_t(255)));
    }
    // Blue, green, red, alpha per pixel, row by row.
    std::vector<uint8_t> Pixels() {
        std::vector<uint8_t> out(size_t(width) * size_t(height) * 4, 0);
        ZTVOffscreenAccessor acc(target.get());
        if (!acc.LockAll(0)) {
            ADD_FAILURE() << "cannot read the target";
            return out;
        }
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                if (!acc.PixelAddress(x, y)) continue;
                uint8_t* p = &out[(size_t(y) * size_t(width) + size_t(x)) * 4];
                for (int k = 0; k < 3; ++k) p[k] = acc.ColorAddress()[k];
                p[3] = *acc.AlphaAddress();
            }
        return out;
    }
    // Pixels not matching the background colour.
    std::vector<SPoint> Written() {
        const auto px = Pixels();
        std::vector<SPoint> out;
        const uint8_t b = background.GetBlue8(), g = background.GetGreen8(), r = background.GetRed8();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
                if (p[0] != b || p[1] != g || p[2] != r) out.push_back(SPoint{x, y});
            }
        return out;
    }
};

inline std::string Ascii(const ZTString& s) {
    std::string out;
    for (int32_t i = 0; i < s.GetLength(); ++i) out += char(s.GetAt(i));
    return out;
}

inline std::string Str(const SRect& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + "}";
}

} // namespace layouttest
