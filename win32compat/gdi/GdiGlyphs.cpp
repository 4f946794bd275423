// Glyph outlines, bitmaps and metrics under a matrix, glyph indices and character placement.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "win32compat/gdi/DeviceContext.h"
#include "win32compat/gdi/FontEngine.h"
#include "win32compat/gdi/GdiGlyphs.h"

using namespace w32c;

namespace {

// Answers glyph outline, bitmap, metric, index and placement queries for the font selected into a
// device context. Each entry point checks its arguments, realizes the font and then holds the
// engine lock until it returns, because the work goes through state kept on the FreeType face: the
// loaded glyph slot and the current character map. Outlines travel from that slot through
// FreeType's decomposition callbacks into GDI polygon records. Index and placement queries instead
// switch the face to its own Unicode map for the lookups and then put the earlier map back.
long FixedOf(const FIXED& f) { return long(f.value) * 65536 + long(f.fract); }

// MAT2 multiplies row vectors, so eM12 is the share of x that goes into y and lands in yx, while
// eM21 lands in xy. Swapping the two would turn a rotation the other way.
GlyphTransform TransformOf(const MAT2& m) {
    GlyphTransform t;
    t.xx = FixedOf(m.eM11);
    t.yx = FixedOf(m.eM12);
    t.xy = FixedOf(m.eM21);
    t.yy = FixedOf(m.eM22);
    return t;
}

// The fraction is unsigned, so the whole part rounds down for negative values: -1.5 becomes
// -98304, stored as value -2 and fract 32768, that is -2 + 0.5.
FIXED ToFixed(double pixels) {
    const auto v = int32_t(std::lround(pixels * 65536.0));
    FIXED f;
    f.value = short(v >> 16);
    f.fract = WORD(v & 0xFFFF);
    return f;
}

// The contours of a loaded outline as GDI's polygon records: lines, and every curve cubic.
class BezierWriter {
public:
    std::vector<uint8_t> bytes;

    // FreeType has no callback for the end of a contour, so a new start finishes the previous
    // polygon. The header's cb stays 0 until Close knows the length.
    static int MoveTo(const FT_Vector* to, void* user) {
        auto* w = static_cast<BezierWriter*>(user);
        w->Close();
        w->polygon_ = w->bytes.size();
        TTPOLYGONHEADER header{};
        header.dwType = TT_POLYGON_TYPE;
        header.pfxStart = w->Point(to->x, to->y);
        w->Append(&header, sizeof header);
        w->x_ = double(to->x);
        w->y_ = double(to->y);
        w->open_ = true;
        // Forces the next segment to open a new record; without it a run could continue in the
        // previous polygon's record.
        w->curve_ = 0;
        return 0;
    }
    // Comparing doubles exactly works because the pen position is a copy of integer coordinates,
    // not a computed value.
    static int LineTo(const FT_Vector* to, void* user) {
        auto* w = static_cast<BezierWriter*>(user);
        // FreeType closes every contour with a line to its start, also when it is already there.
        if (double(to->x) == w->x_ && double(to->y) == w->y_) return 0;
        w->Add(TT_PRIM_LINE, {double(to->x), double(to->y)});
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* w = static_cast<BezierWriter*>(user);
        const double qx = double(control->x), qy = double(control->y), x0 = w->x_, y0 = w->y_;
        const double x2 = double(to->x), y2 = double(to->y);
        // Raises the quadratic to the identical cubic: each control point lies two thirds of the
        // way from its end point to the conic control. On one axis, start 0, control 96 and end
        // 192 give 64 and 128.
        w->Add(TT_PRIM_CSPLINE, {x0 + 2.0 / 3.0 * (qx - x0), y0 + 2.0 / 3.0 * (qy - y0), x2 + 2.0 / 3.0 * (qx - x2),
                                 y2 + 2.0 / 3.0 * (qy - y2), x2, y2});
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<BezierWriter*>(user)->Add(TT_PRIM_CSPLINE, {double(c1->x), double(c1->y), double(c2->x),
                                                                double(c2->y), double(to->x), double(to->y)});
        return 0;
    }
    // Fills in cb, which counts the header too: 16 bytes of header and one record with a single
    // point (4 + 8) give 28. Calling it again does nothing.
    void Close() {
        if (!open_) return;
        TTPOLYGONHEADER header;
        std::memcpy(&header, bytes.data() + polygon_, sizeof header);
        header.cb = DWORD(bytes.size() - polygon_);
        std::memcpy(bytes.data() + polygon_, &header, sizeof header);
        open_ = false;
    }

private:
    // Coordinates in 26.6 pixels.
    POINTFX Point(double x, double y) const { return POINTFX{ToFixed(x / 64.0), ToFixed(y / 64.0)}; }
    void Append(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    // Runs of one kind share a record.
    void Add(WORD type, std::initializer_list<double> xy) {
        if (!open_) return;
        WORD wType = 0, count = 0;
        if (curve_) {
            std::memcpy(&wType, bytes.data() + curve_, 2);
            std::memcpy(&count, bytes.data() + curve_ + 2, 2);
        }
        // A change of kind starts a record with a zero count; otherwise the points extend the
        // record at curve_.
        if (!curve_ || wType != type) {
            curve_ = bytes.size();
            count = 0;
            const WORD head[2] = {type, 0};
            Append(head, sizeof head);
        }
        const double* v = xy.begin();
        for (size_t i = 0; i + 1 < xy.size(); i += 2) {
            const POINTFX p = Point(v[i], v[i + 1]);
            Append(&p, sizeof p);
            ++count;
        }
        // The count is of points, not segments: two lines followed by one cubic give a line record
        // of 2 and a spline record of 3.
        std::memcpy(bytes.data() + curve_ + 2, &count, 2);
        x_ = v[xy.size() - 2];
        y_ = v[xy.size() - 1];
    }

    // Byte offsets rather than pointers, since bytes may reallocate as it grows. A curve_ of 0
    // means no record yet, which is unambiguous because a polygon header always comes first.
    size_t polygon_ = 0, curve_ = 0;
    bool open_ = false;
    double x_ = 0, y_ = 0;
};

// The outline loaded into the glyph's slot.
DWORD Bezier(const GlyphRef& g, DWORD size, LPVOID buffer) {
    FT_Outline_Funcs funcs{};
    funcs.move_to = &BezierWriter::MoveTo;
    funcs.line_to = &BezierWriter::LineTo;
    funcs.conic_to = &BezierWriter::ConicTo;
    funcs.cubic_to = &BezierWriter::CubicTo;
    BezierWriter w;
    if (FT_Outline_Decompose(&g.face->face->glyph->outline, &funcs, &w) != 0) return GDI_ERROR_SIZE;
    // The last contour has no following MoveTo to close it.
    w.Close();
    const auto needed = DWORD(w.bytes.size());
    if (!buffer || size == 0) return needed;
    if (size < needed) return GDI_ERROR_SIZE;
    std::memcpy(buffer, w.bytes.data(), needed);
    return needed;
}

// The face's own Unicode map, the one FreeType chose when it is real (it prefers the full repertoire of a
// format 12 map); a map FreeType makes up from glyph names does not count.
FT_CharMap RealUnicodeMap(FT_Face face) {
    // FT_Get_CMap_Format answers -1 for a map that is not backed by a table in the font.
    auto real = [](FT_CharMap m) { return m && m->encoding == FT_ENCODING_UNICODE && FT_Get_CMap_Format(m) >= 0; };
    if (real(face->charmap)) return face->charmap;
    FT_CharMap first = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap m = face->charmaps[i];
        if (!real(m)) continue;
        // A format 12 map wins wherever it stands in the list; failing that, the first real map is
        // used.
        if (FT_Get_CMap_Format(m) == 12) return m;
        if (!first) first = m;
    }
    return first;
}

// Glyphs of code points through the real Unicode map of the main face (the engine lock held); false
// when the face has none.
bool MainFaceGlyphs(RealizedFont& f, const std::vector<char32_t>& codes, std::vector<unsigned>& glyphs) {
    FT_Face face = f.main->face;
    FT_CharMap map = RealUnicodeMap(face);
    if (!map) return false;
    FT_CharMap previous = face->charmap;
    FT_Set_Charmap(face, map);
    glyphs.clear();
    for (char32_t c : codes) glyphs.push_back(FT_Get_Char_Index(face, FT_ULong(c)));
    if (previous) FT_Set_Charmap(face, previous);
    return true;
}

} // namespace

DWORD GetGlyphOutlineW(HDC dc, UINT character, UINT format, LPGLYPHMETRICS metrics, DWORD size, LPVOID buffer,
                       const MAT2* matrix) {
    if (!metrics || !matrix) return GDI_ERROR_SIZE;
    const UINT kind = format & ~UINT(GGO_GLYPH_INDEX);
    if (kind != GGO_METRICS && kind != GGO_BITMAP && kind != GGO_GRAY8_BITMAP && kind != GGO_BEZIER)
        return GDI_ERROR_SIZE;
    auto f = RealizeSelected(dc);
    if (!f) return GDI_ERROR_SIZE;
    auto lock = FontEngineLock();
    GlyphRef g;
    if (format & GGO_GLYPH_INDEX) {
        g.face = f->main.get();
        g.glyph = character;
    } else {
        g = f->Glyph(char32_t(character));
    }
    const GlyphTransform t = TransformOf(*matrix);
    GlyphMetrics m;
    GlyphImage image;
    if (kind == GGO_METRICS || kind == GGO_BEZIER) {
        // The shortcut leaves no outline for Bezier to read, so GGO_BEZIER takes the other branch
        // even under the identity matrix.
        if (g.upright && t.IsIdentity() && kind == GGO_METRICS) {
            if (!f->Metrics(g, m)) return GDI_ERROR_SIZE;
        } else {
            if (!f->LoadOutline(g, t)) return GDI_ERROR_SIZE;
            f->OutlineMetrics(g, m);
        }
    } else {
        if (!f->Render(g, kind == GGO_BITMAP, image, 0, t)) return GDI_ERROR_SIZE;
        m = image.metrics;
    }
    // An empty glyph reports a one-pixel black box, as GDI does.
    metrics->gmBlackBoxX = UINT(std::max(m.blackWidth, 1));
    metrics->gmBlackBoxY = UINT(std::max(m.blackHeight, 1));
    metrics->gmptGlyphOrigin = POINT{m.originX, m.originY};
    metrics->gmCellIncX = short(m.advance);
    metrics->gmCellIncY = short(f->vertical ? m.verticalAdvance : m.advanceY);
    if (kind == GGO_METRICS) return 0;
    if (kind == GGO_BEZIER) return Bezier(g, size, buffer);
    // Sizes here are the unclamped ones, so an empty glyph needs 0 bytes although its reported box
    // is 1 x 1.
    const int w = m.blackWidth, h = m.blackHeight;
    // Rows are padded to four bytes: a glyph 10 pixels wide takes 4 bytes a row as a bitmap and 12
    // as grey.
    const size_t rowBytes = kind == GGO_BITMAP ? size_t((w + 31) / 32) * 4 : size_t((w + 3) / 4) * 4;
    const DWORD needed = DWORD(rowBytes * size_t(h));
    if (!buffer || size == 0) return needed;
    if (size < needed) return GDI_ERROR_SIZE;
    auto* out = static_cast<uint8_t*>(buffer);
    // Clears the row padding, and the bitmap branch below only sets bits.
    std::memset(out, 0, needed);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = image.coverage.data() + size_t(y) * size_t(w);
        uint8_t* row = out + rowBytes * size_t(y);
        for (int x = 0; x < w; ++x) {
            if (kind == GGO_BITMAP) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                if (src[x]) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            } else {
                // Scales coverage 0..255 to GDI's 65 grey levels, 0..64: 1 gives 0, 2 gives 1, 255
                // gives 64.
                row[x] = uint8_t((src[x] * 64 + 127) / 255);
            }
        }
    }
    return needed;
}

DWORD GetGlyphIndicesW(HDC dc, LPCWSTR text, int count, LPWORD indices, DWORD flags) {
    if (count < 0 || (count > 0 && (!text || !indices))) return GDI_ERROR_SIZE;
    auto f = RealizeSelected(dc);
    if (!f) return GDI_ERROR_SIZE;
    auto lock = FontEngineLock();
    // Widening unit by unit keeps glyphs and indices aligned one to one.
    std::vector<char32_t> units(text, text + count);
    std::vector<unsigned> glyphs;
    if (!MainFaceGlyphs(*f, units, glyphs)) return GDI_ERROR_SIZE;
    // FreeType answers index 0 for a character the map lacks, so 0 is the value the flag replaces.
    for (int i = 0; i < count; ++i)
        indices[i] = glyphs[size_t(i)] ? WORD(glyphs[size_t(i)]) : (flags & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : 0;
    return DWORD(count);
}

DWORD GetCharacterPlacementW(HDC dc, LPCWSTR text, int count, int, LPGCP_RESULTSW results, DWORD) {
    if (!results || results->lStructSize != sizeof(GCP_RESULTSW) || !results->lpGlyphs || count < 0 ||
        (count > 0 && !text))
        return 0;
    auto f = RealizeSelected(dc);
    if (!f) return 0;
    auto lock = FontEngineLock();
    std::vector<unsigned> glyphs;
    if (!MainFaceGlyphs(*f, CodePoints(text, count), glyphs)) return 0;
    const size_t n = std::min<size_t>(glyphs.size(), results->nGlyphs);
    int width = 0;
    // The width covers the whole text, also glyphs beyond the buffer: five glyphs of advance 10
    // with room for three write three indices but measure 50.
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (i < n) results->lpGlyphs[i] = WCHAR(glyphs[i]);
        width += f->Advance(GlyphRef{f->main.get(), glyphs[i], false});
    }
    results->nGlyphs = UINT(n);
    results->nMaxFit = int(n);
    // Masking keeps each half to 16 bits, so a large width cannot spill into the height: height 16
    // and width 50 give 0x00100032.
    return DWORD((uint32_t(f->Height()) & 0xFFFF) << 16 | (uint32_t(width) & 0xFFFF));
}
