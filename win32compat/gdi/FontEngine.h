#pragma once
// The text engine (internal): logical fonts realised as FreeType faces found through fontconfig, glyphs
// with per-glyph fallback, and the metrics GDI reports. One lock guards the engine; callers hold a
// FontEngineLock while they use a RealizedFont's faces.
//
// Settings: QUILVANE_FONT_DIRS (font folders and files separated by ":"; when set, the engine's fontconfig
// knows those fonts only, else the system's configuration applies), QUILVANE_FONT_SUBSTITUTES ("Name=Family;..."
// tried when no family has the name), QUILVANE_FALLBACK_FONTS (families tried for a character the face
// lacks, "IPAGothic" by default).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32compat/gdi/Fonts.h"

typedef struct FT_FaceRec_* FT_Face;

namespace w32c {

std::unique_lock<std::recursive_mutex> FontEngineLock();

// One font file face at the realised size.
struct FaceFile {
    std::string path;
    int index = 0;
    FT_Face face = nullptr;
    std::u16string family;  // the family name fontconfig reports first
    // The face's substitutions of vertical forms ("vrt2", else "vert"), read on first need.
    void* layout = nullptr;      // hb_face_t
    void* layoutFont = nullptr;  // hb_font_t
    std::vector<unsigned> verticalLookups;
    bool lookupsRead = false;
    ~FaceFile();
};

// A glyph ready for GDI: its face (the font's own or a fallback), the glyph index and whether it stands
// upright in a vertical font.
struct GlyphRef {
    FaceFile* face = nullptr;
    unsigned glyph = 0;
    bool upright = false;
};

struct GlyphMetrics {
    int advance = 0;       // whole pixels along the line
    int blackWidth = 0;    // black box
    int blackHeight = 0;
    // Black box left and top from the pen position (upwards from the base line); for an upright glyph in
    // vertical text, from the vertical origin in the middle of the em's top edge.
    int originX = 0;
    int originY = 0;
    int verticalAdvance = 0;
    int advanceY = 0;  // the advance's upward part under a transform
};

// A 2 x 2 transform in 16.16 (FreeType's order: x' = xx x + xy y, y' = yx x + yy y, y up).
struct GlyphTransform {
    long xx = 0x10000, xy = 0, yx = 0, yy = 0x10000;
    bool IsIdentity() const { return xx == 0x10000 && xy == 0 && yx == 0 && yy == 0x10000; }
    bool operator==(const GlyphTransform&) const = default;
};

// A coverage bitmap of one glyph: 0..255 per pixel, rows of width bytes.
struct GlyphImage {
    GlyphMetrics metrics;
    std::vector<uint8_t> coverage;
};

class RealizedFont {
public:
    LOGFONTW logFont{};
    bool vertical = false;  // an "@" face
    std::shared_ptr<FaceFile> main;
    std::vector<std::shared_ptr<FaceFile>> fallbacks;
    long em26 = 0;  // em in 26.6 pixels
    // TEXTMETRIC values in pixels.
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;

    // Summed in 64 bits and kept within an int, whatever metrics a face declares.
    int Height() const {
        return int(std::clamp<int64_t>(int64_t(ascent) + descent, std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max()));
    }
    // The glyph for a code point: the main face's, else the first fallback's that has it, else the main
    // face's missing glyph.
    GlyphRef Glyph(char32_t codePoint);
    // Metrics of a glyph at this font's size (the engine lock held).
    bool Metrics(const GlyphRef& g, GlyphMetrics& out);
    // The advance along the line alone (no rendering), as Metrics answers it.
    int Advance(const GlyphRef& g);
    // Renders with FreeType's gray (or, mono, one-bit) renderer; the same load flags as Metrics.
    // strokeWidth > 0: the outline stroked with a round pen of that many pixels instead of filled.
    bool Render(const GlyphRef& g, bool mono, GlyphImage& out, int strokeWidth = 0,
                const GlyphTransform& transform = GlyphTransform());
    // Loads the glyph's outline into its face's slot with the synthetic styles applied and the transform
    // after them (the engine lock held); false for a glyph without an outline.
    bool LoadOutline(const GlyphRef& g, const GlyphTransform& transform);
    // The metrics of the loaded outline without rendering: the black box is the outline's control box
    // grid-fitted as the gray renderer fits it (floor of the low edges, ceiling of the high ones).
    void OutlineMetrics(const GlyphRef& g, GlyphMetrics& out);
    // Sets the size on a face (faces are shared between fonts).
    bool Activate(FaceFile* face);

private:
    bool RenderUncached(const GlyphRef& g, bool mono, GlyphImage& out, int strokeWidth, const GlyphTransform& t);

    // Filled renderings at this font's size, by face, glyph, orientation, mode and transform; the engine
    // lock guards it.
    struct GlyphKey {
        const FaceFile* face;
        unsigned glyph;
        bool upright, mono;
        GlyphTransform transform;
        bool operator==(const GlyphKey&) const = default;
    };
    struct GlyphKeyHash {
        size_t operator()(const GlyphKey& k) const {
            size_t h = std::hash<const void*>()(k.face) ^ (size_t(k.glyph) << 2) ^ (k.upright ? 1u : 0u) ^ (k.mono ? 2u : 0u);
            for (long v : {k.transform.xx, k.transform.xy, k.transform.yx, k.transform.yy})
                h = h * 1000003u ^ std::hash<long>()(v);
            return h;
        }
    };
    std::unordered_map<GlyphKey, GlyphImage, GlyphKeyHash> rendered_;
    std::unordered_map<GlyphKey, int, GlyphKeyHash> advances_;
};

// Underline and strikeout lines in pixels, positions upward from the base line (the engine lock held).
struct Decorations {
    int underlinePosition = 0;
    int underlineSize = 1;
    int strikeoutPosition = 0;
    int strikeoutSize = 1;
};
Decorations DecorationsOf(RealizedFont& font);

// The realised font of a logical font, cached; null when no face can be found.
std::shared_ptr<RealizedFont> Realize(const LOGFONTW& logFont);
// The realised font selected into a context (its stock system font when none is selected).
std::shared_ptr<RealizedFont> RealizeSelected(HDC dc);
// Code points of UTF-16 text; lone surrogates stand for themselves.
std::vector<char32_t> CodePoints(const WCHAR* text, int count);
// Whether a code point stands upright in vertical text (CJK ideographs, kana, full-width forms and the like).
bool StandsUpright(char32_t codePoint);
// Families known to the engine's configuration: (family, style-independent file, charset-relevant languages).
struct FamilyRecord {
    std::u16string family;
    bool cjk = false;  // covers Japanese
    bool fixedPitch = false;
};
std::vector<FamilyRecord> ListFamilies();
// Drops the cache and the configuration (tests change the settings).
void ResetFontEngine();

} // namespace w32c
