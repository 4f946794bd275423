#pragma once
// A graphic context that records each primitive call (FillRect, DrawPixel, DrawLine, DrawMask and
// DrawMaskScaled) with its arguments as one text line, so that the base class's shapes can be checked call
// by call. Lines: "F l t r b R G B A", "P x y R G B A", "L x1 y1 x2 y2 width R G B A",
// "M x y sx sy w h shrink R G B A" and "S scale x y sx sy w h shrink R G B A" (colours and alpha 8-bit).
// Header only: the programs that use it link the graphics library.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/graphics/context/ZTGraphicContext.h"

namespace testkit {

class RecordingGraphicContext : public Zantor::ZTGraphicContext {
public:
    // Off: DrawPixel runs the base class (one FillRect), which is then recorded.
    bool recordPixels = true;
    std::vector<std::string> calls;

    void FillRect(int32_t l, int32_t t, int32_t r, int32_t b, const Zantor::ZTRGBColor& c,
                  const Zantor::ZTChannel& a) override {
        Add("F", {l, t, r, b}, c, a);
    }
    void DrawPixel(int32_t x, int32_t y, const Zantor::ZTRGBColor& c, const Zantor::ZTChannel& a) override {
        if (!recordPixels) {
            ZTGraphicContext::DrawPixel(x, y, c, a);
            return;
        }
        Add("P", {x, y}, c, a);
    }
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, const Zantor::ZTRGBColor& c,
                  const Zantor::ZTChannel& a) override {
        Add("L", {x1, y1, x2, y2, width}, c, a);
    }
    void DrawMask(int32_t x, int32_t y, Zantor::ZTVOffscreen&, int32_t sx, int32_t sy, int32_t w, int32_t h,
                  int32_t shrink, const Zantor::ZTRGBColor& c, const Zantor::ZTChannel& a) override {
        Add("M", {x, y, sx, sy, w, h, shrink}, c, a);
    }
    void DrawMaskScaled(int32_t x, int32_t y, double scale, Zantor::ZTVOffscreen&, int32_t sx, int32_t sy, int32_t w,
                        int32_t h, int32_t shrink, const Zantor::ZTRGBColor& c, const Zantor::ZTChannel& a) override {
        char s[32];
        std::snprintf(s, sizeof s, "S %.6g", scale);
        Add(s, {x, y, sx, sy, w, h, shrink}, c, a);
    }

private:
    void Add(const std::string& head, std::initializer_list<int32_t> ints, const Zantor::ZTRGBColor& c,
             const Zantor::ZTChannel& a) {
        std::string line = head;
        for (int32_t v : ints) line += " " + std::to_string(v);
        char buf[48];
        std::snprintf(buf, sizeof buf, " %u %u %u %u", c.GetRed8(), c.GetGreen8(), c.GetBlue8(), a.Get8());
        calls.push_back(line + buf);
    }
};

} // namespace testkit
