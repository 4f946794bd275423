// Tsume squeezes out part of the empty margin around each glyph's ink; the alternate-metrics strategy gives
// full-width brackets and punctuation (comma, full stop, middle dot) a half-em advance.
#include <algorithm>
#include <cmath>

#include "framework/document/text/ZTGlyphPlacement.h"

namespace Zantor {

namespace {

// Serves two tests: a tsume ratio this close to zero counts as none, and an advance that misses
// the em by no more than this still counts as full width.
constexpr double kTolerance = 1e-8;

enum EHalfWidthClass { kNotHalved, kOpening, kClosing, kMiddleDot };

// The class says which part of the full-width cell is given up: the half before the ink for an
// opening mark, the half after it for a closing mark, a quarter on each side for the middle dot. A
// unit in none of the lists keeps its width.
EHalfWidthClass HalfWidthClassOf(char16_t unit) {
    static constexpr char16_t kOpenings[] = {0xFF08, 0xFF5F, 0x300C, 0x300E, 0xFF5B, 0xFF3B, 0x3014, 0x3018,
                                             0x3008, 0x300A, 0x3010, 0x3016, 0x301D, 0x2018, 0x201C};
    static constexpr char16_t kClosings[] = {0xFF09, 0xFF60, 0x300D, 0x300F, 0xFF5D, 0xFF3D, 0x3015, 0x3019, 0x3009,
                                             0x300B, 0x3011, 0x3017, 0x301F, 0x2019, 0x201D, 0x3002, 0x3001};
    if (std::find(std::begin(kOpenings), std::end(kOpenings), unit) != std::end(kOpenings)) return kOpening;
    if (std::find(std::begin(kClosings), std::end(kClosings), unit) != std::end(kClosings)) return kClosing;
    if (unit == 0x30FB) return kMiddleDot;
    return kNotHalved;
}

// The glyph's blank space before and after its ink along the line, taken by the ratio.
void Tighten(double& offset, double& advance, double before, double after, double ratio) {
    // With before 200, after 100 and ratio 0.5, the offset drops by 100 and the advance by 150:
    // the ink moves back over half its leading blank, and half of each margin remains. The offset
    // must lose only the leading share, or the ink would run into the glyph before it.
    offset -= ratio * before;
    advance -= ratio * before + ratio * after;
}

// Edits offsets and advances in place, so they must already be filled when this runs, and a second
// run would tighten again. Horizontally, an advance of 1000 with ink from 100 to 800 and a ratio
// of 0.5 gives margins of 100 and 200, so the offset becomes -50 and the advance 850.
void Tsume(SRange range, ZTGlyphPlacementContext& context, bool vertical) {
    SGlyphPlacementInputs in;
    if (!in.Read(context)) return;
    range = in.Clamp(range);
    const auto* glyphs = in.glyphs->GetGlyphBuffer();
    for (int32_t i = range.start; i < range.start + range.length; ++i) {
        const double d = in.glyphs->GetTsume(i);
        if (std::fabs(d) <= kTolerance) continue;
        const SAffineMatrix m = in.EmTransform(i);
        SPointD& offset = (*in.offsets)[i];
        SPointD& advance = (*in.advances)[i];
        SRectD b = glyphs[i]->GetBounds(m);
        if (!vertical) {
            // Margins are measured from the ink where it now stands, so a shift made by an earlier
            // placement counts. A bracket with ink from 600 to 900, already moved by -500 with its
            // advance cut to 500, has 100 left on either side.
            b.Offset(offset.x, offset.y);
            Tighten(offset.x, advance.x, b.left, advance.x - b.right, d);
            continue;
        }
        const SRange run = in.glyphs->GetTateChuYokoRange(i);
        // Glyphs of a horizontal-in-vertical run are left as they are, because their own extent
        // along the column is not what spaces them here.
        if (RangeContains(i, &run)) continue;
        const SRange sideways = in.glyphs->GetSidewaysRange(i);
        if (RangeContains(i, &sideways)) {
            // On its side the glyph's own horizontal extent runs down the column.
            b.Offset(offset.y, offset.x);
            Tighten(offset.y, advance.y, b.left, advance.y - b.right, d);
            continue;
        }
        // Upright in a column, the blank above the ink is the vertical origin's y plus the current
        // offset, and what remains of the advance after that blank and the ink height is the blank
        // below. An advance of 1000 with 100 above and a height of 700 leaves 200 below.
        const double above = glyphs[i]->GetVerticalOrigin(m).y + offset.y;
        b.Offset(offset.x, offset.y);
        Tighten(offset.y, advance.y, above, advance.y - (b.bottom - b.top) - above, d);
    }
}

// Works on one axis, whichever the caller passes. For an em of 1000 each halved class loses 500 of
// advance; the offset moves by -500 for an opening mark, by nothing for a closing one and by -250
// for the middle dot, which keeps the dot centred in its half cell.
void HalveWidth(EHalfWidthClass kind, double em, double& offset, double& advance) {
    switch (kind) {
    case kOpening:
        offset -= 0.5 * em;
        advance -= 0.5 * em;
        break;
    case kClosing:
        advance -= 0.5 * em;
        break;
    case kMiddleDot:
        offset -= 0.25 * em;
        advance -= 0.5 * em;
        break;
    case kNotHalved:
        break;
    }
}

// Walks characters rather than glyphs, because the class depends on the character code; each hit
// is then mapped back to its glyph, whose offset and advance are changed in place. Without a
// mapping or a string nothing is changed.
void AlternateMetrics(SRange range, ZTGlyphPlacementContext& context, bool vertical) {
    SGlyphPlacementInputs in;
    std::shared_ptr<const ZTAttributedString> string;
    if (!in.Read(context) || !in.mapping || !ZTGlyphPlacementKey::GetAttributedString(context, string) || !string)
        return;
    range = in.Clamp(range);
    const SRange characters = CharacterRangeOfGlyphs(*in.mapping, range.start, range.length);
    const char16_t* text = string->GetTextBuffer();
    const int32_t end = std::min(characters.start + characters.length, string->GetLength());
    const auto* glyphs = in.glyphs->GetGlyphBuffer();
    for (int32_t c = characters.start; c < end; ++c) {
        if (vertical) {
            const SRange run = string->GetTateChuYokoRange(c);
            if (RangeContains(c, &run)) {
                // Lands on the run's last character, and the loop's own increment then steps past
                // it.
                c = run.start + run.length - 1;
                continue;
            }
        }
        const EHalfWidthClass kind = HalfWidthClassOf(text[c]);
        if (kind == kNotHalved) continue;
        const SRange glyph = in.mapping->GlyphRangeOfCharacter(c);
        const int32_t g = glyph.start;
        // A character may have no glyph, or one outside the placed glyphs; indexing with it would
        // leave the arrays.
        if (glyph.length <= 0 || g < 0 || g >= in.count) continue;
        const SAffineMatrix m = GetScaledTransform(*string, c);
        const SPointD em = ScaleOfAffine(m);
        bool fullWidth;
        if (!vertical) {
            // Asks the glyph's own advance, not the placed one. A font whose bracket is already
            // 500 wide in an em of 1000 fails the test; taking another 500 off would leave it no
            // advance at all.
            fullWidth = em.x <= glyphs[g]->GetAdvance(m).x + kTolerance;
        } else {
            // A sideways glyph lies along the column with its horizontal advance, so that is the
            // one compared with the em.
            const SRange sideways = string->GetSidewaysRange(c);
            fullWidth = RangeContains(c, &sideways) ? em.x <= glyphs[g]->GetAdvance(m).x + kTolerance
                                                    : em.y <= glyphs[g]->GetVerticalAdvance(m).y + kTolerance;
        }
        if (!fullWidth) continue;
        if (vertical) HalveWidth(kind, em.y, (*in.offsets)[g].y, (*in.advances)[g].y);
        else HalveWidth(kind, em.x, (*in.offsets)[g].x, (*in.advances)[g].x);
    }
}

} // namespace

void ZTGlyphPlacementTsumeHorizontal::Place(SRange range, ZTGlyphPlacementContext& context) const {
    Tsume(range, context, false);
}

void ZTGlyphPlacementTsumeVertical::Place(SRange range, ZTGlyphPlacementContext& context) const {
    Tsume(range, context, true);
}

void ZTGlyphPlacementAlternateMetricsHorizontal::Place(SRange range, ZTGlyphPlacementContext& context) const {
    AlternateMetrics(range, context, false);
}

void ZTGlyphPlacementAlternateMetricsVertical::Place(SRange range, ZTGlyphPlacementContext& context) const {
    AlternateMetrics(range, context, true);
}

std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementTsumeHorizontal() {
    return std::make_shared<ZTGlyphPlacementTsumeHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementTsumeVertical() {
    return std::make_shared<ZTGlyphPlacementTsumeVertical>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlternateMetricsHorizontal() {
    return std::make_shared<ZTGlyphPlacementAlternateMetricsHorizontal>();
}
std::shared_ptr<ZTGlyphPlacement> CreateGlyphPlacementAlternateMetricsVertical() {
    return std::make_shared<ZTGlyphPlacementAlternateMetricsVertical>();
}

} // namespace Zantor
