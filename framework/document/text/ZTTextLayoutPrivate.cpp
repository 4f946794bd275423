// The layout proper: construction, the layout pass and its line breaks, and the ruby and
// horizontal-in-vertical sub-layouts.
#include "framework/document/text/ZTTextLayoutPrivate.h"

#include <algorithm>
#include <utility>

#include "framework/document/text/ZTTextLayoutParameter.h"

namespace Zantor {

namespace {

// Stands for no limit on the side of a ruby's draw rectangle that its base does not bound. It is
// the same value as the right and bottom of a layout's initial draw rectangle.
constexpr int32_t kUnbounded = 2147483647;

// The largest em extent across (horizontal) or down (vertical) over the characters of a string; 0 when
// it has none.
double LargestEm(const ZTAttributedString& string, bool down) {
    // The first character's extent is taken whatever its value, so the starting 0 survives only
    // for a string without characters.
    double largest = 0;
    for (int32_t k = 0; k < string.GetLength(); ++k) {
        const SPointD e = ScaleOfAffine(GetScaledTransform(string, k));
        const double v = down ? e.y : e.x;
        if (k == 0 || v > largest) largest = v;
    }
    return largest;
}

// The distance from the smallest left to the largest right (down: top to bottom) of the rectangles, empty
// ones included.
int32_t ExtentOf(const std::vector<SRect>& rects, bool down) {
    // front() needs at least one element, hence the early 0. Low and high then start from the
    // first rectangle rather than from 0: rectangles spanning 40 to 60 and 60 to 80 give 40, where
    // a start at 0 would give 80.
    if (rects.empty()) return 0;
    int32_t low = down ? rects.front().top : rects.front().left, high = down ? rects.front().bottom : rects.front().right;
    for (const SRect& r : rects) {
        low = std::min(low, down ? r.top : r.left);
        high = std::max(high, down ? r.bottom : r.right);
    }
    return high - low;
}

SRect UnionOf(const std::vector<SRect>& rects) {
    SRect box{0, 0, 0, 0};
    for (const SRect& r : rects) box.Union(r);
    return box;
}

} // namespace

// The text lives in the generator, not in the layout. Giving the generator an empty string here
// means GetAttributedString returns a string before the first SetAttributedString, as long as
// there is a generator.
ZTTextLayoutPrivate::ZTTextLayoutPrivate(const ZTEncyclopedia& parameters) : m_parameters(parameters) {
    if (auto generator = GetGlyphGenerator()) generator->SetAttributedString(CreateEmptyAttributedString());
}

std::shared_ptr<ZTTextLayoutPrivate> CreateTextLayoutPrivate(const ZTEncyclopedia& parameters) {
    return std::make_shared<ZTTextLayoutPrivate>(parameters);
}

// A null string is replaced by an empty one, so the generator is not handed null from here.
// Without a generator the string is dropped and GetAttributedString keeps returning null.
void ZTTextLayoutPrivate::SetAttributedString(std::shared_ptr<ZTAttributedString> string) {
    if (auto generator = GetGlyphGenerator())
        generator->SetAttributedString(string ? std::move(string) : CreateEmptyAttributedString());
    ResetCaches();
}

std::shared_ptr<ZTAttributedString> ZTTextLayoutPrivate::GetAttributedString() const {
    auto generator = GetGlyphGenerator();
    return generator ? generator->GetAttributedString() : nullptr;
}

// The rectangle is given to the placement, so positions and line breaks made for the old one no
// longer hold, nor does anything measured from them.
void ZTTextLayoutPrivate::SetDrawRect(const SRect& rect) {
    m_drawRect = rect;
    ResetCaches();
}

// The pointer stays null when the key is absent or holds another type, so callers test the result
// before using it. The two getters below work the same way.
std::shared_ptr<ZTGlyphGenerator> ZTTextLayoutPrivate::GetGlyphGenerator() const {
    std::shared_ptr<ZTGlyphGenerator> generator;
    ZTTextLayoutParameter::GetGlyphGenerator(m_parameters, generator);
    return generator;
}

std::shared_ptr<ZTGlyphPlacement> ZTTextLayoutPrivate::GetGlyphPlacement() const {
    std::shared_ptr<ZTGlyphPlacement> placement;
    ZTTextLayoutParameter::GetGlyphPlacement(m_parameters, placement);
    return placement;
}

std::shared_ptr<ZTGlyphImageStorage> ZTTextLayoutPrivate::GetGlyphImageStorage() const {
    std::shared_ptr<ZTGlyphImageStorage> storage;
    ZTTextLayoutParameter::GetGlyphImageStorage(m_parameters, storage);
    return storage;
}

// The shared pointers are compared by address, not by text: a separately made "horz" string
// differs from all three constants and makes the layout vertical.
bool ZTTextLayoutPrivate::IsVertical() const {
    ZTTextLayoutParameter::WritingMode mode;
    ZTTextLayoutParameter::GetWritingMode(m_parameters, mode);
    return mode != ZTTextLayoutParameter::Horizontal() && mode != ZTTextLayoutParameter::RubyHorizontal() &&
           mode != ZTTextLayoutParameter::TateChuYoko();
}

// The results are built from one another: ruby rectangles come from cells, cells from positions,
// positions from glyphs. They are therefore dropped together, and a newly added cached member has
// to be dropped here too. Each is rebuilt when next asked for.
void ZTTextLayoutPrivate::ResetCaches() {
    m_attributedGlyph.reset();
    m_lineBreaks.reset();
    m_positions.reset();
    m_offsets.reset();
    m_advances.reset();
    m_rubyLayouts.reset();
    m_rubyOrigins.reset();
    m_tateChuYokoLayouts.reset();
    m_tateChuYokoOrigins.reset();
}

// With 10 units of text, {8, 5} becomes {8, 2}. A range outside the text, or a layout without a
// string, gives length 0, which is what callers test before going on.
SRange ZTTextLayoutPrivate::CutToText(SRange range) const {
    const auto string = GetAttributedString();
    if (!string || !range.Intersect(SRange{0, string->GetLength()})) return SRange{range.start, 0};
    return range;
}

// Without a mapping the length is 0, so loops over the result do nothing. A caller that reads only
// the start gets 0 and has to check that such a glyph exists.
SRange ZTTextLayoutPrivate::GlyphsOfUnit(int32_t unit) {
    auto generator = GetGlyphGenerator();
    auto mapping = generator ? generator->GetMapping() : nullptr;
    return mapping ? mapping->GlyphRangeOfCharacter(unit) : SRange{0, 0};
}

// Needs the generator but none of the layout pass results, which is why the pass itself can call
// it. With no generator it returns null and stores nothing; with no mapping it stores an empty
// glyph list.
std::shared_ptr<ZTAttributedGlyph> ZTTextLayoutPrivate::GetAttributedGlyph() {
    if (m_attributedGlyph) return m_attributedGlyph;
    auto generator = GetGlyphGenerator();
    if (!generator) return nullptr;
    auto string = generator->GetAttributedString();
    auto mapping = generator->GetMapping();
    const int32_t n = string ? string->GetLength() : 0;
    auto glyphs = mapping ? generator->GetGlyphs(GlyphRangeOfCharacters(*mapping, 0, n))
                          : std::vector<std::shared_ptr<ZTGlyph>>{};
    // The string and mapping are moved away here, so the length and the glyphs had to be taken
    // from them beforehand.
    m_attributedGlyph = CreateAttributedGlyph(std::move(glyphs), std::move(string), std::move(mapping));
    return m_attributedGlyph;
}

// One pass fills positions, offsets, advances and line breaks together, so whichever of the four
// getters is called first pays for all. The pass stores a vector even when it has nothing to lay
// out, so these getters do not return null.
std::shared_ptr<ZTGlyphPointVector> ZTTextLayoutPrivate::GetGlyphPositions() {
    if (!m_positions) RunLayoutPass();
    return m_positions;
}

std::shared_ptr<ZTGlyphPointVector> ZTTextLayoutPrivate::GetGlyphOffsets() {
    if (!m_offsets) RunLayoutPass();
    return m_offsets;
}

std::shared_ptr<ZTGlyphPointVector> ZTTextLayoutPrivate::GetGlyphAdvances() {
    if (!m_advances) RunLayoutPass();
    return m_advances;
}

std::shared_ptr<ZTLineBreakVector> ZTTextLayoutPrivate::GetLineBreaks() {
    if (!m_lineBreaks) RunLayoutPass();
    return m_lineBreaks;
}

// Finds the hard breaks, lets the placement fill the vectors, then turns line-relative positions
// into running ones. It works on local vectors and stores them at the end; calling one of the four
// getters from inside would start the pass again.
void ZTTextLayoutPrivate::RunLayoutPass() {
    auto generator = GetGlyphGenerator();
    auto string = GetAttributedString();
    auto mapping = generator ? generator->GetMapping() : nullptr;
    const int32_t count = mapping ? mapping->GetGlyphRange().length : 0;
    auto positions = std::make_shared<ZTGlyphPointVector>(size_t(count), SPointD{0, 0});
    auto offsets = std::make_shared<ZTGlyphPointVector>(size_t(count), SPointD{0, 0});
    auto advances = std::make_shared<ZTGlyphPointVector>(size_t(count), SPointD{0, 0});
    auto breaks = std::make_shared<ZTLineBreakVector>();
    auto placement = GetGlyphPlacement();
    // When any of these is missing the vectors are still stored below, zero filled, so the getters
    // do not run the pass again on every call.
    if (mapping && string && placement) {
        // Hard breaks: CR LF, LF or CR; a trailing break opens no new line.
        const char16_t* text = string->GetTextBuffer();
        // The smaller of the two lengths keeps both the text reads and the mapping lookups in
        // range.
        const int32_t n = std::min(mapping->GetCharacterRange().length, string->GetLength());
        for (int32_t k = 0; k < n;) {
            // In "a", CR, LF, "b" the pair at 1 is taken whole: next is 3 and one line starts at
            // b. Taken singly, the LF would open an empty line of its own. In "a", LF next is 2,
            // which equals n, so nothing is inserted. The value -1 marks a unit that is not a
            // break.
            int32_t next = k + 1;
            if (text[k] == 13 && k + 1 < n && text[k + 1] == 10) next = k + 2;
            else if (text[k] != 10 && text[k] != 13) next = -1;
            if (next < 0) {
                ++k;
                continue;
            }
            // Breaks are kept as glyph indexes, so the unit after the break is converted to its
            // first glyph.
            if (next < n) InsertLineBreak(*breaks, mapping->GlyphRangeOfCharacter(next).start);
            k = next;
        }

        // The context carries shared pointers to the local vectors, and the placement writes its
        // results into them. The hard breaks are already in the list when Place is called.
        ZTGlyphPlacementContext context;
        ZTGlyphPlacementKey::SetAttributedString(context, std::shared_ptr<const ZTAttributedString>(string));
        ZTGlyphPlacementKey::SetRangeMapping(context, mapping);
        ZTGlyphPlacementKey::SetAttributedGlyph(context, std::shared_ptr<const ZTAttributedGlyph>(GetAttributedGlyph()));
        ZTGlyphPlacementKey::SetPositions(context, positions);
        ZTGlyphPlacementKey::SetOffsets(context, offsets);
        ZTGlyphPlacementKey::SetAdvances(context, advances);
        ZTGlyphPlacementKey::SetLineBreaks(context, breaks);
        const SRect r = GetDrawRect();
        ZTGlyphPlacementKey::SetDrawRect(context, SRectD{double(r.left), double(r.top), double(r.right), double(r.bottom)});
        placement->Place(SRange{0, count}, context);

        // The placements leave positions relative to each line; the advances before a glyph in its own
        // line move it along.
        for (SRange line : LinesOverlapping(*breaks, count, SRange{0, count})) {
            if (!line.Intersect(SRange{0, count})) continue;
            // Starts again at 0 on each line. With x advances of 10, 12 and 8, the three glyphs
            // move by 0, 10 and 22: a glyph's own advance is added only after the glyph has been
            // moved.
            SPointD sum{0, 0};
            for (int32_t g = line.start; g < line.start + line.length; ++g) {
                (*positions)[size_t(g)].x += sum.x;
                (*positions)[size_t(g)].y += sum.y;
                sum.x += (*advances)[size_t(g)].x;
                sum.y += (*advances)[size_t(g)].y;
            }
        }
    }
    m_positions = std::move(positions);
    m_offsets = std::move(offsets);
    m_advances = std::move(advances);
    m_lineBreaks = std::move(breaks);
}

// Lines are split in glyph indexes, then each piece is mapped back to the characters it came from.
// Without a mapping there are no lines.
std::vector<SRange> ZTTextLayoutPrivate::GetLineRanges() {
    auto breaks = GetLineBreaks();
    auto generator = GetGlyphGenerator();
    auto mapping = generator ? generator->GetMapping() : nullptr;
    std::vector<SRange> lines;
    if (!mapping) return lines;
    for (const SRange& piece : SplitRangeAtLineBreaks(*breaks, mapping->GetGlyphRange()))
        lines.push_back(CharacterRangeOfGlyphs(*mapping, piece.start, piece.length));
    return lines;
}

// Builds one sub-layout per ruby, in text order. The searches over this list and the origins that
// share its indexes rely on that order.
std::shared_ptr<ZTTextSubLayoutList> ZTTextLayoutPrivate::GetRubyLayouts() {
    if (m_rubyLayouts) return m_rubyLayouts;
    auto layouts = std::make_shared<ZTTextSubLayoutList>();
    const auto string = GetAttributedString();
    const bool vertical = IsVertical();
    const auto& mode = vertical ? ZTTextLayoutParameter::RubyVertical() : ZTTextLayoutParameter::RubyHorizontal();
    const int32_t n = string ? string->GetLength() : 0;
    for (int32_t i = 0; i < n;) {
        const SAttributedRuby ruby = string->GetRuby(i);
        if (ruby.range.length <= 0) {
            ++i;
            continue;
        }
        // The ruby mode is set in a copy, so this layout's own writing mode stays as it is.
        ZTEncyclopedia parameters = m_parameters;
        ZTTextLayoutParameter::SetWritingMode(parameters, mode);
        auto sub = CreateTextLayout(parameters);
        sub->SetAttributedString(ruby.ruby);
        // Ruby alignment and justification operate inside the span of its base.
        const auto cells = GetCharacterCells(ruby.range);
        if (vertical) sub->SetDrawRect(SRect{0, 0, kUnbounded, ExtentOf(cells, true)});
        else sub->SetDrawRect(SRect{0, 0, ExtentOf(cells, false), kUnbounded});
        layouts->emplace_back(ruby.range, std::move(sub));
        // Skips the rest of the base so one ruby is not added once per base character. The max
        // keeps the loop moving even if the reported range ends at or before i.
        i = std::max(i + 1, ruby.range.start + ruby.range.length);
    }
    m_rubyLayouts = std::move(layouts);
    return m_rubyLayouts;
}

// Entry k belongs to entry k of GetRubyLayouts. The shift moves a ruby along the line and the
// offset moves it away from the base; both are read at the first character of the base.
std::shared_ptr<std::vector<SPointD>> ZTTextLayoutPrivate::GetRubyOrigins() {
    if (m_rubyOrigins) return m_rubyOrigins;
    const auto layouts = GetRubyLayouts();
    const auto string = GetAttributedString();
    const bool vertical = IsVertical();
    auto origins = std::make_shared<std::vector<SPointD>>();
    origins->reserve(layouts->size());
    for (const auto& [base, sub] : *layouts) {
        const SRect box = UnionOf(GetCharacterCells(base));
        const auto text = sub->GetAttributedString();
        const double em = text ? LargestEm(*text, false) : 0.0;
        const double shift = string->GetRubyShift(base.start).value;
        const double offset = string->GetRubyOffset(base.start).value;
        // Vertical glyphs are centred on their pen, so half an em puts the ruby's left edge on the
        // base's right edge: right 100, em 10 and offset 0 give 105, covering 100 to 110. In
        // horizontal writing the baseline goes above the base: top 50, em 10 and offset 2 give
        // 46.8.
        if (vertical) origins->push_back(SPointD{box.right + 0.5 * em + offset, box.top + shift});
        else origins->push_back(SPointD{box.left + shift, box.top - 0.12 * em - offset});
    }
    m_rubyOrigins = std::move(origins);
    return m_rubyOrigins;
}

// Builds one horizontal sub-layout per run, in text order. Without a generator the covered range
// is empty, so the null string is not touched.
std::shared_ptr<ZTTextSubLayoutList> ZTTextLayoutPrivate::GetTateChuYokoLayouts() {
    if (m_tateChuYokoLayouts) return m_tateChuYokoLayouts;
    auto layouts = std::make_shared<ZTTextSubLayoutList>();
    const auto string = GetAttributedString();
    auto generator = GetGlyphGenerator();
    auto mapping = generator ? generator->GetMapping() : nullptr;
    const SRange covered = mapping ? mapping->GetCharacterRange() : SRange{0, 0};
    for (int32_t h = covered.start; h < covered.start + covered.length;) {
        const SRange run = string->GetTateChuYokoRange(h);
        if (run.length <= 0) {
            ++h;
            continue;
        }
        ZTEncyclopedia parameters = m_parameters;
        ZTTextLayoutParameter::SetWritingMode(parameters, ZTTextLayoutParameter::TateChuYoko());
        auto sub = CreateTextLayout(parameters);
        // The sub-layout holds just the run's text, so its indexes count from the start of the
        // run, not of the whole text. Unlike a ruby, it is given no draw rectangle.
        sub->SetAttributedString(CreateTateChuYokoSubString(string, run));
        layouts->emplace_back(run, std::move(sub));
        h = std::max(h + 1, run.start + run.length);
    }
    m_tateChuYokoLayouts = std::move(layouts);
    return m_tateChuYokoLayouts;
}

// Entry k belongs to entry k of GetTateChuYokoLayouts. The run's place in the column is the
// position the layout pass gave to its first glyph.
std::shared_ptr<std::vector<SPointD>> ZTTextLayoutPrivate::GetTateChuYokoOrigins() {
    if (m_tateChuYokoOrigins) return m_tateChuYokoOrigins;
    const auto layouts = GetTateChuYokoLayouts();
    const auto positions = GetGlyphPositions();
    auto origins = std::make_shared<std::vector<SPointD>>(layouts->size(), SPointD{0, 0});
    for (size_t k = 0; k < layouts->size(); ++k) {
        const auto& [run, sub] = (*layouts)[k];
        const int32_t width = ExtentOf(sub->GetCharacterCells(SRange{0, run.length}), false);
        const auto text = sub->GetAttributedString();
        const double em = text ? LargestEm(*text, true) : 0.0;
        const int32_t g = GlyphsOfUnit(run.start).start;
        // A run whose first glyph has no position is placed from the layout origin instead of
        // reading past the vector.
        const SPointD p = g >= 0 && size_t(g) < positions->size() ? (*positions)[size_t(g)] : SPointD{0, 0};
        // Centred on the column, its baseline a fixed share of the em below the glyph's top.
        (*origins)[k] = SPointD{p.x - 0.5 * width, p.y + 0.88 * em};
    }
    m_tateChuYokoOrigins = std::move(origins);
    return m_tateChuYokoOrigins;
}

} // namespace Zantor
