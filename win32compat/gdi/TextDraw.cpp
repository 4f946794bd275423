// GDI text drawing: TextOutW, DrawTextW, the text attributes of a context, and FillRect.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "win32compat/gdi/FontEngine.h"
#include "win32compat/gdi/FontObjects.h"
#include "win32compat/gdi/GdiObjects.h"
#include "win32compat/gdi/StockObjects.h"
#include "win32compat/gdi/GdiText.h"
#include "win32compat/gdi/TextLayout.h"
#include "win32compat/kernel/Errors.h"

namespace w32c {
namespace {

class SolidBrush : public GdiObject {
public:
    COLORREF color = 0;
};

class Pen : public GdiObject {
public:
    // Red, green and blue only; CreatePen masks off the top byte.
    COLORREF color = 0;
    // Kept as the caller gave it; TextOn raises it to at least 1 when stroking.
    int width = 1;
};

// Text drawn between BeginPath and EndPath: replayed by StrokePath with the pen.
struct PathText {
    // In the context's coordinates; the canvas origin is added only when the text is replayed.
    int x = 0, y = 0;
    std::vector<char32_t> text;
    UINT align = 0;
    bool limited = false;
    // A copy, since the caller's rectangle may be gone by the time of StrokePath. It counts only
    // when limited is set.
    RECT limit{};
};

// A path is open from BeginPath to EndPath and closed from then until it is stroked, aborted or
// begun anew; the two flags are never set together. The pen is separate from this cycle and
// survives it.
struct PathState {
    bool open = false;
    bool closed = false;
    std::vector<PathText> texts;
    HGDIOBJ pen = nullptr;  // selected pen; null for the stock black pen
};

// Guards the map below and the states in it. DrawTextW reaches this lock while holding the font
// engine's, so the font engine's lock must not be taken while this one is held.
std::mutex g_pathLock;
std::map<HDC, PathState>& Paths() {
    // Allocated once and never freed, so it can still be used while static objects are destroyed
    // at exit.
    static auto* m = new std::map<HDC, PathState>;
    return *m;
}

// Mixes one pixel with the colour by coverage, from 0 to 255. The position is not checked here;
// callers cut it to the clip first.
void BlendPixel(const DrawTarget& t, int x, int y, int coverage, COLORREF color, int opacity = 255) {
    const PixelFormat& f = t.canvas.format;
    // Opacity scales the coverage down: 128 at opacity 128 becomes 64.
    if (opacity < 255) coverage = coverage * opacity / 255;
    if (f.mono) {
        // One-bit targets take ink where the (one-bit) coverage is set.
        if (coverage >= 128) t.canvas.Put(x, y, color);
        return;
    }
    uint8_t* p = t.canvas.Row(y) + ptrdiff_t(x) * f.bytes;
    const int keep = 255 - coverage;
    // Adding 127 rounds to nearest: black at coverage 64 over 200 gives 38327 / 255 = 150, where
    // plain truncation would give 149.
    p[f.red] = uint8_t((p[f.red] * keep + GetRValue(color) * coverage + 127) / 255);
    p[f.green] = uint8_t((p[f.green] * keep + GetGValue(color) * coverage + 127) / 255);
    p[f.blue] = uint8_t((p[f.blue] * keep + GetBValue(color) * coverage + 127) / 255);
    // An opaque target keeps full alpha whatever is drawn. Otherwise the new alpha adds to what
    // shows through of the old: 64 over 128 gives 64 + 95 = 159. With neither flag the alpha byte
    // is left alone.
    if (t.opaque && f.alpha >= 0) p[f.alpha] = 255;
    else if (t.blendAlpha && f.alpha >= 0) p[f.alpha] = uint8_t(coverage + p[f.alpha] * (255 - coverage) / 255);
}

// The canvas rectangles drawing may touch: the target's clip, cut to an optional limit (canvas coordinates).
std::vector<RECT> Areas(const DrawTarget& t, const RECT* limit) {
    std::vector<RECT> out;
    for (const RECT& c : t.clip) {
        RECT part = c;
        // A clip rectangle that misses the limit is dropped. The list may end up empty, and then
        // nothing is drawn.
        if (limit && !IntersectRect(&part, &c, limit)) continue;
        out.push_back(part);
    }
    return out;
}

void FillArea(const DrawTarget& t, const std::vector<RECT>& areas, RECT r, COLORREF color, RECT& touched) {
    for (const RECT& a : areas) {
        RECT part;
        if (!IntersectRect(&part, &a, &r)) continue;
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x) BlendPixel(t, x, y, 255, color);
        // UnionRect passes over empty rectangles, so a touched that starts as zeros takes the
        // first part as it is.
        UnionRect(&touched, &touched, &part);
    }
}

struct PlacedGlyph {
    GlyphImage image;
    // Matters only in runs down the page, where such a glyph stands upright in the column instead
    // of being turned.
    bool upright = false;
    int pen = 0;  // along the line from the run's start
};

// Lays out and draws a run whose reference point is (x, y) in canvas coordinates; answers its advance.
} // namespace

// The glyphs are rendered before a pixel is drawn, because centred and right-aligned runs and the
// background band need the whole advance first. The callers hold the font engine's lock. touched
// grows by what was drawn and is not reset.
int DrawRun(const DrawTarget& t, const std::vector<RECT>& areas, RealizedFont& f, const std::vector<char32_t>& text,
            int x, int y, UINT align, COLORREF color, const COLORREF* background, RECT& touched, int stroke,
            int opacity) {
    std::vector<PlacedGlyph> glyphs;
    int advance = 0;
    for (char32_t c : text) {
        PlacedGlyph p;
        GlyphRef g = f.Glyph(c);
        // A glyph that cannot be rendered takes no room in the run.
        if (!f.Render(g, t.canvas.format.mono, p.image, stroke)) continue;
        p.upright = g.upright;
        p.pen = advance;
        advance += p.image.metrics.advance;
        glyphs.push_back(std::move(p));
    }
    // Escapement is in tenths of a degree and may be negative or beyond a full turn: -900 and 6300
    // both become 2700. Any other angle is drawn as a horizontal run.
    const bool down = (f.logFont.lfEscapement % 3600 + 3600) % 3600 == 2700;
    // TA_BASELINE (24) includes the bit of TA_BOTTOM (8), and TA_CENTER (6) that of TA_RIGHT (2).
    // Each therefore serves as the mask, and the results must be compared as whole values, not
    // tested bit by bit.
    const UINT vertical = align & TA_BASELINE, horizontal = align & TA_CENTER;
    // Offset of the base line from the reference point, across the line (towards the glyphs' tops).
    const int base = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -f.descent : f.ascent;
    // The division truncates towards zero: an advance of 25 starts 12 pixels before the reference
    // point.
    const int start = horizontal == TA_CENTER ? -advance / 2 : horizontal == TA_RIGHT ? -advance : 0;
    if (!down) {
        const int baseY = y + base, startX = x + start;
        // One band for the whole run, painted before the glyphs; painted glyph by glyph it would
        // cover parts of a neighbour that reach over the cell's edge.
        if (background) FillArea(t, areas, RECT{startX, baseY - f.ascent, startX + advance, baseY + f.descent}, *background, touched);
        for (const PlacedGlyph& p : glyphs) {
            const GlyphMetrics& m = p.image.metrics;
            // originX leads from the pen to the left edge of the glyph's pixels, originY from the
            // base line up to their top.
            const int left = startX + p.pen + m.originX, top = baseY - m.originY;
            const RECT box{left, top, left + m.blackWidth, top + m.blackHeight};
            for (const RECT& a : areas) {
                RECT part;
                if (!IntersectRect(&part, &a, &box)) continue;
                for (int py = part.top; py < part.bottom; ++py)
                    for (int px = part.left; px < part.right; ++px) {
                        // The coverage is stored by rows of blackWidth. part is already cut to the
                        // clip, so the glyph's own corner is subtracted to find the right entry.
                        const int c = p.image.coverage[size_t(py - top) * size_t(m.blackWidth) + size_t(px - left)];
                        if (c) BlendPixel(t, px, py, c, color, opacity);
                    }
                UnionRect(&touched, &touched, &part);
            }
        }
        // Stroked text, which has a stroke above 0, gets no underline or strikeout.
        if (stroke == 0 && (f.logFont.lfUnderline || f.logFont.lfStrikeOut)) {
            const Decorations lines = DecorationsOf(f);
            if (f.logFont.lfUnderline) {
                // Positions count upwards from the base line, so an underline at -2 starts two
                // rows below it.
                const int top = baseY - lines.underlinePosition;
                FillArea(t, areas, RECT{startX, top, startX + advance, top + lines.underlineSize}, color, touched);
            }
            if (f.logFont.lfStrikeOut) {
                const int top = baseY - lines.strikeoutPosition;
                FillArea(t, areas, RECT{startX, top, startX + advance, top + lines.strikeoutSize}, color, touched);
            }
        }
        return advance;
    }
    // Down the page: the glyphs' tops face right; the base line is a column.
    const int baseX = x - base, startY = y + start;
    // The middle column of the cell, which reaches from descent left of the base line to ascent
    // right of it. Ascent 12 and descent 4 put it 4 columns right of the base line.
    const int centerX = baseX + (f.ascent - f.descent) / 2;
    if (background) FillArea(t, areas, RECT{baseX - f.descent, startY, baseX + f.ascent, startY + advance}, *background, touched);
    for (const PlacedGlyph& p : glyphs) {
        const GlyphMetrics& m = p.image.metrics;
        const int penY = startY + p.pen;
        for (int r = 0; r < m.blackHeight; ++r)
            for (int c = 0; c < m.blackWidth; ++c) {
                const int cov = p.image.coverage[size_t(r) * size_t(m.blackWidth) + size_t(c)];
                if (!cov) continue;
                int px, py;
                if (p.upright) {
                    px = centerX + m.originX + c;
                    py = penY - m.originY + r;
                } else {
                    // A quarter turn clockwise: rows of the glyph run leftwards and its columns
                    // downwards. With originY 10, row 0 lands 10 columns right of the base line
                    // and row 9 lands 1 column right.
                    px = baseX + m.originY - r;
                    py = penY + m.originX + c;
                }
                for (const RECT& a : areas) {
                    if (px < a.left || px >= a.right || py < a.top || py >= a.bottom) continue;
                    BlendPixel(t, px, py, cov, color, opacity);
                    RECT one{px, py, px + 1, py + 1};
                    UnionRect(&touched, &touched, &one);
                    // Stops at the first area that holds the pixel, so overlapping areas do not
                    // blend it twice.
                    break;
                }
            }
    }
    return advance;
}

namespace {

// The common way for TextOutW, DrawTextW and StrokePath. Without a pen, text on a context with an
// open path is only recorded; otherwise it is drawn at once. With a pen it is outlined in the
// pen's colour.
bool TextOn(HDC dc, int x, int y, const std::vector<char32_t>& text, UINT align, const RECT* limit,
            const Pen* stroke = nullptr) {
    auto d = DeviceContextOf(dc);
    auto f = RealizeSelected(dc);
    if (!d || !f) return false;
    // A replay skips the recording step, so stroked text is drawn even if a new path has been
    // opened on the context meanwhile.
    if (!stroke) {
        std::lock_guard<std::mutex> g(g_pathLock);
        auto it = Paths().find(dc);
        if (it != Paths().end() && it->second.open) {
            PathText p{x, y, text, align, limit != nullptr, limit ? *limit : RECT{}};
            it->second.texts.push_back(std::move(p));
            // Recording counts as success, though no pixel has changed yet.
            return true;
        }
    }
    auto lock = FontEngineLock();
    const COLORREF color = d->textColor, bk = d->bkColor;
    const bool opaque = d->bkMode == OPAQUE;
    return DrawOn(dc, [&](DrawTarget& t) {
        RECT touched{0, 0, 0, 0};
        RECT canvasLimit;
        if (limit) {
            canvasLimit = *limit;
            // The limit has to move by the same origin as the text position, since the clip it is
            // cut with is in canvas coordinates.
            OffsetRect(&canvasLimit, t.origin.x, t.origin.y);
        }
        // The background is filled only in OPAQUE mode and never behind an outline.
        DrawRun(t, Areas(t, limit ? &canvasLimit : nullptr), *f, text, x + t.origin.x, y + t.origin.y, align,
                stroke ? stroke->color : color, opaque && !stroke ? &bk : nullptr, touched,
                stroke ? std::max(1, stroke->width) : 0, 255);
        return touched;
    });
}

} // namespace

// Adds up the advances of the single glyphs, with no kerning between them. A surrogate pair is one
// code point and is counted once. The callers here hold the font engine's lock.
int Width(RealizedFont& f, const std::u16string& s) {
    int w = 0;
    for (char32_t c : CodePoints(s.data(), int(s.size()))) w += f.Advance(f.Glyph(c));
    return w;
}

// Greedy lines of whole words that fit the width (spaces at a break are dropped); a word wider than the
// width stands alone on its line.
std::vector<std::u16string> BreakWords(RealizedFont& f, const std::u16string& line, int width) {
    std::vector<std::u16string> out;
    std::u16string current;
    size_t i = 0;
    // With characters one pixel wide and a width of 5, "ab cd ef" gives "ab cd" and "ef".
    while (i < line.size()) {
        size_t end = line.find(u' ', i);
        if (end == std::u16string::npos) end = line.size();
        const std::u16string word = line.substr(i, end - i);
        const std::u16string joined = current.empty() ? word : current + u' ' + word;
        // A break needs something on the line already; this is what lets an overlong word stand
        // alone instead of producing an empty line before it.
        if (!current.empty() && Width(f, joined) > width) {
            out.push_back(current);
            current = word;
        } else {
            current = joined;
        }
        i = end + 1;
    }
    // Pushed even when empty, so a blank line still yields one piece and keeps its height in
    // DrawTextW.
    out.push_back(current);
    return out;
}

// Removes prefix marks: "&x" gives x (its position noted), "&&" gives "&".
std::u16string StripPrefixes(const std::u16string& s, int& mnemonic) {
    std::u16string out;
    mnemonic = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        // A mark at the very end has nothing to act on and stays as a plain "&".
        if (s[i] == u'&' && i + 1 < s.size()) {
            ++i;
            // The position is that in the result, not in the input, and the last mark wins: "&File
            // && E&xit" gives "File & Exit" with position 8.
            if (s[i] != u'&') mnemonic = int(out.size());
        }
        out.push_back(s[i]);
    }
    return out;
}

// Shortens a line to the width with "..." at its end, after a whole word, or inside a path.
std::u16string Ellipsize(RealizedFont& f, const std::u16string& line, int width, UINT format) {
    if (Width(f, line) <= width) return line;
    const std::u16string dots = u"...";
    // Cuts from the end (a pair stays whole); wordsOnly keeps cuts before spaces.
    auto endCut = [&](const std::u16string& text, bool wordsOnly) -> std::u16string {
        // Goes from the longest cut to the shortest, so the first one that fits keeps the most
        // text. At least one unit stays in front of the dots.
        for (size_t cut = text.size(); cut-- > 1;) {
            // A cut in front of a low surrogate would split its pair.
            if (text[cut] >= 0xDC00 && text[cut] <= 0xDFFF) continue;
            if (wordsOnly && text[cut] != u' ') continue;
            std::u16string candidate = text.substr(0, cut) + dots;
            if (Width(f, candidate) <= width) return candidate;
        }
        // The empty string tells the caller that no whole-word cut fits. In the other mode the
        // dots are the last resort, even when they are wider than the width.
        return wordsOnly ? std::u16string() : dots;
    };
    if (format & DT_PATH_ELLIPSIS) {
        const size_t slash = line.find_last_of(u"\\/");
        // A separator in first place has nothing before it to shorten, so such a line is treated
        // like ordinary text.
        if (slash != std::u16string::npos && slash > 0) {
            const std::u16string tail = line.substr(slash);
            // Keeps the last part whole and shortens what stands before it: with one-pixel
            // characters and a width of 12, "C:\docs\a.txt" becomes "C:\...\a.txt".
            for (size_t keep = slash; keep-- > 0;) {
                std::u16string candidate = line.substr(0, keep) + dots + tail;
                if (Width(f, candidate) <= width) return candidate;
            }
            // Not even the last part fits: it is shortened at its end.
            return endCut(dots + tail, false);
        }
    }
    if (format & DT_WORD_ELLIPSIS) {
        std::u16string words = endCut(line, true);
        // When not even the first word fits with the dots, the cut falls back to single characters
        // below.
        if (!words.empty()) return words;
    }
    return endCut(line, false);
}

} // namespace w32c

using namespace w32c;

COLORREF SetTextColor(HDC dc, COLORREF color) {
    auto d = DeviceContextOf(dc);
    if (!d) return CLR_INVALID;
    // The swap stores the new colour and leaves the old one in the parameter, which is then
    // returned; the other setters here do the same.
    std::swap(d->textColor, color);
    return color;
}

COLORREF GetTextColor(HDC dc) {
    auto d = DeviceContextOf(dc);
    return d ? d->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    auto d = DeviceContextOf(dc);
    if (!d) return CLR_INVALID;
    std::swap(d->bkColor, color);
    return color;
}

int SetBkMode(HDC dc, int mode) {
    auto d = DeviceContextOf(dc);
    // 0 is the failure value, for a mode other than these two as well as for an unknown context.
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    std::swap(d->bkMode, mode);
    return mode;
}

UINT SetTextAlign(HDC dc, UINT align) {
    auto d = DeviceContextOf(dc);
    if (!d) return GDI_ERROR;
    std::swap(d->textAlign, align);
    return align;
}

UINT GetTextAlign(HDC dc) {
    auto d = DeviceContextOf(dc);
    return d ? d->textAlign : GDI_ERROR;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    // Unlike in DrawTextW, a negative count does not ask for the length to be measured.
    if (count < 0 || (count > 0 && !text)) return FALSE;
    auto d = DeviceContextOf(dc);
    if (!d) return FALSE;
    return TextOn(dc, x, y, CodePoints(text, count), d->textAlign, nullptr) ? TRUE : FALSE;
}

// Cuts the text into lines, each with its mnemonic, then shortens and measures them, and at last
// draws them or only sizes the rectangle. Answers the height of all lines together, or 0 when the
// arguments or the font fail.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    if (!rect || !text) return 0;
    if (count < 0) count = int(std::char_traits<char16_t>::length(text));
    auto f = RealizeSelected(dc);
    if (!f) return 0;
    std::vector<std::u16string> lines;
    std::vector<int> mnemonics;
    {
        std::u16string all(text, size_t(count));
        size_t start = 0;
        while (true) {
            size_t end = (format & DT_SINGLELINE) ? std::u16string::npos : all.find(u'\n', start);
            std::u16string line = all.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
            if (!(format & DT_SINGLELINE) && !line.empty() && line.back() == u'\r') line.pop_back();
            // Line breaks vanish without a space in their place: "a\r\nb" becomes "ab".
            if (format & DT_SINGLELINE) line.erase(std::remove_if(line.begin(), line.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }), line.end());
            int mnemonic = -1;
            if (!(format & DT_NOPREFIX)) line = StripPrefixes(line, mnemonic);
            if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
                auto lock = FontEngineLock();
                const std::vector<std::u16string> broken = BreakWords(*f, line, rect->right - rect->left);
                for (size_t k = 0; k < broken.size(); ++k) {
                    lines.push_back(broken[k]);
                    // The mnemonic stays with the first piece only when it falls there.
                    mnemonics.push_back(k == 0 && mnemonic >= 0 && size_t(mnemonic) < broken[0].size() ? mnemonic : -1);
                }
            } else {
                lines.push_back(line);
                mnemonics.push_back(mnemonic);
            }
            if (end == std::u16string::npos) break;
            // May equal the text's size, which substr accepts: "a\n" gives a second, empty line
            // that counts in the height.
            start = end + 1;
        }
    }
    // Held until the end, drawing included. TextOn takes it again on the same thread, so the lock
    // must allow that.
    auto lock = FontEngineLock();
    const int lineHeight = f->Height();
    const int boxWidth = rect->right - rect->left;
    // Done before measuring, so alignment and DT_CALCRECT work with the shortened lines.
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (auto& line : lines) line = Ellipsize(*f, line, boxWidth, format);
    int widest = 0;
    std::vector<int> widths;
    for (const auto& line : lines) {
        widths.push_back(Width(*f, line));
        widest = std::max(widest, widths.back());
    }
    const int height = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        // The left and top edges stay, and nothing is drawn.
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int top = rect->top;
    // Vertical placing applies to single lines only: a line height of 16 in a box from 0 to 30
    // starts at 7 when centred.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) top = rect->bottom - lineHeight;
    }
    const RECT* limit = (format & DT_NOCLIP) ? nullptr : rect;
    auto d = DeviceContextOf(dc);
    for (size_t i = 0; i < lines.size(); ++i) {
        int left = rect->left;
        // A line wider than the box starts left of it when centred; the limit then cuts both ends
        // unless DT_NOCLIP is set.
        if (format & DT_CENTER) left = rect->left + (boxWidth - widths[i]) / 2;
        else if (format & DT_RIGHT) left = rect->right - widths[i];
        const int y = top + lineHeight * int(i);
        // With DT_PREFIXONLY the text is left out and just the underline below is drawn. The
        // context's own text alignment plays no part, as left and y are already the cell's corner.
        if (!(format & DT_PREFIXONLY)) TextOn(dc, left, y, CodePoints(lines[i].data(), int(lines[i].size())), TA_TOP | TA_LEFT, limit);
        // The mnemonic's underline, one pixel under the base line.
        if (mnemonics[i] >= 0 && !(format & DT_HIDEPREFIX) && size_t(mnemonics[i]) < lines[i].size()) {
            const int x0 = left + Width(*f, lines[i].substr(0, size_t(mnemonics[i])));
            const int x1 = left + Width(*f, lines[i].substr(0, size_t(mnemonics[i]) + 1));
            // One row high: a line at 100 with an ascent of 12 gets it at row 113.
            const RECT bar{x0, y + f->ascent + 1, x1, y + f->ascent + 2};
            const COLORREF color = d->textColor;
            DrawOn(dc, [&](DrawTarget& t) {
                RECT touched{0, 0, 0, 0}, b = bar, l;
                OffsetRect(&b, t.origin.x, t.origin.y);
                if (limit) {
                    l = *limit;
                    OffsetRect(&l, t.origin.x, t.origin.y);
                }
                FillArea(t, Areas(t, limit ? &l : nullptr), b, color, touched);
                return touched;
            });
        }
    }
    return height;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<SolidBrush>();
    b->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(NewGdiObject(std::move(b)));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!rect) return 0;
    COLORREF color;
    const int stock = StockObjectIndex(brush);
    // Stock handles have no GDI object behind them, so they must be recognised by value before the
    // lookup.
    if (stock >= 0) {
        // The null brush paints nothing, which counts as success.
        if (stock == NULL_BRUSH) return 1;
        if (!StockObjectColor(stock, color)) return 0;
    } else if (auto solid = GdiObjectAs<SolidBrush>(brush)) {
        color = solid->color;
    } else {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return DrawOn(dc, [&](DrawTarget& t) {
               RECT touched{0, 0, 0, 0}, r = *rect;
               OffsetRect(&r, t.origin.x, t.origin.y);
               FillArea(t, t.clip, r, color, touched);
               return touched;
           })
               ? 1
               : 0;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID) return nullptr;
    auto p = std::make_shared<Pen>();
    p->color = color & 0xFFFFFF;
    p->width = width;
    return static_cast<HPEN>(NewGdiObject(std::move(p)));
}

namespace w32c {

// Answers the pen selected before, so the caller can put it back. A handle that is no pen or an
// unknown context gives null and changes nothing.
HGDIOBJ SelectPen(HDC dc, HGDIOBJ pen) {
    const int stock = StockObjectIndex(pen);
    if (!(stock == WHITE_PEN || stock == BLACK_PEN || stock == NULL_PEN || GdiObjectAs<Pen>(pen))) return nullptr;
    if (!DeviceContextOf(dc)) return nullptr;
    std::lock_guard<std::mutex> g(g_pathLock);
    PathState& p = Paths()[dc];
    // A context that never had a pen selected reports the stock black one.
    HGDIOBJ previous = p.pen ? p.pen : GetStockObject(BLACK_PEN);
    p.pen = pen;
    return previous;
}

void ForgetContextPaths(HDC dc) {
    std::lock_guard<std::mutex> g(g_pathLock);
    // Drops the pen and any recorded text, so that a later context with the same handle value does
    // not inherit them.
    Paths().erase(dc);
}

} // namespace w32c

BOOL BeginPath(HDC dc) {
    if (!DeviceContextOf(dc)) return FALSE;
    std::lock_guard<std::mutex> g(g_pathLock);
    // Creates the state on first use. Text of an earlier path that was not stroked is discarded,
    // while the selected pen stays.
    PathState& p = Paths()[dc];
    p.open = true;
    p.closed = false;
    p.texts.clear();
    return TRUE;
}

BOOL EndPath(HDC dc) {
    std::lock_guard<std::mutex> g(g_pathLock);
    auto it = Paths().find(dc);
    if (it == Paths().end() || !it->second.open) return FALSE;
    // Text is drawn directly again from here on; what was recorded waits for StrokePath.
    it->second.open = false;
    it->second.closed = true;
    return TRUE;
}

BOOL AbortPath(HDC dc) {
    std::lock_guard<std::mutex> g(g_pathLock);
    auto it = Paths().find(dc);
    // Fails only when the context has no state at all; with no path under way it still answers
    // TRUE.
    if (it == Paths().end()) return FALSE;
    it->second.open = it->second.closed = false;
    it->second.texts.clear();
    return TRUE;
}

BOOL StrokePath(HDC dc) {
    std::vector<PathText> texts;
    // Starts black and one pixel wide, which remains in force when the selected pen no longer
    // exists.
    Pen pen;
    {
        // The lock covers only taking the path out. TextOn below takes the font engine's lock,
        // which must not happen while this one is held.
        std::lock_guard<std::mutex> g(g_pathLock);
        auto it = Paths().find(dc);
        if (it == Paths().end() || !it->second.closed) return FALSE;
        // Takes the texts out of the state: a path can be stroked once, even if drawing it fails
        // later.
        texts.swap(it->second.texts);
        it->second.closed = false;
        const HGDIOBJ h = it->second.pen;
        const int stock = h ? StockObjectIndex(h) : BLACK_PEN;
        // The null pen draws nothing, but the path is used up all the same.
        if (stock == NULL_PEN) return TRUE;
        if (stock >= 0) {
            StockObjectColor(stock, pen.color);
        } else if (auto p = GdiObjectAs<Pen>(h)) {
            pen.color = p->color;
            pen.width = p->width;
        }
    }
    // Stops at the first text that fails; those drawn before it remain, and the rest are lost with
    // the path.
    for (const PathText& p : texts)
        if (!TextOn(dc, p.x, p.y, p.text, p.align, p.limited ? &p.limit : nullptr, &pen)) return FALSE;
    return TRUE;
}
