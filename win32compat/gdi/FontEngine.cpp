// The text engine: fontconfig finds faces, FreeType sizes and renders them, HarfBuzz reads the vertical
// forms of "@" faces.
#include "win32compat/gdi/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

#include "win32compat/gdi/FontObjects.h"
#include "win32compat/gdi/StockObjects.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Utf.h"

namespace w32c {
namespace {

// One written set of load flags for measuring and drawing: outlines only, unhinted.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
// The largest em a font is realised at, in pixels: a larger height asks for glyphs no window can show,
// and past it the metrics would leave an int.
constexpr double kMaxEmPixels = 16384.0;

// One face as fontconfig lists it. Weight and width are in fontconfig's scales, not those of
// LOGFONTW. Pointers to entries hold only until LoadFontList fills the list again.
struct FontEntry {
    std::vector<std::u16string> families;  // every (localised) family name
    std::string path;
    int index = 0;
    bool bold = false;
    bool italic = false;
    int weight = FC_WEIGHT_REGULAR;
    int width = FC_WIDTH_NORMAL;
    bool cjk = false;
    bool fixedPitch = false;
};

// State shared by all fonts, guarded by the lock. The lock is recursive because a holder of
// FontEngineLock may call Realize or ListFamilies, which take it again.
struct Engine {
    std::recursive_mutex lock;
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    std::string configKey;
    std::vector<FontEntry> fonts;
    // Keyed by the bytes of the LOGFONTW; these are owning references, so a realized font stays
    // until the cache is cleared.
    std::map<std::string, std::shared_ptr<RealizedFont>> cache;
    // Weak, keyed by path and index: fonts of several sizes share one open face, which closes with
    // the last of them.
    std::map<std::pair<std::string, int>, std::weak_ptr<FaceFile>> faces;
};

Engine& TheEngine() {
    // Never deleted, so the engine can still be reached while other statics are destroyed at exit.
    static auto* e = new Engine;
    return *e;
}

std::string Setting(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Folds ASCII letters only; other letters must match exactly.
char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Rebuilds the list from the current configuration. A face without a file or a family name is left
// out, and a property that cannot be read keeps the default of FontEntry.
void LoadFontList(Engine& e) {
    e.fonts.clear();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_SPACING, FC_LANG, nullptr);
    FcFontSet* set = FcFontList(e.config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!set) return;
    for (int i = 0; i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FontEntry f;
        FcChar8* s = nullptr;
        if (FcPatternGetString(p, FC_FILE, 0, &s) != FcResultMatch) continue;
        f.path = reinterpret_cast<const char*>(s);
        for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &s) == FcResultMatch; ++k)
            f.families.push_back(Utf8ToUtf16(reinterpret_cast<const char*>(s)));
        if (f.families.empty()) continue;
        int v = 0;
        if (FcPatternGetInteger(p, FC_INDEX, 0, &v) == FcResultMatch) f.index = v;
        if (FcPatternGetInteger(p, FC_WEIGHT, 0, &v) == FcResultMatch) f.weight = v;
        f.bold = f.weight >= FC_WEIGHT_DEMIBOLD;
        if (FcPatternGetInteger(p, FC_WIDTH, 0, &v) == FcResultMatch) f.width = v;
        if (FcPatternGetInteger(p, FC_SLANT, 0, &v) == FcResultMatch) f.italic = v != FC_SLANT_ROMAN;
        if (FcPatternGetInteger(p, FC_SPACING, 0, &v) == FcResultMatch) f.fixedPitch = v >= FC_MONO;
        // The language set belongs to the pattern and is not freed here. Only a full match for
        // Japanese counts, not one that differs by territory.
        FcLangSet* langs = nullptr;
        if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch)
            f.cjk = FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
        e.fonts.push_back(std::move(f));
    }
    FcFontSetDestroy(set);
    // A fixed order makes choices repeatable: PickFace keeps the first of equal scores,
    // DefaultFace falls back to the first entry, and ListFamilies takes the first face's pitch.
    std::sort(e.fonts.begin(), e.fonts.end(),
              [](const FontEntry& a, const FontEntry& b) { return a.path != b.path ? a.path < b.path : a.index < b.index; });
}

#if defined(__SANITIZE_ADDRESS__)
#define QV_FONT_ENGINE_ENDS_FONTCONFIG 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_FONT_ENGINE_ENDS_FONTCONFIG 1
#endif
#endif

#ifdef QV_FONT_ENGINE_ENDS_FONTCONFIG
// The leak checker cannot follow fontconfig's offsets into its cache blocks, so in sanitized builds the
// configuration and the library's own state go at exit: what is still reported then is a leak.
void EndFontconfig() {
    Engine& e = TheEngine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    e.cache.clear();
    e.fonts.clear();
    if (e.config) FcConfigDestroy(e.config);
    e.config = nullptr;
    FcFini();
}

// Set while the program starts, so that it runs after every later user of fontconfig (the file chooser's
// font map) has let go at exit: the library's own state can only go last.
[[maybe_unused]] const bool gEndsFontconfig = std::atexit(EndFontconfig) == 0;
#endif

// Makes the configuration, or makes it again when the folder setting changed.
bool EnsureConfig(Engine& e) {
    // Made once and kept through every change of configuration, because open faces belong to this
    // library.
    if (!e.library && FT_Init_FreeType(&e.library) != 0) return false;
    const std::string key = Setting("QUILVANE_FONT_DIRS");
    if (e.config && key == e.configKey) return true;
    // Cached fonts were chosen from the old folders. Fonts that callers still hold live on through
    // their own references.
    e.cache.clear();
    if (e.config) FcConfigDestroy(e.config);
    e.config = nullptr;
    if (key.empty()) {
        e.config = FcInitLoadConfigAndFonts();
    } else {
        // Starts with no fonts at all, so only the listed folders and files are seen. The cache
        // folder has to be set before they are added, since adding a folder scans it through the
        // cache.
        e.config = FcConfigCreate();
        // Caches of these fonts go to a private folder of the data root.
        const std::string cache = PrivateFolder("fontcache");
        if (!cache.empty()) {
            std::string xml = "<fontconfig><cachedir>";
            for (char c : cache) xml += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
            xml += "</cachedir></fontconfig>";
            FcConfigParseAndLoadFromMemory(e.config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse);
        }
        size_t start = 0;
        // Entries are split at colons, and empty or missing ones are skipped. For "a:" the second
        // pass starts at 2, equal to the size, finds an empty entry and ends the loop with start
        // at 3.
        while (start <= key.size()) {
            size_t end = key.find(':', start);
            if (end == std::string::npos) end = key.size();
            const std::string path = key.substr(start, end - start);
            struct stat st{};
            if (!path.empty() && stat(path.c_str(), &st) == 0) {
                const auto* p = reinterpret_cast<const FcChar8*>(path.c_str());
                if (S_ISDIR(st.st_mode)) FcConfigAppFontAddDir(e.config, p);
                else FcConfigAppFontAddFile(e.config, p);
            }
            start = end + 1;
        }
    }
    // Stored even when no configuration was made; the null config still makes the next call try
    // again.
    e.configKey = key;
    if (!e.config) return false;
    LoadFontList(e);
    return true;
}

// Scores every face that carries the family name and returns the lowest, or null when none does.
// With fontconfig's 80 for regular and 200 for bold, a bold upright request gives the regular
// upright face 120 * 100 = 12000 and a bold italic face 100000, so the upright one wins.
const FontEntry* PickFace(const Engine& e, std::u16string_view family, bool bold, bool italic) {
    const FontEntry* best = nullptr;
    int bestScore = 1 << 30;
    for (const FontEntry& f : e.fonts) {
        bool named = false;
        for (const auto& n : f.families) named = named || SameName(n, family);
        if (!named) continue;
        // Slant first, then the nearest weight, then the normal width.
        const int score = (f.italic != italic ? 100000 : 0) + std::abs(f.weight - (bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR)) * 100 +
                          std::abs(f.width - FC_WIDTH_NORMAL);
        if (score < bestScore) {
            bestScore = score;
            best = &f;
        }
    }
    return best;
}

// Reads a list such as "Foo=Bar;Baz=Qux": asked for "foo" it returns "Bar". The first matching
// item wins, items without an equals sign are ignored, spaces are kept, and no match gives an
// empty string.
std::u16string Substitute(std::u16string_view family) {
    const std::u16string list = Utf8ToUtf16(Setting("QUILVANE_FONT_SUBSTITUTES"));
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(u';', start);
        if (end == std::u16string::npos) end = list.size();
        std::u16string_view item(list.data() + start, end - start);
        const size_t eq = item.find(u'=');
        if (eq != std::u16string_view::npos && SameName(item.substr(0, eq), family))
            return std::u16string(item.substr(eq + 1));
        start = end + 1;
    }
    return {};
}

// Returns the live face for this path and index, or opens it. Sharing it also lets Realize compare
// pointers to tell whether a fallback is the main face.
std::shared_ptr<FaceFile> OpenFace(Engine& e, const FontEntry& f) {
    auto key = std::make_pair(f.path, f.index);
    if (auto live = e.faces[key].lock()) return live;
    auto file = std::make_shared<FaceFile>();
    file->path = f.path;
    file->index = f.index;
    file->family = f.families.front();
    if (FT_New_Face(e.library, f.path.c_str(), f.index, &file->face) != 0) {
        // Keeps the destructor from closing a face that was never opened.
        file->face = nullptr;
        return nullptr;
    }
    e.faces[key] = file;
    return file;
}

// An installed family wins over its substitute, and a substitute is looked up once, never
// substituted in turn.
const FontEntry* FindFamily(const Engine& e, std::u16string_view family, bool bold, bool italic) {
    if (const FontEntry* f = PickFace(e, family, bold, italic)) return f;
    const std::u16string sub = Substitute(family);
    if (!sub.empty()) return PickFace(e, sub, bold, italic);
    return nullptr;
}

// fontconfig's own choice for a name no family carries.
const FontEntry* DefaultFace(const Engine& e, std::u16string_view family, bool bold) {
    FcPattern* p = FcPatternCreate();
    const std::string name = Utf16ToUtf8(family);
    if (!name.empty()) FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    // fontconfig expects both substitutions to be applied to a pattern before it is matched.
    FcConfigSubstitute(e.config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    FcPattern* m = FcFontMatch(e.config, p, &result);
    FcPatternDestroy(p);
    const FontEntry* found = nullptr;
    FcChar8* file = nullptr;
    if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
        // The match is turned back into an entry of the list, which is what callers need. The path
        // belongs to the matched pattern, so that is destroyed only after the search.
        for (const FontEntry& f : e.fonts)
            if (f.path == reinterpret_cast<const char*>(file)) {
                found = &f;
                break;
            }
    }
    if (m) FcPatternDestroy(m);
    // Any listed font is better than none; the result is null only when the list is empty.
    if (!found && !e.fonts.empty()) found = &e.fonts.front();
    return found;
}

// Pixels to 26.6 fixed point, for positive sizes: 12.01 * 64 + 0.5 = 769.14 gives 769.
long Round26(double v) { return long(v * 64.0 + 0.5); }

// Halves away from zero, saturated to an int (0 for NaN): the cast of a value outside an int is undefined.
int RoundPixels(double v) {
    if (std::isnan(v)) return 0;
    const double rounded = v >= 0 ? v + 0.5 : v - 0.5;
    return int(std::clamp(rounded, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

FaceFile::~FaceFile() {
    // The HarfBuzz font was made from the HarfBuzz face, so it goes first. Both are null until
    // vertical forms have been asked for.
    if (layoutFont) hb_font_destroy(static_cast<hb_font_t*>(layoutFont));
    if (layout) hb_face_destroy(static_cast<hb_face_t*>(layout));
    if (face) FT_Done_Face(face);
}

namespace {

// Collects, once for each face file, the substitution lookups that give vertical forms. The list
// stays empty when the file cannot be read or has no such feature.
void ReadVerticalLookups(FaceFile& f) {
    if (f.lookupsRead) return;
    // Set before the work, so a file that cannot be read is not tried again for every glyph.
    f.lookupsRead = true;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(f.path.c_str());
    if (!blob) return;
    auto* layout = hb_face_create(blob, unsigned(f.index));
    // The HarfBuzz face holds its own reference to the blob.
    hb_blob_destroy(blob);
    f.layout = layout;
    // Without a buffer the call only returns the total; the second call fills the tags. A tag's
    // position is also the feature's index used below.
    unsigned count = hb_ot_layout_table_get_feature_tags(layout, HB_OT_TAG_GSUB, 0, nullptr, nullptr);
    std::vector<hb_tag_t> tags(count);
    hb_ot_layout_table_get_feature_tags(layout, HB_OT_TAG_GSUB, 0, &count, tags.data());
    // The order matters: vert is consulted only when vrt2 yields no lookups. One tag may occur
    // several times, for different scripts, hence the check for lookups already listed.
    for (hb_tag_t tag : {HB_TAG('v', 'r', 't', '2'), HB_TAG('v', 'e', 'r', 't')}) {
        for (unsigned i = 0; i < count; ++i) {
            if (tags[i] != tag) continue;
            unsigned n = hb_ot_layout_feature_get_lookups(layout, HB_OT_TAG_GSUB, i, 0, nullptr, nullptr);
            std::vector<unsigned> lookups(n);
            hb_ot_layout_feature_get_lookups(layout, HB_OT_TAG_GSUB, i, 0, &n, lookups.data());
            for (unsigned l : lookups)
                if (std::find(f.verticalLookups.begin(), f.verticalLookups.end(), l) == f.verticalLookups.end())
                    f.verticalLookups.push_back(l);
        }
        if (!f.verticalLookups.empty()) return;
    }
}

} // namespace

// The RealizedFont methods below take no lock themselves, yet they change shared faces and glyph
// caches. Threads that use them must hold this lock for as long as they do.
std::unique_lock<std::recursive_mutex> FontEngineLock() { return std::unique_lock<std::recursive_mutex>(TheEngine().lock); }

// Must precede each glyph load, because the face is shared with fonts of other sizes. At 72 dpi a
// point is a pixel, so em26 is the em in 1/64 pixels; the width of 0 means the same as the height.
bool RealizedFont::Activate(FaceFile* f) {
    if (!f || !f->face) return false;
    return FT_Set_Char_Size(f->face, 0, em26, 72, 72) == 0;
}

// Finds the face and glyph for a character: the main face first, then the fallbacks in order. If
// none has it, the result is glyph 0 of the main face. The face pointer is not owning and is good
// only while this font lives.
GlyphRef RealizedFont::Glyph(char32_t cp) {
    GlyphRef g;
    g.upright = vertical && StandsUpright(cp);
    g.face = main.get();
    g.glyph = FT_Get_Char_Index(main->face, cp);
    if (g.glyph == 0) {
        for (auto& fb : fallbacks) {
            if (unsigned gi = FT_Get_Char_Index(fb->face, cp)) {
                g.face = fb.get();
                g.glyph = gi;
                break;
            }
        }
    }
    if (g.upright && g.glyph) {
        ReadVerticalLookups(*g.face);
        auto* layout = static_cast<hb_face_t*>(g.face->layout);
        bool found = false;
        for (unsigned l : g.face->verticalLookups) {
            hb_codepoint_t alt = 0;
            // Room for one alternate: the first one of the first lookup that answers is taken.
            unsigned count = 1;
            if (hb_ot_layout_lookup_get_glyph_alternates(layout, l, g.glyph, 0, &count, &alt) > 0 && count > 0) {
                g.glyph = alt;
                found = true;
                break;
            }
        }
        // This HarfBuzz answers alternates of alternate substitutions only: a single substitution is read by
        // setting the one character down the page.
        if (!found && !g.face->verticalLookups.empty() && layout) {
            // Kept with the face for later characters. No size is set, since only the glyph index
            // is read from the result.
            if (!g.face->layoutFont) g.face->layoutFont = hb_font_create(layout);
            hb_buffer_t* buffer = hb_buffer_create();
            const uint32_t one = uint32_t(cp);
            hb_buffer_add_utf32(buffer, &one, 1, 0, 1);
            // Top to bottom is what makes HarfBuzz apply the vertical feature. The guess that
            // follows fills in only what is still unset, so it leaves this direction alone.
            hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(static_cast<hb_font_t*>(g.face->layoutFont), buffer, nullptr, 0);
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
            // After shaping, codepoint holds a glyph index. Any result but a single real glyph is
            // ignored, and the horizontal form stays.
            if (n == 1 && info[0].codepoint) g.glyph = info[0].codepoint;
            hb_buffer_destroy(buffer);
        }
    }
    return g;
}

bool RealizedFont::Render(const GlyphRef& g, bool mono, GlyphImage& out, int strokeWidth, const GlyphTransform& t) {
    // The key holds no stroke width, so stroked glyphs bypass the cache.
    if (strokeWidth > 0) return RenderUncached(g, mono, out, strokeWidth, t);
    const GlyphKey key{g.face, g.glyph, g.upright, mono, t};
    if (auto it = rendered_.find(key); it != rendered_.end()) {
        out = it->second;
        return true;
    }
    if (!RenderUncached(g, mono, out, 0, t)) return false;
    // A bounded cache: a font that has rendered this many glyphs starts over.
    if (rendered_.size() >= 4096) rendered_.clear();
    rendered_.emplace(key, out);
    return true;
}

// Loads the glyph at this font's size into the face's slot, then emboldens, slants and transforms
// it there. The slot is overwritten by the next load on that face, so callers read it at once.
// Fails for a glyph that is not an outline.
bool RealizedFont::LoadOutline(const GlyphRef& g, const GlyphTransform& t) {
    if (!g.face || !Activate(g.face)) return false;
    FT_Face face = g.face->face;
    if (FT_Load_Glyph(face, g.glyph, kLoadFlags) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    // Bold and italic the face lacks are made from its outline.
    const bool wantBold = logFont.lfWeight >= FW_SEMIBOLD, wantItalic = logFont.lfItalic != 0;
    // One pixel of extra weight for each 24 pixels of em. This changes the outline but not the
    // slot's advance, so Advance can measure without it.
    if (wantBold && !(face->style_flags & FT_STYLE_FLAG_BOLD)) FT_Outline_Embolden(&slot->outline, em26 / 24);
    if (wantItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
        // In 16.16 fixed point, 0x0366A is about 0.2126: a point 10 pixels above the baseline
        // moves about 2.1 pixels to the right.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    // Comes last, so the transform acts on the glyph as already emboldened and slanted. The
    // advance is turned with it, which gives it a vertical part.
    if (!t.IsIdentity()) {
        FT_Matrix m{FT_Fixed(t.xx), FT_Fixed(t.xy), FT_Fixed(t.yx), FT_Fixed(t.yy)};
        FT_Outline_Transform(&slot->outline, &m);
        FT_Vector_Transform(&slot->advance, &m);
    }
    return true;
}

// Reads what LoadOutline has just left in the slot, so it must follow directly on a successful
// call.
void RealizedFont::OutlineMetrics(const GlyphRef& g, GlyphMetrics& m) {
    const FT_GlyphSlot slot = g.face->face->glyph;
    m = GlyphMetrics{};
    m.advance = int((slot->advance.x + 32) >> 6);
    m.advanceY = int((slot->advance.y + 32) >> 6);
    m.verticalAdvance = FT_HAS_VERTICAL(g.face->face) ? int((slot->metrics.vertAdvance + 32) >> 6) : int((em26 + 32) >> 6);
    // A blank such as a space has advances but no black box.
    if (slot->outline.n_points == 0) return;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Grows the box outward to whole pixels: xMin 70 gives 1 and xMax 130 gives 193 >> 6 = 3, a
    // width of 2.
    const long left = box.xMin >> 6, bottom = box.yMin >> 6, right = (box.xMax + 63) >> 6, top = (box.yMax + 63) >> 6;
    m.originX = int(left);
    m.originY = int(top);
    m.blackWidth = int(right - left);
    m.blackHeight = int(top - bottom);
}

// Renders into a tightly packed image with one byte of coverage per pixel, whatever the bitmap's
// own row length. On failure the image is left empty.
bool RealizedFont::RenderUncached(const GlyphRef& g, bool mono, GlyphImage& out, int strokeWidth, const GlyphTransform& t) {
    out = GlyphImage{};
    if (!LoadOutline(g, t)) return false;
    FT_Face face = g.face->face;
    FT_GlyphSlot slot = face->glyph;
    // The vertical origin (the middle of the em's top) in the glyph's horizontal frame.
    const FT_Glyph_Metrics gm = slot->metrics;
    const FT_Pos originX26 = gm.horiBearingX - gm.vertBearingX, originY26 = gm.horiBearingY + gm.vertBearingY;
    const FT_Render_Mode mode = mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    FT_Glyph stroked = nullptr;
    const FT_Bitmap* bitmap = nullptr;
    int left = 0, top = 0;
    if (strokeWidth > 0) {
        // The outline stroked with a round pen of the width, its inside left empty.
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(TheEngine().library, &stroker) != 0) return false;
        // The stroker takes a radius in 1/64 pixels, half the width: a width of 3 gives 96, or 1.5
        // pixels.
        FT_Stroker_Set(stroker, FT_Fixed(strokeWidth) * 32, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        bool ok = FT_Get_Glyph(slot, &stroked) == 0 && FT_Glyph_Stroke(&stroked, stroker, 1) == 0 &&
                  FT_Glyph_To_Bitmap(&stroked, mode, nullptr, 1) == 0;
        FT_Stroker_Done(stroker);
        if (!ok) {
            // A step that fails leaves its input glyph alive, so it is released here once.
            if (stroked) FT_Done_Glyph(stroked);
            return false;
        }
        auto* bg = reinterpret_cast<FT_BitmapGlyph>(stroked);
        bitmap = &bg->bitmap;
        left = bg->left;
        top = bg->top;
    } else {
        if (FT_Render_Glyph(slot, mode) != 0) return false;
        bitmap = &slot->bitmap;
        left = slot->bitmap_left;
        top = slot->bitmap_top;
    }
    const FT_Bitmap& b = *bitmap;
    GlyphMetrics& m = out.metrics;
    m.blackWidth = int(b.width);
    m.blackHeight = int(b.rows);
    m.originX = left;
    m.originY = top;
    m.advance = int((slot->advance.x + 32) >> 6);
    m.advanceY = int((slot->advance.y + 32) >> 6);
    // The loader fills the vertical metrics too (from vmtx, else made up); faces without vmtx advance by the em.
    const int vertical = FT_HAS_VERTICAL(face) ? int((gm.vertAdvance + 32) >> 6) : int((em26 + 32) >> 6);
    m.verticalAdvance = vertical;
    // An example in 1/64 pixels: horizontal bearings 64 and 700 with vertical ones -400 and 60 put
    // the origin at 464 and 760, rounded to 7 and 12 pixels. A bitmap at left 1 and top 11 then
    // gets the origin -6 and -1.
    if (g.upright) {
        m.advance = vertical;
        // Bearings from the vertical origin.
        m.originX = left - int((originX26 + 32) >> 6);
        m.originY = top - int((originY26 + 32) >> 6);
    }
    out.coverage.assign(size_t(m.blackWidth) * size_t(m.blackHeight), 0);
    // Mono rows hold eight pixels to a byte, highest bit first: pixel 10 is bit 0x20 of byte 1.
    // Set bits become 255, so both modes give the same kind of coverage.
    for (int y = 0; y < m.blackHeight; ++y) {
        const uint8_t* row = b.buffer + ptrdiff_t(y) * b.pitch;
        uint8_t* dst = out.coverage.data() + size_t(y) * size_t(m.blackWidth);
        for (int x = 0; x < m.blackWidth; ++x)
            dst[x] = mono ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : row[x];
    }
    // The bitmap of a stroked glyph lives inside it, so it is freed only after the copy.
    if (stroked) FT_Done_Glyph(stroked);
    return true;
}

// The distance to the next glyph in whole pixels, down the page for upright glyphs. It depends on
// neither mono nor a transform, so the key fixes both. A failed load gives 0 and is not cached.
int RealizedFont::Advance(const GlyphRef& g) {
    const GlyphKey key{g.face, g.glyph, g.upright, false, GlyphTransform()};
    if (auto it = advances_.find(key); it != advances_.end()) return it->second;
    if (!g.face || !Activate(g.face) || FT_Load_Glyph(g.face->face, g.glyph, kLoadFlags) != 0) return 0;
    const FT_GlyphSlot slot = g.face->face->glyph;
    int advance;
    if (!g.upright) advance = int((slot->advance.x + 32) >> 6);
    else advance = FT_HAS_VERTICAL(g.face->face) ? int((slot->metrics.vertAdvance + 32) >> 6) : int((em26 + 32) >> 6);
    if (advances_.size() >= 4096) advances_.clear();
    advances_.emplace(key, advance);
    return advance;
}

bool RealizedFont::Metrics(const GlyphRef& g, GlyphMetrics& out) {
    // Measured from the outline, never rendered; upright glyphs keep their rendered vertical bearings.
    if (!g.upright) {
        if (!LoadOutline(g, GlyphTransform())) return false;
        OutlineMetrics(g, out);
        return true;
    }
    // This goes through the render cache, so drawing the same glyph untransformed and not mono
    // afterwards costs no second rendering.
    GlyphImage image;
    if (!Render(g, false, image)) return false;
    out = image.metrics;
    return true;
}

// Turns a LOGFONTW into a font with open faces and pixel metrics, or returns the cached one. Null
// means that no configuration, no font at all or no readable main face was found; such failures
// are not cached.
std::shared_ptr<RealizedFont> Realize(const LOGFONTW& lf) {
    Engine& e = TheEngine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    if (!EnsureConfig(e)) return nullptr;
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    // The face field past its terminator does not count.
    const size_t nameEnd = std::u16string_view(lf.lfFaceName, LF_FACESIZE).find(u'\0');
    if (nameEnd != std::u16string_view::npos)
        std::fill(key.begin() + offsetof(LOGFONTW, lfFaceName) + 2 * nameEnd, key.end(), '\0');
    if (auto it = e.cache.find(key); it != e.cache.end()) return it->second;

    auto font = std::make_shared<RealizedFont>();
    font->logFont = lf;
    std::u16string_view name(lf.lfFaceName, nameEnd == std::u16string_view::npos ? LF_FACESIZE : nameEnd);
    // The "@" only asks for vertical setting and is not part of the family name; logFont keeps it.
    if (!name.empty() && name[0] == u'@') {
        font->vertical = true;
        name.remove_prefix(1);
    }
    const bool bold = lf.lfWeight >= FW_SEMIBOLD, italic = lf.lfItalic != 0;
    std::u16string family(name);
    if (family.empty()) family = Utf8ToUtf16(Setting("QUILVANE_UI_FONT").empty() ? "DejaVu Sans" : Setting("QUILVANE_UI_FONT"));
    const FontEntry* entry = FindFamily(e, family, bold, italic);
    if (!entry) entry = DefaultFace(e, family, bold);
    if (!entry) return nullptr;
    font->main = OpenFace(e, *entry);
    if (!font->main) return nullptr;
    std::string fallbacks = Setting("QUILVANE_FALLBACK_FONTS");
    if (fallbacks.empty()) fallbacks = "IPAGothic";
    // Families that are not found or do not open are skipped, as is the main face itself.
    for (size_t start = 0; start < fallbacks.size();) {
        size_t end = fallbacks.find(';', start);
        if (end == std::string::npos) end = fallbacks.size();
        if (const FontEntry* f = FindFamily(e, Utf8ToUtf16(fallbacks.substr(start, end - start)), bold, italic))
            if (auto file = OpenFace(e, *f); file && file != font->main) font->fallbacks.push_back(file);
        start = end + 1;
    }

    FT_Face face = font->main->face;
    // Null for faces without this table; the face's general metrics stand in. FreeType gives the
    // descender as a negative number, hence the minus below.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const double upem = face->units_per_EM ? face->units_per_EM : 2048;
    const double winAscent = os2 ? os2->usWinAscent : face->ascender;
    const double winDescent = os2 ? os2->usWinDescent : -face->descender;
    double emPixels;
    // A negative height is the em itself, a positive one the whole cell. Height 20 with 2048
    // units, ascent 1900 and descent 500 gives 20 * 2048 / 2400 = 17.07 pixels. The cast comes
    // before the minus because negating the smallest integer would overflow.
    if (lf.lfHeight < 0) emPixels = -double(lf.lfHeight);
    else if (lf.lfHeight > 0) emPixels = double(lf.lfHeight) * upem / (winAscent + winDescent);
    else emPixels = 12.0;
    emPixels = std::min(emPixels, kMaxEmPixels);
    // At least 1/64 pixel, so Activate never asks for a size of zero.
    font->em26 = std::max(1L, Round26(emPixels));
    // Taken from the rounded em, the size glyphs are loaded at. In the example above em26 is 1092,
    // and ascent and descent come to 16 and 4.
    const double scale = double(font->em26) / 64.0 / upem;
    font->ascent = RoundPixels(winAscent * scale);
    font->descent = RoundPixels(winDescent * scale);
    font->internalLeading = font->Height() - RoundPixels(double(font->em26) / 64.0);
    font->averageWidth = RoundPixels((os2 ? os2->xAvgCharWidth : face->max_advance_width / 2) * scale);
    font->maxWidth = RoundPixels(double(face->bbox.xMax - face->bbox.xMin) * scale);
    e.cache.emplace(std::move(key), font);
    return font;
}

// Null for an unknown handle or a selected object that yields no LOGFONTW.
std::shared_ptr<RealizedFont> RealizeSelected(HDC dc) {
    auto d = DeviceContextOf(dc);
    if (!d) return nullptr;
    LOGFONTW lf;
    if (!LogFontOf(d->font ? d->font : GetStockObject(SYSTEM_FONT), lf)) return nullptr;
    return Realize(lf);
}

// Reads exactly count units and does not stop at a terminator; a negative count gives an empty
// result. A surrogate without its partner is passed on unchanged.
std::vector<char32_t> CodePoints(const WCHAR* text, int count) {
    std::vector<char32_t> out;
    out.reserve(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For example D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

// Decides which characters keep upright in a vertical font. U+3042 does; U+0041 and U+FF71 fall
// outside the ranges, so Glyph looks for no vertical form for them.
bool StandsUpright(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// One record for each first family name, compared exactly. A family counts as cjk if any of its
// faces does, while the pitch is that of its first face.
std::vector<FamilyRecord> ListFamilies() {
    Engine& e = TheEngine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    std::vector<FamilyRecord> out;
    if (!EnsureConfig(e)) return out;
    for (const FontEntry& f : e.fonts) {
        const std::u16string& name = f.families.front();
        auto it = std::find_if(out.begin(), out.end(), [&](const FamilyRecord& r) { return r.family == name; });
        if (it == out.end()) out.push_back({name, f.cjk, f.fixedPitch});
        else it->cjk = it->cjk || f.cjk;
    }
    return out;
}

// Makes the next Realize or ListFamilies build the configuration and list afresh. Cached fonts do
// not notice changed UI font, substitute or fallback settings, so this also brings those into
// effect. The FreeType library and fonts still held by callers stay.
void ResetFontEngine() {
    Engine& e = TheEngine();
    std::lock_guard<std::recursive_mutex> g(e.lock);
    e.cache.clear();
    if (e.config) FcConfigDestroy(e.config);
    e.config = nullptr;
    e.configKey.clear();
}

} // namespace w32c
