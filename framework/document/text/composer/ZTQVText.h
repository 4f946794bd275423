#pragma once
// The composer: a character-by-character typesetter for text layers. It keeps one word per character of
// a rich text input, the rubies over those words and a cache of fonts, kept in step with the input so
// that an edit re-measures only the characters it touched. Lengths are pixels of the text's own space
// (the input's scale already applied); measuring runs at four times that when the text is anti-aliased.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/foundation/SRect.h"
#include "framework/foundation/ZTColor.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTBitmap;
class ZTBitmap1Bit;
class ZTFont;
class ZTQVText;
class ZTRichTextInput;
class ZTVOffscreen;

// Where a character's underline and strikeout go: columns x0 to x1 inclusive, real rows.
struct SLineBands {
    int32_t x0 = 0, x1 = 0;
    bool underline = false, strikeout = false;
    double underline0 = 0, underline1 = 0, strikeout0 = 0, strikeout1 = 0;
};

// One character of the text.
class ZTQVTextWord {
public:
    static constexpr uint32_t kBold = 0x1;
    static constexpr uint32_t kItalic = 0x2;
    static constexpr uint32_t kUnderline = 0x4;
    static constexpr uint32_t kStrikeout = 0x8;
    static constexpr uint32_t kLineBreak = 0x20;
    static constexpr uint32_t kThinOutline = 0x1000;
    static constexpr uint32_t kThickOutline = 0x2000;
    static constexpr uint32_t kTateChuYoko = 0x4000;
    static constexpr uint32_t kImageInTateChuYoko = 0x1;

    ZTQVTextWord();
    ZTQVTextWord(const ZTQVTextWord& source, bool withImages);
    ZTQVTextWord& operator=(const ZTQVTextWord&) = delete;
    virtual ~ZTQVTextWord();

    // Drops the measured state: the next layout measures the word again.
    void ResetMeasure();
    ZTString GetText() const { return text; }
    ZTRGBColor GetColor() const { return color; }
    bool IsLineBreak() const noexcept { return (flags & kLineBreak) != 0; }

    // ---- Drawing (ZTQVTextDraw.cpp) ----
    // The image at the scale, reduced to text pixels; offsets and size in text pixels.
    void RenderGlyph(const ZTFont* font, int32_t offsetX, int32_t offsetY, int32_t width, int32_t height, double scale,
                     bool verticalWriting, bool verticalFont);
    // The rectangle the image covers at (x, y); a changed rectangle (or force) clears the drawn mark.
    void Place(int32_t x, int32_t y, bool force);
    // Empty when face is the word's own face.
    void SetFaceUsed(const ZTString& face);
    SRect GetDrawnCell() const { return drawnCell; }
    // With its underline and strikeout; limit (a part of the placed rectangle) empty for none. Without a
    // limit the placed rectangle is recorded and the drawn mark set.
    void DrawImage(const ZTQVText& composer, const std::shared_ptr<ZTVOffscreen>& target, int32_t x, int32_t y,
                   const ZTRGBColor& colour, const SRect& limit);
    // False without lines (vertical writing, neither flag).
    bool LineBands(const ZTQVText& composer, SLineBands& out) const;
    // The placed rectangle with the lines, which reach to the next cell: what a refresh must redraw.
    SRect DrawnReach(const ZTQVText& composer) const;

    uint32_t flags = 0;
    ZTString faceName;
    double size = 0;
    double tracking = 0;
    ZTString text;
    SRect box{0, 0, 0, 0};
    double ascent = 0;
    double descent = 0;
    int32_t metricsRead = 0;
    double strikeoutThickness = 0;
    double strikeoutPosition = 0;
    int32_t metricsRead2 = 0;
    double underlineThickness = 0;
    double underlinePosition = 0;
    double subPixelX = 0;
    double subPixelY = 0;
    SRect drawnCell{0, 0, 0, 0};
    SRect placedRect{0, 0, 0, 0};
    SRect previousRect{0, 0, 0, 0};
    int32_t drawn = 0;
    int32_t measuredWidth = 0;
    int32_t measuredHeight = 0;
    int32_t compressionX = 0;
    int32_t compressionY = 0;
    int32_t overhangWidth = 0;
    int32_t overhangHeight = 0;
    std::shared_ptr<ZTBitmap> image;
    // What the image was rendered from; an image whose inputs changed (sub-pixel offsets after a reflow,
    // style flags, sizes) is rendered again.
    struct SRenderKey {
        double subPixelX = 0, subPixelY = 0, size = 0;
        uint32_t flags = 0;
        int32_t width = 0, height = 0, offsetX = 0, offsetY = 0, vertical = 0;
        bool operator==(const SRenderKey&) const = default;
    };
    SRenderKey renderedKey;
    uint32_t imageState = 0;
    int32_t imageOffsetX = 0;
    int32_t imageOffsetY = 0;
    ZTString faceNameUsed;
    ZTRGBColor color;

    // The sub-pixel offsets as measured, before a layout's baseline and mirror adjustments: each layout
    // starts again from them, so an unchanged text lays out the same every time.
    double measuredSubPixelX = 0;
    double measuredSubPixelY = 0;
};

// One ruby run over a range of words.
class ZTQVTextRubi {
public:
    static constexpr uint32_t kSpacingInner = 0x1;
    static constexpr uint32_t kSpacingOuter = 0x2;
    static constexpr uint32_t kSpacingPerCharacter = 0x4;
    static constexpr uint32_t kSpacingFixed = 0x8;
    static constexpr uint32_t kSpacingBits = 0xF;
    static constexpr uint32_t kAlignStart = 0x10;
    static constexpr uint32_t kAlignCenter = 0x20;
    static constexpr uint32_t kAlignEnd = 0x40;
    static constexpr uint32_t kAlignBits = 0x70;

    ZTQVTextRubi();
    ZTQVTextRubi(const ZTQVTextRubi& source, bool withImages);
    ZTQVTextRubi& operator=(const ZTQVTextRubi&) = delete;
    virtual ~ZTQVTextRubi();

    // The room the ruby takes across the line at the factor's fonts, in text pixels; second is always 0.
    int32_t MeasureThickness(ZTQVText& composer, bool vertical, double factor, int32_t* second = nullptr);
    // computeOnly: the ruby's box (at the factor) replaces baseBox, nothing is drawn. Otherwise the ruby's
    // characters are ORed into target at the origin and their united box becomes the ruby box.
    void PlaceAndRender(ZTBitmap1Bit* target, ZTQVText& composer, SRect& baseBox, double factor, bool vertical,
                        bool computeOnly, int32_t originX, int32_t originY);

    // ---- Drawing (ZTQVTextDraw.cpp) ----
    // The drawn mark is left as it is.
    void DropImage() { image.reset(); }
    // rect: the base rectangle in, the ruby's extent out (text pixels); redraw renders the image anew.
    void RenderImage(ZTQVText& composer, bool redraw, SRect& rect, double scale, bool vertical);
    void Place(int32_t x, int32_t y, bool force);
    void DrawImage(const std::shared_ptr<ZTVOffscreen>& target, int32_t x, int32_t y, const ZTRGBColor& colour,
                   const SRect& limit);

    ZTString text;
    uint32_t flags = kSpacingInner | kAlignStart;
    ZTString faceName;
    double size = 0;
    double gap = 0;
    double shift = 0;
    double fixedSpacing = 0;
    int32_t firstWord = 0;
    int32_t lastWord = 0;
    SRect rubyBox{0, 0, 0, 0};
    SRect placedRect{0, 0, 0, 0};
    SRect previousRect{0, 0, 0, 0};
    int32_t drawn = 0;
    std::shared_ptr<ZTBitmap> image;
    // The base characters' boxes the image was rendered for.
    std::vector<SRect> renderedBoxes;
};

// One entry of the font cache: a face tried for a character.
class ZTQVFontInfo {
public:
    ZTQVFontInfo(std::shared_ptr<ZTFont> font, const ZTString& faceName);
    virtual ~ZTQVFontInfo();

    std::shared_ptr<ZTFont> font;
    ZTString faceName;
};

class ZTQVText {
public:
    static constexpr uint32_t kVertical = 0x10;
    static constexpr uint32_t kOversampled = 0x8000;
    static constexpr uint32_t kPercentLineSpacing = 0x200000;
    static constexpr int32_t kLineTableSize = 256;
    // Laid-out bounds are cut to this many pixels wide and high; nothing past it is drawn.
    static constexpr int32_t kMaxExtent = 10000;
    static constexpr double kOversampleFactor = 4.0;

    ZTQVText();
    ZTQVText(const ZTQVText&) = delete;
    ZTQVText& operator=(const ZTQVText&) = delete;
    virtual ~ZTQVText();

    // ---- Data model ----
    void Clear();
    // The font cache is not copied; a failed copy leaves this composer empty and passes the error on.
    void CopyFrom(const ZTQVText& source, bool withImages);
    void InvalidateAll();
    void DropWordImages();
    void DropRubyImages();
    // The line of the character at an input position, and the line of a word.
    int32_t LineOfCharacter(int32_t position) const;
    int32_t LineOfWord(int32_t index) const;
    // The measuring factor of the text flags.
    double MeasuringFactor() const noexcept { return (textFlags & kOversampled) ? kOversampleFactor : 1.0; }
    // Table entries of lines past the tables read as spacing 0, percentage 100 and alignment 0.
    double LineSpacingAt(int32_t line) const noexcept;
    double LineSpacingPercentageAt(int32_t line) const noexcept;
    int32_t LineAlignmentAt(int32_t line) const noexcept;

    // ---- Synchronisation with the input ----
    // 1 when anything changed; fullRedraw becomes 1 when the change touches the whole text.
    int32_t SyncWithInput(ZTRichTextInput& input, int32_t& fullRedraw);
    // at -1: the last count words.
    void RemoveWords(int32_t count, int32_t at);
    // at -1 appends; the templates are copied with their images.
    void InsertWords(const ZTQVTextWord* const* templates, int32_t count, int32_t at);
    bool IsAutoTateChuYoko(int32_t index, int32_t maxRun) const;

    // ---- Fonts ----
    std::shared_ptr<ZTFont> ResolveWordFont(const ZTQVTextWord& word, bool vertical, double factor,
                                            bool checkCoverage, int32_t& verticalMade, ZTString& faceUsed);
    // -1 without an entry for the face (letter case ignored), else whether its font covers the character.
    int32_t FindCachedFace(const char16_t* units, int32_t count, const ZTString& face) const;
    bool FindFallbackFace(const char16_t* units, int32_t count, ZTString& face);
    // {total width, largest height} of count words from first; false for fewer than two words.
    bool MeasureRun(int32_t first, int32_t count, double factor, SSize& out);
    std::shared_ptr<ZTFont> ResolveRubyFont(const ZTQVTextRubi& ruby, const char16_t* units, int32_t count,
                                            bool vertical, double factor, bool checkCoverage, int32_t& verticalMade);

    // ---- Layout ----
    // 1 with both rectangles filled; 0 for no words (both untouched) or an empty extent.
    int32_t Layout(SRect& bounds, SRect& fullBounds);

    // ---- Drawing (ZTQVTextDraw.cpp) ----
    // Incremental: only what lost its drawn mark is rendered and drawn, and the strips around it are
    // refreshed; fillAll: the caller cleared the target, nothing is refreshed. False without characters.
    bool Draw(const std::shared_ptr<ZTVOffscreen>& target, int32_t originX, int32_t originY, int32_t fillAll);
    void RenderTateChuYokoRun(int32_t first, int32_t count, int32_t x, int32_t y, double scale);
    // Clears the rectangle and draws again the drawn characters and rubies over it.
    void RefreshRect(const std::shared_ptr<ZTVOffscreen>& target, const SRect& rect);
    // The first ruby in list order over the word, or null.
    ZTQVTextRubi* RubyOver(int32_t index) const;
    void AlignLines(const SRect& textBox, const std::vector<SRect>& lineBoxes, const std::vector<int32_t>& wordLines);

    uint32_t textFlags = kOversampled;
    uint32_t punctuationMask = 0xFFFF;
    double lineSpacing[kLineTableSize] = {};
    double lineSpacingPercentage[kLineTableSize] = {};
    int32_t lineAlignment[kLineTableSize] = {};
    std::vector<std::unique_ptr<ZTQVTextWord>> words;
    std::vector<std::unique_ptr<ZTQVTextRubi>> rubies;
    // Newest first.
    std::vector<std::unique_ptr<ZTQVFontInfo>> fontCache;

private:
    void AddCachedFont(std::shared_ptr<ZTFont> font, const ZTString& face);
    const std::vector<std::shared_ptr<ZTString>>& InstalledFaces();
    const ZTString& DefaultFace();
    void ForgetSystemFaces();
    void MeasureWord(ZTQVTextWord& word, bool vertical, double factor, double& carryX, double& carryY);

    // While a drawing refreshes: each word's reach and, per line, the union of its words' reaches, so that
    // a refresh looks only at the lines it meets.
    struct SRefreshLine {
        SRect reach;
        int32_t first, last;
    };
    void BuildRefreshIndex();
    std::vector<SRect> m_reach;
    std::vector<SRefreshLine> m_refreshLines;
    bool m_refreshIndexed = false;

    // Read on first need within one layout; the installed faces may change between layouts.
    std::optional<std::vector<std::shared_ptr<ZTString>>> m_installedFaces;
    std::optional<ZTString> m_defaultFace;
};

// ---- Measuring primitives at the factor's fonts ----

struct SQVGlyphBox {
    SRect inkBox{0, 0, 0, 0};
    SPoint inkOrigin{0, 0};
    SPoint advance{0, 0};
};

bool GetCharABC(const ZTFont& font, const char16_t* units, int32_t count, int32_t& a, int32_t& b, int32_t& c);
bool GetGlyphBox(const ZTFont& font, const char16_t* units, int32_t count, SQVGlyphBox& out);
// {x extent, y extent} on screen; {0, 0} unless the text has one or two units.
SSize MeasureCharacter(const ZTFont& font, const char16_t* units, int32_t count);
SSize MeasureOverhang(const ZTFont& font, const ZTQVTextWord& word, int32_t advance, int32_t height);
bool UsesVerticalForm(const char16_t* units, int32_t count, bool italic);

// ---- Character images and their drawing (ZTQVTextDraw.cpp, ZTQVTextDrawPixels.cpp) ----

// An 8-bit coverage image: at scale 4 each pixel counts the ink of a 4 x 4 block (x 255 / 16), else 255 or 0.
std::shared_ptr<ZTBitmap> CoverageFromBitmap1Bit(const ZTBitmap1Bit& bitmap, int32_t width, int32_t height,
                                                 double scale);
// The source rectangle of the mask with its corner at (x, y): alpha adds the coverage (saturating; full
// on a two-level target), colour or gray samples take the colour where covered.
void DrawCoverageMask(ZTVOffscreen& target, int32_t x, int32_t y, const ZTBitmap& mask, const ZTRGBColor& colour,
                      const SRect& source);
// Columns x0 to x1 inclusive, real rows y0 to y1; the alpha is set to the band's coverage.
void DrawLineBand(int32_t x0, int32_t x1, double y0, double y1, const SRect& limit, ZTVOffscreen& target,
                  const ZTRGBColor& colour);

// ---- Punctuation compression ----

// 1 when the character is one of the table's and its class is in the mask (size and shifts may then
// have changed), else 0 with nothing changed.
int32_t CompressPunctuation(const ZTFont& font, const char16_t* units, int32_t count, SSize& size, int32_t& shiftX,
                            int32_t& shiftY, bool alongY, bool verticalFont, uint32_t mask, double factor);
int32_t CompressToInk(const ZTFont& font, const char16_t* units, int32_t count, SSize& size, int32_t& shiftX,
                      int32_t& shiftY, bool alongY, bool verticalFont, uint32_t mask, double factor);

} // namespace Zantor
