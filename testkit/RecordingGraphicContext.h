#pragma once
// A graphic context that records each primitive call (FillRect, DrawPixel, DrawLine, DrawMask and
// DrawMaskScaled) with its arguments as one text line, so that the base class's shapes can be checked call
// by call. Lines: "F l t r b R G B A", "P x y R G B A", "L x1 y1 x2 y2 width R G B A",
// "M x y sx sy w h shrink R G B A" and "S scale x y sx sy w h shrink R G B A" (colours and alpha 8-bit).
// With recordText on, text calls are recorded too instead of being drawn: "T x y text face size style R G B
// A" (DrawText), "R x y length text ..." (DrawTextRun) and "C x y length text ... clip l t r b"
// (DrawTextRunClipped); the text with units outside ASCII as <XXXX>, the size with six significant digits.
// Header only: the programs that use it link the graphics library.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/graphics/context/ZTGraphicContext.h"
#include "framework/graphics/text/ZTFont.h"

namespace testkit {

class RecordingGraphicContext : public Zantor::ZTGraphicContext {
public:
    // Off: DrawPixel runs the base class (one FillRect), which is then recorded.
    bool recordPixels = true;
    bool recordText = false;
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

    void DrawText(int32_t x, int32_t y, const Zantor::ZTString& text, const Zantor::ZTFont& font,
                  const Zantor::ZTRGBColor& c, const Zantor::ZTChannel& a) override {
        if (!recordText) {
            ZTGraphicContext::DrawText(x, y, text, font, c, a);
            return;
        }
        AddText("T " + std::to_string(x) + " " + std::to_string(y), text, font, c, a, "");
    }
    void DrawTextRun(int32_t x, int32_t y, int32_t length, const std::vector<double>& positions,
                     const Zantor::ZTString& text, const Zantor::ZTFont& font, const Zantor::ZTRGBColor& c,
                     const Zantor::ZTChannel& a) override {
        if (!recordText) {
            ZTGraphicContext::DrawTextRun(x, y, length, positions, text, font, c, a);
            return;
        }
        AddText("R " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(length), text, font, c, a, "");
    }
    void DrawTextRunClipped(int32_t x, int32_t y, int32_t length, const std::vector<double>& positions,
                            const Zantor::ZTString& text, const Zantor::ZTFont& font, const Zantor::ZTRGBColor& c,
                            const Zantor::ZTChannel& a, const Zantor::SRect& clip) override {
        if (!recordText) {
            ZTGraphicContext::DrawTextRunClipped(x, y, length, positions, text, font, c, a, clip);
            return;
        }
        AddText("C " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(length), text, font, c, a,
                " clip " + std::to_string(clip.left) + " " + std::to_string(clip.top) + " " +
                    std::to_string(clip.right) + " " + std::to_string(clip.bottom));
    }

    // The text of a text call as recorded.
    static std::string Escape(const Zantor::ZTString& text) {
        std::string out;
        for (int32_t i = 0; i < text.GetLength(); ++i) {
            const char16_t u = text.GetAt(i);
            if (u > 0x20 && u < 0x7F) {
                out += char(u);
            } else {
                char buf[12];
                std::snprintf(buf, sizeof buf, "<%04X>", unsigned(u));
                out += buf;
            }
        }
        return out;
    }

private:
    void AddText(const std::string& head, const Zantor::ZTString& text, const Zantor::ZTFont& font,
                 const Zantor::ZTRGBColor& c, const Zantor::ZTChannel& a, const std::string& tail) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " %.6g %d %u %u %u %u", font.GetSize(), font.GetStyle(), c.GetRed8(),
                      c.GetGreen8(), c.GetBlue8(), a.Get8());
        calls.push_back(head + " " + Escape(text) + " " + Escape(font.GetFaceName()) + buf + tail);
    }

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
