/*
 * Keeps the composer's words, rubies and line tables: copying them, dropping what was measured or
 * rendered, and answering questions about lines. Two kinds of state are dropped separately: an
 * image, which a later Draw renders again when it is missing, and the drawn mark, whose loss makes
 * Draw paint an existing image again. Placed rectangles survive both, because Draw needs the old
 * place to refresh it. Lines are not stored; they are counted from the words that are line breaks.
 */
#include "framework/document/text/composer/ZTQVText.h"

#include <algorithm>

#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTFont.h"

namespace Zantor {

namespace {

// Makes separate pixels, so the copy and its source do not share a bitmap. The result is null for
// a null source or when the new bitmap cannot be set up.
std::shared_ptr<ZTBitmap> CopyImage(const std::shared_ptr<ZTBitmap>& source) {
    if (!source) return nullptr;
    auto copy = ZTBitmap::Create();
    const int32_t w = source->GetWidth(), h = source->GetHeight();
    if (!copy->InitKind(w, h, source->GetBytesPerChannel(), source->GetKind())) return nullptr;
    CopyBitmapRect(*copy, 0, 0, w, h, *source, 0, 0);
    return copy;
}

} // namespace

// ---- Words ---------------------------------------------------------------------------------------------

ZTQVTextWord::ZTQVTextWord() = default;

// Measured sizes, overhang, compression and the measured sub-pixel offsets are not copied in
// either mode and start at zero.
ZTQVTextWord::ZTQVTextWord(const ZTQVTextWord& s, bool withImages)
    : flags(s.flags),
      faceName(s.faceName),
      size(s.size),
      tracking(s.tracking),
      text(s.text),
      box(s.box),
      ascent(s.ascent),
      descent(s.descent),
      metricsRead(s.metricsRead),
      strikeoutThickness(s.strikeoutThickness),
      strikeoutPosition(s.strikeoutPosition),
      metricsRead2(s.metricsRead2),
      underlineThickness(s.underlineThickness),
      underlinePosition(s.underlinePosition),
      subPixelX(s.subPixelX),
      subPixelY(s.subPixelY),
      drawnCell(s.drawnCell),
      faceNameUsed(s.faceNameUsed),
      color(s.color) {
    // Without images the drawn mark stays 0 and the rectangles empty, so the copy counts as not
    // yet placed. The render key goes with the image, since it tells whether that image still
    // fits.
    if (withImages) {
        drawn = s.drawn;
        placedRect = s.placedRect;
        previousRect = s.previousRect;
        imageState = s.imageState;
        renderedKey = s.renderedKey;
        imageOffsetX = s.imageOffsetX;
        imageOffsetY = s.imageOffsetY;
        image = CopyImage(s.image);
    }
}

ZTQVTextWord::~ZTQVTextWord() = default;

// The drawn mark and placed rectangle are kept: Draw finds no image, renders one and forces its
// placement, which clears the mark then.
void ZTQVTextWord::ResetMeasure() {
    image.reset();
    descent = 0;
    subPixelX = subPixelY = 0;
    measuredSubPixelX = measuredSubPixelY = 0;
    measuredWidth = measuredHeight = 0;
    compressionX = compressionY = 0;
    overhangWidth = overhangHeight = 0;
}

// ---- Rubies --------------------------------------------------------------------------------------------

ZTQVTextRubi::ZTQVTextRubi() = default;

ZTQVTextRubi::ZTQVTextRubi(const ZTQVTextRubi& s, bool withImages)
    : text(s.text),
      flags(s.flags),
      faceName(s.faceName),
      size(s.size),
      gap(s.gap),
      shift(s.shift),
      fixedSpacing(s.fixedSpacing),
      firstWord(s.firstWord),
      lastWord(s.lastWord),
      rubyBox(s.rubyBox) {
    // The base boxes must come with the image; Draw compares them with the current ones to decide
    // whether to render again.
    if (withImages) {
        drawn = s.drawn;
        placedRect = s.placedRect;
        previousRect = s.previousRect;
        renderedBoxes = s.renderedBoxes;
        image = CopyImage(s.image);
    }
}

ZTQVTextRubi::~ZTQVTextRubi() = default;

// ---- Font cache entries --------------------------------------------------------------------------------

ZTQVFontInfo::ZTQVFontInfo(std::shared_ptr<ZTFont> f, const ZTString& face) : font(std::move(f)), faceName(face) {}

ZTQVFontInfo::~ZTQVFontInfo() = default;

// ---- The composer --------------------------------------------------------------------------------------

ZTQVText::ZTQVText() = default;

ZTQVText::~ZTQVText() { Clear(); }

// The text flags, punctuation mask and line tables keep their values.
void ZTQVText::Clear() {
    words.clear();
    rubies.clear();
    fontCache.clear();
}

void ZTQVText::CopyFrom(const ZTQVText& source, bool withImages) {
    // Copying onto itself would otherwise empty the source in Clear before anything was read.
    if (this == &source) return;
    Clear();
    try {
        textFlags = source.textFlags;
        punctuationMask = source.punctuationMask;
        std::copy(std::begin(source.lineSpacing), std::end(source.lineSpacing), lineSpacing);
        std::copy(std::begin(source.lineSpacingPercentage), std::end(source.lineSpacingPercentage),
                  lineSpacingPercentage);
        std::copy(std::begin(source.lineAlignment), std::end(source.lineAlignment), lineAlignment);
        words.reserve(source.words.size());
        for (const auto& w : source.words) words.push_back(std::make_unique<ZTQVTextWord>(*w, withImages));
        rubies.reserve(source.rubies.size());
        for (const auto& r : source.rubies) rubies.push_back(std::make_unique<ZTQVTextRubi>(*r, withImages));
    } catch (...) {
        // Drops a half-built list; flags and line tables copied so far stay.
        Clear();
        throw;
    }
}

void ZTQVText::InvalidateAll() {
    // Images and places remain, so the next Draw paints again without rendering.
    for (auto& w : words) w->drawn = 0;
    for (auto& r : rubies) r->drawn = 0;
}

void ZTQVText::DropWordImages() {
    for (auto& w : words) w->ResetMeasure();
}

void ZTQVText::DropRubyImages() {
    for (auto& r : rubies) {
        r->image.reset();
        r->drawn = 0;
    }
}

int32_t ZTQVText::LineOfCharacter(int32_t position) const {
    int32_t sum = 0, line = 0;
    for (const auto& w : words) {
        if (sum >= position) break;
        sum += w->text.GetLength();
        if (w->IsLineBreak()) ++line;
    }
    return line;
}

int32_t ZTQVText::LineOfWord(int32_t index) const {
    const int32_t end = std::clamp<int32_t>(index, 0, int32_t(words.size()));
    int32_t line = 0;
    for (int32_t i = 0; i < end; ++i)
        if (words[size_t(i)]->IsLineBreak()) ++line;
    return line;
}

double ZTQVText::LineSpacingAt(int32_t line) const noexcept {
    return line >= 0 && line < kLineTableSize ? lineSpacing[line] : 0.0;
}

double ZTQVText::LineSpacingPercentageAt(int32_t line) const noexcept {
    return line >= 0 && line < kLineTableSize ? lineSpacingPercentage[line] : 100.0;
}

int32_t ZTQVText::LineAlignmentAt(int32_t line) const noexcept {
    return line >= 0 && line < kLineTableSize ? lineAlignment[line] : 0;
}

} // namespace Zantor
