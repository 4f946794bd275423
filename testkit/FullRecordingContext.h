#pragma once
// A recording graphic context for the tests of code that draws through a context: the test kit's
// primitives as it records them ("F l t r b R G B A", ...), every other operation as its name and its
// values in order (doubles in full, "%.17g"), and the origin and clip kept by the base class. The scale
// it answers is settable; text calls can also record their text and colour.
// Header only: the programs that use it link the graphics library.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/raster/ZTVOffscreen.h"
#include "testkit/RecordingGraphicContext.h"

namespace testkit {

using namespace Zantor;

// Printable ASCII as it is, every other unit as \uXXXX.
inline std::string Units(const ZTString& text) {
    std::string out;
    for (char16_t u : text.GetView()) {
        if (u >= 0x20 && u < 0x7F && u != u'\\') {
            out += char(u);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(u));
            out += buf;
        }
    }
    return out;
}

inline std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The primitives as the test kit records them; every other operation as its name and its values in order
// (doubles in full), and the state kept by the base class.
class FullRecordingContext : public RecordingGraphicContext {
public:
    // On: DrawText and DrawTextMasked add the text in quotes and the colour and opacity (8-bit).
    bool recordTextDetails = false;
    void Rec(const std::string& name, std::initializer_list<double> values) {
        std::string line = name;
        for (double v : values) line += " " + Num(v);
        calls.push_back(line);
    }
    void SetOrigin(const SPoint& o) override {
        Rec("SetOrigin", {double(o.x), double(o.y)});
        ZTGraphicContext::SetOrigin(o);
    }
    void SetClipRect(const SRect& c) override {
        Rec("SetClipRect", {double(c.left), double(c.top), double(c.right), double(c.bottom)});
        ZTGraphicContext::SetClipRect(c);
    }
    void DrawLinesD(const std::vector<SLineSegmentD>& s, int32_t l, int32_t t, int32_t r, int32_t b, int32_t w,
                    const ZTRGBColor&, const ZTChannel&) override {
        Rec("DrawLinesD", {double(l), double(t), double(r), double(b), double(w), s[0].x1, s[0].y1, s[0].x2, s[0].y2});
    }
    void DrawLines(const std::vector<SLineSegment>& s, int32_t l, int32_t t, int32_t r, int32_t b, int32_t w,
                   const ZTRGBColor&, const ZTChannel&) override {
        Rec("DrawLines", {double(l), double(t), double(r), double(b), double(w), double(s[0].x1), double(s[0].y1),
                          double(s[0].x2), double(s[0].y2)});
    }
    double Scale = 1.0;
    double GetScale() const override { return Scale; }
    void FrameRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t k, const ZTRGBColor&, const ZTChannel&) override {
        Rec("FrameRect", {double(l), double(t), double(r), double(b), double(k)});
    }
    void DrawBevel(int32_t l, int32_t t, int32_t r, int32_t b, int32_t n, int32_t raised, const ZTRGBColor&,
                   const ZTChannel&) override {
        Rec("DrawBevel", {double(l), double(t), double(r), double(b), double(n), double(raised)});
    }
    void DrawButtonFace(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rings, int32_t p, int32_t s, int32_t v,
                        const ZTRGBColor&, const ZTChannel&) override {
        Rec("DrawButtonFace", {double(l), double(t), double(r), double(b), double(rings), double(p), double(s), double(v)});
    }
    void FrameRoundedRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor&, const ZTChannel&) override {
        Rec("FrameRoundedRect", {double(l), double(t), double(r), double(b)});
    }
    void DrawShadedEllipse(int32_t l, int32_t t, int32_t r, int32_t b, int32_t d, int32_t s, int32_t o,
                           const ZTRGBColor&, const ZTRGBColor&, const ZTChannel&) override {
        Rec("DrawShadedEllipse", {double(l), double(t), double(r), double(b), double(d), double(s), double(o)});
    }
    void DrawFadingBevel(int32_t l, int32_t t, int32_t r, int32_t b, int32_t n, int32_t raised, int32_t s,
                         const ZTRGBColor&, const ZTChannel&) override {
        Rec("DrawFadingBevel", {double(l), double(t), double(r), double(b), double(n), double(raised), double(s)});
    }
    void DrawGradientBox(int32_t l, int32_t t, int32_t r, int32_t b, int32_t p, int32_t s, int32_t v,
                         const ZTRGBColor&, const ZTChannel&) override {
        Rec("DrawGradientBox", {double(l), double(t), double(r), double(b), double(p), double(s), double(v)});
    }
    void FrameRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rad, const ZTRGBColor&,
                        const ZTChannel&) override {
        Rec("FrameRoundRect", {double(l), double(t), double(r), double(b), double(rad)});
    }
    void DrawBevelRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rad, int32_t raised, const ZTRGBColor&,
                            const ZTChannel&) override {
        Rec("DrawBevelRoundRect", {double(l), double(t), double(r), double(b), double(rad), double(raised)});
    }
    void FillRoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t rad, const ZTRGBColor&,
                       const ZTChannel&) override {
        Rec("FillRoundRect", {double(l), double(t), double(r), double(b), double(rad)});
    }
    void FrameCircle(int32_t x, int32_t y, int32_t r, const ZTRGBColor&, const ZTChannel&) override {
        Rec("FrameCircle", {double(x), double(y), double(r)});
    }
    void FillCircle(int32_t x, int32_t y, int32_t d, const ZTRGBColor&, const ZTChannel&) override {
        Rec("FillCircle", {double(x), double(y), double(d)});
    }
    void FrameRotatedEllipse(int32_t x, int32_t y, int32_t r, double q, double deg, const ZTRGBColor&,
                             const ZTChannel&) override {
        Rec("FrameRotatedEllipse", {double(x), double(y), double(r), q, deg});
    }
    void FillPolygon(const std::vector<SPoint>& p, const ZTRGBColor&, const ZTChannel&, const SRect* limit,
                     int32_t ex) override {
        Rec("FillPolygon", {double(p[0].x), double(p[0].y), double(p[1].x), double(p[1].y), double(limit->left),
                            double(limit->top), double(limit->right), double(limit->bottom), double(ex)});
    }
    void DrawText(int32_t x, int32_t y, const ZTString& s, const ZTFont& f, const ZTRGBColor& c,
                  const ZTChannel& a) override {
        Rec("DrawText", {double(x), double(y), f.GetSize()});
        AddTextDetails(s, c, a);
    }
    void DrawTextInRect(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString&, const ZTFont& f, uint32_t align,
                        uint32_t flags, const ZTRGBColor& c, const ZTChannel& a) override {
        Rec("DrawTextInRect", {double(l), double(t), double(r), double(b), f.GetSize(), double(align), double(flags),
                    double(c.GetRed8()), double(c.GetGreen8()), double(c.GetBlue8()), double(a.Get8())});
    }
    int32_t DrawTextFitted(int32_t l, int32_t t, int32_t r, int32_t b, const ZTString&, const ZTFont& f, uint32_t align,
                           uint32_t flags, const ZTRGBColor& c, const ZTChannel& a) override {
        Rec("DrawTextFitted", {double(l), double(t), double(r), double(b), f.GetSize(), double(align), double(flags),
                    double(c.GetRed8()), double(c.GetGreen8()), double(c.GetBlue8()), double(a.Get8())});
        return 7;
    }
    void DrawMaskAlignedScaled(int32_t l, int32_t t, int32_t r, int32_t b, double k, ZTVOffscreen&, uint32_t align,
                               int32_t shrink, const ZTRGBColor&, const ZTChannel&) override {
        Rec("DrawMaskAlignedScaled", {double(l), double(t), double(r), double(b), k, double(align), double(shrink)});
    }
    void DrawTextMasked(int32_t x, int32_t y, const ZTString& s, const ZTFont& f, const ZTRGBColor& c,
                        const ZTChannel& a) override {
        Rec("DrawTextMasked", {double(x), double(y), f.GetSize()});
        AddTextDetails(s, c, a);
    }
    void DrawTextRun(int32_t x, int32_t y, int32_t n, const std::vector<double>& p, const ZTString&, const ZTFont& f,
                     const ZTRGBColor&, const ZTChannel&) override {
        Rec("DrawTextRun", {double(x), double(y), double(n), p[0], p[1], f.GetSize()});
    }
    void DrawTextRunClipped(int32_t x, int32_t y, int32_t n, const std::vector<double>& p, const ZTString&,
                            const ZTFont& f, const ZTRGBColor&, const ZTChannel&, const SRect& c) override {
        Rec("DrawTextRunClipped", {double(x), double(y), double(n), p[0], p[1], f.GetSize(), double(c.left),
                                   double(c.top), double(c.right), double(c.bottom)});
    }
    // The tinted draws end with the tint's 8-bit values and the source image's size.
    void DrawOffscreenTinted(int32_t x, int32_t y, ZTVOffscreen& source, int32_t sx, int32_t sy, int32_t w, int32_t h,
                             int32_t mode, const ZTRGBColor& c, const ZTChannel& t, const ZTChannel& a) override {
        Rec("DrawOffscreenTinted", {double(x), double(y), double(sx), double(sy), double(w), double(h), double(mode),
                                    double(t.Get8()), double(a.Get8()), double(c.GetRed8()), double(c.GetGreen8()),
                                    double(c.GetBlue8()), double(source.GetWidth()), double(source.GetHeight())});
    }
    void DrawOffscreenTintedScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen& source, int32_t sx,
                                   int32_t sy, int32_t sw, int32_t sh, int32_t mode, const ZTRGBColor& c,
                                   const ZTChannel& t, const ZTChannel& a) override {
        Rec("DrawOffscreenTintedScaled", {double(x), double(y), double(dw), double(dh), double(sx), double(sy),
                                          double(sw), double(sh), double(mode), double(t.Get8()), double(a.Get8()),
                                          double(c.GetRed8()), double(c.GetGreen8()), double(c.GetBlue8()),
                                          double(source.GetWidth()), double(source.GetHeight())});
    }
    void DrawOffscreenScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen&, int32_t sx, int32_t sy,
                             int32_t sw, int32_t sh, const ZTChannel& a, int32_t mode) override {
        Rec("DrawOffscreenScaled", {double(x), double(y), double(dw), double(dh), double(sx), double(sy), double(sw),
                                    double(sh), double(a.Get8()), double(mode)});
    }
    void DrawOffscreenColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen&, int32_t sx, int32_t sy,
                                    int32_t sw, int32_t sh, const ZTChannel& a, const ZTRGBColor&, int32_t mode) override {
        Rec("DrawOffscreenColoredScaled", {double(x), double(y), double(dw), double(dh), double(sx), double(sy),
                                           double(sw), double(sh), double(a.Get8()), double(mode)});
    }
    void DrawPatternThroughMaskScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen&, int32_t sx,
                                      int32_t sy, int32_t sw, int32_t sh, ZTVOffscreen&) override {
        Rec("DrawPatternThroughMaskScaled",
            {double(x), double(y), double(dw), double(dh), double(sx), double(sy), double(sw), double(sh)});
    }
    void DrawMaskColoredScaled(int32_t x, int32_t y, int32_t dw, int32_t dh, ZTVOffscreen&, int32_t sx, int32_t sy,
                               int32_t sw, int32_t sh, const ZTRGBColor&, int32_t mode) override {
        Rec("DrawMaskColoredScaled", {double(x), double(y), double(dw), double(dh), double(sx), double(sy), double(sw),
                                      double(sh), double(mode)});
    }
    // Then each vertex's colour and alpha, and the primitives' count.
    void DrawGradientMesh(const std::vector<SMeshVertex>& v, const std::vector<SMeshPrimitive>& p, int32_t kind) override {
        Rec("DrawGradientMesh", {double(v[0].x), double(v[0].y), double(v[1].x), double(v[1].y), double(kind),
                                 double(v[0].color.GetRed8()), double(v[0].color.GetGreen8()),
                                 double(v[0].color.GetBlue8()), double(v[0].alpha.Get8()), double(v[1].color.GetRed8()),
                                 double(v[1].color.GetGreen8()), double(v[1].color.GetBlue8()),
                                 double(v[1].alpha.Get8()), double(p.size())});
    }
#define RECORD_RECT(Name)                                                                                           \
    void Name(int32_t l, int32_t t, int32_t r, int32_t b, const ZTRGBColor& c, const ZTChannel& a) override {       \
        Rec(#Name, {double(l), double(t), double(r), double(b), double(c.GetRed8()), double(c.GetGreen8()),         \
                    double(c.GetBlue8()), double(a.Get8())});                                                       \
    }
    RECORD_RECT(DrawInnerShadow)
    RECORD_RECT(DrawRoundedInnerShadow)
    RECORD_RECT(ShadeEllipse)
    RECORD_RECT(FillEllipse)
    RECORD_RECT(DrawCheckMark)
    RECORD_RECT(FillTriangleUp)
    RECORD_RECT(FillTriangleDown)
    RECORD_RECT(FillTriangleLeft)
    RECORD_RECT(FillTriangleRight)
#undef RECORD_RECT

private:
    void AddTextDetails(const ZTString& s, const ZTRGBColor& c, const ZTChannel& a) {
        if (!recordTextDetails) return;
        char buf[48];
        std::snprintf(buf, sizeof buf, " %u %u %u %u", c.GetRed8(), c.GetGreen8(), c.GetBlue8(), a.Get8());
        calls.back() += " '" + Units(s) + "'" + buf;
    }
};

} // namespace testkit
