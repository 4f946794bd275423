// Layout of the attributed-text engine: run fonts, upright runs in vertical lines, line breaking with
// per-run extents, frames, ruby extents and the caret and selection rectangles.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/HeldCoordinates.h"
#include "framework/foundation/ZTMath.h"
#include "framework/ui/text/RichBytes.h"
#include "framework/ui/text/RichRunWalk.h"
#include "framework/ui/text/ZTFontWork.h"
#include "framework/ui/text/ZTLineBreakRules.h"
#include "framework/ui/text/ZTRichTextInput.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor {

namespace {

// The sample unit whose advance stands for one cell along a vertical line, and whose extent stands
// for the size of a ruby line.
constexpr char16_t kLayoutIdeograph[1] = {0x4E9C};

// The largest run font in points: larger text does not fit any window.
constexpr double kMaxRunFontSize = 4096.0;

// Extents share their word with kFrameBreakBit, so the value is limited to the mask before the bit
// is added.
uint32_t ClampExtent(int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, ZTRichTextInput::kExtentMask)); }

// Converts at 96 pixels to 72 points, so 12 points give 16 pixels.
int32_t PointsToPixels(double size) { return size == 0 ? 0 : RoundToNearest(96.0 * size / 72.0); }

// A run of one kind followed through a pass: refetched only when the index leaves it.
struct FollowedRun {
    SRange range{0, -1};
    // Subtracting the start, and not adding the length to it, avoids overflow for a run whose
    // length is close to the largest int.
    bool Covers(int32_t i) const { return range.length > 0 && i >= range.start && i - range.start < range.length; }
};

// The run of one list that applies at an index, searched from where the last search stopped while the
// index does not go back: a pass over thousands of runs reads each head about once.
class RunCursor {
public:
    // Only a reference to the list is kept, so the list must outlive the cursor and must not
    // change while it is in use.
    RunCursor(const ZTData& list, bool matchEmpty) : m_list(list), m_matchEmpty(matchEmpty) {}

    // The payload of the run at the index (null when none) with its size, and the run's range or the gap
    // around the index.
    const uint8_t* Find(int32_t index, SRange& found, int32_t& size) {
        // Back to the mark when it serves the index (a wrapped line), else to the start.
        if (!m_point.Serves(index, m_matchEmpty)) m_point = m_mark.Serves(index, m_matchEmpty) ? m_mark : rich::RunSearchPoint{};
        const int32_t offset = rich::FindRunFrom(m_list, m_point, index, m_matchEmpty, found);
        rich::Head h;
        // Without a run the range in `found` is still usable: it tells the caller how far it may
        // go before asking again.
        if (offset < 0 || !rich::RunAtOffset(m_list, offset, h)) {
            size = 0;
            return nullptr;
        }
        size = h.size;
        // The pointer leads straight into the list's bytes and is valid only as long as the list
        // is not modified.
        return m_list.GetBytes() + offset + rich::kHead;
    }

    // Keeps where the search stands, for searches that go back no further than its last index.
    void Mark() { m_mark = m_point; }

private:
    const ZTData& m_list;
    bool m_matchEmpty;
    // m_point moves with each search, while m_mark stays at the last line end, so a wrap that
    // steps back a few units need not search from the head of the list.
    rich::RunSearchPoint m_point, m_mark;
};

// The measuring fonts of one pass, one per distinct character attribute payload (none when the record
// changes nothing).
struct PassFont {
    // The raw attribute bytes are the key: runs with equal bytes share one opened font during the
    // pass.
    std::vector<uint8_t> payload;
    // Null when the platform font could not be opened; the extent below still counts for the line
    // in that case.
    std::unique_ptr<ZTFontWork> work;
    int32_t extent = 0;
    // Separates a record that asks for no other font from one whose font could not be opened,
    // which a null `work` alone does not tell.
    bool hasFont = false;
};

} // namespace

// ---- Run fonts and upright runs -----------------------------------------------------------------------------

std::unique_ptr<ZTFont> ZTRichTextInput::GetRunFont(const ZTFont& base, const SRichCharacterAttributes& record,
                                                    int32_t* lineExtent) {
    // Starts from the base font and notes whether the record changes anything. Null is returned
    // when nothing changes, which lets callers go on with the font they already hold.
    ZTString face = base.GetFaceName();
    double size = base.GetSize();
    int style = base.GetStyle();
    bool changed = false;
    const int flags = record.flags;
    const int low = flags & 0xFF;
    if (low != 0 && low != (base.GetStyle() & ~ZTFont::kStyleVertical)) {
        // The vertical bit comes from the base font, since the direction belongs to the whole text
        // and not to a run.
        style = ((base.GetStyle() & ZTFont::kStyleVertical) | flags) & 0xFF;
        changed = true;
    }
    if (record.faceNameLength > 0 && !(flags & SRichCharacterAttributes::kFaceUnused)) {
        face = record.GetFaceName();
        changed = true;
    }
    // These two style bits are decided by the record alone: if the base font has one and the
    // record does not, it is taken away.
    for (int bit : {1, 2}) {
        if ((style & bit) && !(flags & bit)) {
            style &= ~bit;
            changed = true;
        }
    }
    // A size this close to zero means the record sets none, and the base size stays.
    if (!(record.size > -1e-8 && record.size < 1e-8)) {
        // A percentage refers to the base font: 150 on a base of 12 gives 18.
        if (flags & SRichCharacterAttributes::kSizeIsPercent) size = record.size * base.GetSize() / 100.0;
        else if (!(flags & SRichCharacterAttributes::kSizeUnused)) size = record.size;
        if (size != base.GetSize()) changed = true;
    }
    if (!(record.scale > -1e-8 && record.scale < 1e-8) && (flags & SRichCharacterAttributes::kScaleApplied)) {
        // The scale is applied to the size chosen above, so 18 with a scale of 50 becomes 9.
        size *= record.scale / 100.0;
        if (size != base.GetSize()) changed = true;
    }
    if (!changed) return nullptr;
    // A record's size and percentages are bounded when read; their product is bounded here.
    size = std::isnan(size) ? base.GetSize() : std::clamp(size, 1.0, kMaxRunFontSize);
    auto font = std::make_unique<ZTFont>(face, size, style);
    // Written only when a font is returned; on a null answer the caller's variable keeps its old
    // value.
    if (lineExtent) *lineExtent = RunLineExtent(*font);
    return font;
}

int32_t ZTRichTextInput::RunLineExtent(const ZTFont& font) const {
    // With a fixed line height the extent follows from the font size alone. If that gives 0, the
    // measured extent is used.
    const int32_t fixed = IsLineHeightFixed() ? PointsToPixels(font.GetSize()) : 0;
    if (fixed > 0) return fixed;
    int32_t w = 0, h = 0;
    font.GetTextExtent(ZTString(u"a"), 0, w, h);
    // Lines are stacked sideways in vertical text, so the extent across the line is the width
    // there and the height in horizontal text.
    return IsVertical() ? w : h;
}

// Finds the unbroken row of upright characters around the index, looking both ways, and rejects it
// when it is longer than maxLength. With a limit of 2, three such characters in a row form no run,
// whichever of them is asked about. The run found can begin before the index, which is why callers
// compare run.start.
bool ZTRichTextInput::FindTateChuYokoRun(int32_t index, int32_t end, int32_t maxLength, SRange& out) {
    const ZTString& text = Text();
    // The forward search stops at `end`, so a row cut off there would look short enough. The
    // callers here that test for a single run pass the whole text length for this reason.
    end = std::min(end, text.GetLength());
    if (maxLength <= 0 || index < 0 || index >= end) return false;
    const char16_t* u = text.GetBuffer();
    if (!IsTateChuYokoCharacter(u[index])) return false;
    int32_t s = index, e = index + 1;
    while (s > 0 && IsTateChuYokoCharacter(u[s - 1])) {
        --s;
        // Leaving as soon as the limit is passed keeps the search short in a long row of digits or
        // letters.
        if (e - s > maxLength) return false;
    }
    while (e < end && IsTateChuYokoCharacter(u[e])) {
        ++e;
        if (e - s > maxLength) return false;
    }
    if (e - s > maxLength) return false;
    const SRange run{s, e - s};
    // Text that is still being composed is laid out as ordinary units, so a run touching the
    // composition is not accepted.
    if (IsComposing() && RangesOverlap(run, m_composition)) return false;
    out = run;
    return true;
}

// Splits the text into upright runs and the stretches between them. True means `out` is a run;
// false means it is the ordinary stretch from start to the next run, or to the end when none
// follows.
bool ZTRichTextInput::NextTextSegment(int32_t start, int32_t end, int32_t maxLength, SRange& out) {
    if (FindTateChuYokoRun(start, end, maxLength, out)) return true;
    if (maxLength > 0) {
        const char16_t* u = Text().GetBuffer();
        for (int32_t p = start + 1; p < end; ++p) {
            SRange run;
            // A run counts only when it begins at p, so the ordinary stretch ends exactly where a
            // run starts.
            if (IsTateChuYokoCharacter(u[p]) && FindTateChuYokoRun(p, end, maxLength, run) && run.start == p) {
                out = SRange{start, p - start};
                return false;
            }
        }
    }
    out = SRange{start, std::max(end - start, 0)};
    return false;
}

void ZTRichTextInput::UpdateLinePitch() {
    if (IsLineHeightFixed()) {
        const int32_t size = PointsToPixels(m_font.GetSize());
        if (size > 0) {
            // A font of 12 points with a spacing of 4 gives a pitch of 16 + 4 = 20.
            m_linePitch = size + m_lineSpacing;
            return;
        }
    }
    ZTTextInput::UpdateLinePitch();
}

// ---- Relayout -------------------------------------------------------------------------------------------------

void ZTRichTextInput::StoreExtent(int32_t line, uint32_t value) {
    const size_t needed = size_t(line);
    if (m_lineExtents.capacity() < needed) m_lineExtents.reserve(needed / 20 * 20 + 20);
    if (m_lineExtents.size() < needed) m_lineExtents.resize(needed, 0);
    // Lines count from 1 and the vector from 0.
    m_lineExtents[needed - 1] = value;
}

// Lays the whole text out in one pass. For each index the records in force are looked up, then an
// object, an upright run or a single character is measured, and the line is wrapped when it would
// get too long. At the end the line count, extents, content size and frames are set. All lengths
// are layout units, so the display scale only enters through the available width.
void ZTRichTextInput::Relayout() {
    const ZTString& text = Text();
    const int32_t n = text.GetLength();
    const char16_t* units = text.GetBuffer();
    const bool vertical = IsVertical();
    const double scale = m_displayScale;
    int32_t W;
    if (m_frameMode) {
        W = vertical ? m_textFrame.height - m_textFrame.topMargin - m_textFrame.bottomMargin
                     : m_textFrame.width - m_textFrame.leftMargin - m_textFrame.rightMargin;
    } else if (IsLayoutOwnerManaged()) {
        // When the owner manages the layout, the limit is so large that in practice only hard
        // breaks end a line.
        W = 1000000000;
    } else {
        // The plain engine's extent in pixels, turned into layout units once.
        SSize area;
        // The base class is named explicitly because this class's own version already divides by
        // the scale.
        ZTTextInput::GetTextAreaSize(area);
        W = vertical ? area.height : area.width;
        if (scale != 1.0) W = int32_t(W / scale);
    }
    const int32_t g0 = GetLineSpacing();
    const int32_t pitch = GetLinePitch();
    // In 64 bits: a paragraph's line spacing comes from the text and may be as large as an int.
    int64_t D = pitch;
    // D is the extent that text at the current index gives its line, spacing included, and g is
    // the spacing contained in D.
    int64_t g = g0;
    const int32_t tcyLimit = vertical ? m_tateChuYoko : 0;

    EnsureMeasuringCache();
    const bool wholeOpen = m_measuringCache->OpenPlatformFont();
    std::vector<PassFont> passFonts;
    // Points to the font work owned by an entry of passFonts. The object itself stays in place
    // when the vector grows, so the pointer remains valid until the vector is cleared.
    ZTFontWork* runWork = nullptr;
    FollowedRun paragraphRun, fontRun, rubyRun, objectRun;
    const ZTRichString& runs = m_rich;  // read only: a list handed out for writing would end its lookup cursor
    RunCursor paragraphs(runs.GetRunList(ZTRichString::kParagraphSettings), true),
        characters(runs.GetRunList(ZTRichString::kCharacterAttributes), false),
        rubies(runs.GetRunList(ZTRichString::kRuby), false), objects(runs.GetRunList(ZTRichString::kInlineObject), false);
    // Set while the index is in a ruby that names no size of its own; its space is then derived
    // from the line's extent.
    bool rubyUnsized = false;
    bool hasObject = false;
    uint8_t object[kObjectRecordSize] = {};

    // The extents are rebuilt from the first line, so code called during the pass finds only the
    // lines finished so far.
    m_lineExtents.clear();
    m_lineStarts[0] = 0;
    int32_t k = 1;            // lines so far; the current line is k
    int32_t lineStart = 0;
    // A is the advance along the current line and L its extent across. R is the largest width of
    // an upright run, and noted the ruby scale to make room for.
    double A = 0.0;
    int64_t L = D;
    int64_t R = 0;
    double noted = 0.0;
    int64_t total = 0;
    int64_t longest = 0;

    auto endLine = [&](int32_t next, bool formFeed, bool wrapped) {
        int64_t extent = L;
        // A wrapped line keeps the plain extent, and R and noted go on to the following line. They
        // take effect at the line that ends with a hard break, an object or the end of the text.
        if (!wrapped) {
            extent = std::max(L, R);
            // The ruby's share is added on top: L = 20 with a scale of 0.5 gives 20 + 10 = 30.
            if (noted > 0) extent += int64_t(noted * double(L));
        }
        const uint32_t stored = ClampExtent(extent) | (formFeed ? kFrameBreakBit : 0);
        StoreExtent(k, stored);
        // The sum stops at the largest int because it becomes a side of m_contentSize.
        total = std::min<int64_t>(total + (stored & kExtentMask), std::numeric_limits<int32_t>::max());
        longest = std::max<int64_t>(longest, int64_t(std::ceil(A - 1e-9)));
        // The capacity must be there before the next line's start is written behind the current
        // one.
        EnsureLineCapacity(k + 1);
        m_lineStarts[k++] = next;
        lineStart = next;
        A = 0.0;
        if (!wrapped) {
            R = 0;
            noted = 0.0;
        }
        L = D;
        // Each cursor notes its place at the line end, since wrapping may continue from a unit
        // before the one just examined.
        paragraphs.Mark();
        characters.Mark();
        rubies.Mark();
        objects.Mark();
    };

    // Ends the line by wrapping before unit i; answers where the next line starts.
    auto wrapAt = [&](int32_t i) {
        // WrapBackoff tells how many units to step back from i to reach an allowed break. The
        // units between the break and i are then measured again as part of the new line.
        int32_t b = i - WrapBackoff(units, n, i, lineStart);
        // A break at the line's start would never advance: the line ends before this unit instead.
        if (b <= lineStart) b = i;
        endLine(b, false, true);
        return b;
    };

    int32_t i = 0;
    while (i < n) {
        // Step 3: records, fetched when the index leaves their runs.
        if (!paragraphRun.Covers(i)) {
            SRichParagraphSettings settings;
            int32_t size = 0;
            const uint8_t* payload = paragraphs.Find(i, paragraphRun.range, size);
            // A payload longer than the getter accepts is cut to that capacity.
            if (payload) settings.Read(payload, std::min(size, ZTRichString::GetterCapacity(ZTRichString::kParagraphSettings)));
            // A line space of 0 means the paragraph sets none, and the spacing of the whole text
            // applies.
            const int32_t next = (payload && settings.lineSpace != 0) ? FloorWithTolerance(settings.lineSpace) : g0;
            // Only the difference is added, so the font's part of D survives a change of
            // paragraph: D = 20 with spacing 4 becomes 26 when the spacing changes to 10.
            D += next - g;
            g = next;
            // If the lookup gave no range covering the index, one unit is assumed, so the next
            // index asks again.
            if (!paragraphRun.Covers(i)) paragraphRun.range = SRange{i, 1};
        }
        // Comes after the paragraph step because D is rebuilt here from the spacing g that was
        // just set.
        if (!fontRun.Covers(i)) {
            runWork = nullptr;
            int32_t size = 0;
            const PassFont* passFont = nullptr;
            if (const uint8_t* payload = characters.Find(i, fontRun.range, size)) {
                size = std::min(size, ZTRichString::GetterCapacity(ZTRichString::kCharacterAttributes));
                // Compares the raw bytes with the fonts made so far in this pass, so text
                // alternating between a few styles opens each font once.
                auto cached = std::find_if(passFonts.begin(), passFonts.end(), [&](const PassFont& f) {
                    return int32_t(f.payload.size()) == size && std::equal(payload, payload + size, f.payload.begin());
                });
                if (cached == passFonts.end()) {
                    SRichCharacterAttributes record;
                    record.Read(payload, size);
                    PassFont made;
                    made.payload.assign(payload, payload + size);
                    if (auto font = GetRunFont(m_font, record, nullptr)) {
                        made.hasFont = true;
                        made.extent = RunLineExtent(*font);
                        made.work = std::make_unique<ZTFontWork>(*font);
                        // When the font does not open, its units are measured with the whole-text
                        // font, while the line still gets the extent of the intended font.
                        if (!made.work->OpenPlatformFont()) made.work.reset();
                    }
                    passFonts.push_back(std::move(made));
                    cached = passFonts.end() - 1;
                }
                passFont = &*cached;
            }
            if (passFont && passFont->hasFont) {
                runWork = passFont->work.get();
                D = int64_t(passFont->extent) + g;
            } else {
                // Replaces the default spacing inside the pitch by the paragraph's: pitch 20 with
                // default 4 and paragraph spacing 10 gives 26.
                D = int64_t(pitch) + g - g0;
            }
            if (!fontRun.Covers(i)) fontRun.range = SRange{i, 1};
        }
        if (!rubyRun.Covers(i)) {
            int32_t size = 0;
            const uint8_t* payload = rubies.Find(i, rubyRun.range, size);
            // A ruby has no size of its own if its payload is too short to hold the field or the
            // field is 0.
            rubyUnsized = payload && (size < 6 || rich::Get16(payload + 4) == 0);
            if (!rubyRun.Covers(i)) rubyRun.range = SRange{i, 1};
        }
        if (!objectRun.Covers(i)) {
            int32_t size = 0;
            const uint8_t* payload = objects.Find(i, objectRun.range, size);
            hasObject = payload != nullptr;
            // The buffer is cleared first so that a short payload reads as zeros and not as
            // remains of the previous object.
            std::fill(object, object + kObjectRecordSize, uint8_t(0));
            if (payload) std::copy(payload, payload + std::min(size, kObjectRecordSize), object);
            if (!objectRun.Covers(i)) objectRun.range = SRange{i, 1};
        }
        // The run's font comes first, then the whole-text font; null means that each extent is
        // taken from m_font directly.
        ZTFontWork* work = runWork ? runWork : (wholeOpen ? m_measuringCache : nullptr);

        // Step 5: objects.
        if (hasObject && objectRun.range.start == i) {
            // A run without length still takes one unit, so the pass moves on, and a run reaching
            // past the text is cut at its end.
            const int32_t objectEnd = std::min(objectRun.range.start + std::max(objectRun.range.length, 1), n);
            const bool wholeFrame = rich::Get32(object + SRichInlineObjectHead::kFrameSwitchOffset) != 0;
            if (wholeFrame && m_frameMode) {
                // An object that fills a frame needs a line of its own. The text before it is
                // ended as a line, and the same index is then handled again at the start of the
                // next one.
                if (i > lineStart) {
                    endLine(i, false, false);
                    continue;
                }
                // Only the size of the rectangle is used, and it is the same for all frames.
                const SRect inner = GetFrameRect(0, true);
                const int32_t along = (vertical ? inner.bottom - inner.top : inner.right - inner.left) - 2;
                const int32_t across = vertical ? inner.right - inner.left : inner.bottom - inner.top;
                A += along;
                L = std::max<int64_t>(L, across);
                // The break bit goes on the line before, so the object opens a new frame. k is the
                // current line, hence the previous one is at index k - 2; on the first line there
                // is nothing to mark.
                if (k >= 2) m_lineExtents[size_t(k - 2)] |= kFrameBreakBit;
                i = objectEnd;
                if (objectEnd + 1 < n && !IsHardLineBreak(units[objectEnd + 1])) endLine(i, false, false);
                continue;
            }
            // Negative sizes from the record are taken as 0, so an object cannot shorten the line.
            const int32_t along = std::max(rich::Get32(object + (vertical ? 4 : 0)), 0);
            const int32_t across = std::max(rich::Get32(object + (vertical ? 0 : 4)), 0);
            // An object wider than the line is still placed when it stands first, since wrapping
            // before it would not move the pass forward.
            if (A + along - 1e-9 > W && i > lineStart) {
                i = wrapAt(i);
                continue;
            }
            A += along;
            L = std::max<int64_t>(L, across);
            i = objectEnd;
            continue;
        }

        // Step 6: units.
        char16_t c = units[i];
        // The tab is replaced before the tests below, because it is laid out as a space and not
        // skipped as a control unit.
        if (c == 0x09) c = 0x20;
        if (IsHardLineBreak(c)) {
            // Gives an empty line the extent of the font and spacing in force at its break.
            L = std::max<int64_t>(L, D);
            // A carriage return followed by a line feed is one break, so the pair does not produce
            // an empty line.
            const int32_t length = (c == 0x0D && i + 1 < n && units[i + 1] == 0x0A) ? 2 : 1;
            // A form feed ends the frame as well as the line, which PaginateFrames reads from the
            // stored bit.
            endLine(i + length, c == 0x0C, false);
            i += length;
            continue;
        }
        if (IsControlUnit(c)) {
            // A control unit adds nothing along the line but still gives the line its extent.
            L = std::max<int64_t>(L, D);
            ++i;
            continue;
        }
        double advance = 0.0;
        int32_t count = 1;
        int64_t upright = 0;
        SRange run;
        if (tcyLimit > 0 && FindTateChuYokoRun(i, n, tcyLimit, run) && run.start == i) {
            // The whole run is handled as one item, so a line does not wrap inside it.
            count = run.length;
            if (work) {
                advance = work->MeasureUnits(kLayoutIdeograph, 1);
                // Along the line the run takes one cell; its real width lies across the line and
                // can make the line wider through R.
                upright = int64_t(std::ceil(work->MeasureUnits(units + i, count) - 1e-9));
            } else {
                int32_t w = 0, h = 0;
                m_font.GetTextExtent(ZTString(kLayoutIdeograph, 1), 0, w, h);
                advance = vertical ? h : w;
                m_font.GetTextExtent(ZTString(units + i, count), 0, w, h);
                upright = vertical ? h : w;
            }
        } else {
            // A surrogate pair is measured and placed as one character; a half at the very end of
            // the text stands alone.
            count = (IsSurrogateUnit(c) && i + 1 < n) ? 2 : 1;
            if (work) {
                const char16_t one[1] = {c};
                advance = count == 1 ? work->MeasureUnits(one, 1) : work->MeasureUnits(units + i, 2);
            } else {
                int32_t w = 0, h = 0;
                // Without a font work the line is measured from its start, and the advance is what
                // this unit adds: a prefix of 42 with A at 30 gives 12.
                m_font.GetTextExtent(ZTString(units + lineStart, i + count - lineStart), 0, w, h);
                advance = (vertical ? h : w) - A;
            }
        }
        // Step 7: wrapping.
        if (A + advance - 1e-9 > W && i > lineStart) {
            // Nothing of this unit has been added yet, so it can be measured afresh on the new
            // line.
            i = wrapAt(i);
            continue;
        }
        // The line's values are updated only after the wrap test, so a unit that moves to the next
        // line leaves no trace here.
        A += advance;
        L = std::max<int64_t>(L, D);
        R = std::max(R, upright);
        if (rubyUnsized) noted = std::max(noted, GetRubyScale());
        i += count;
    }
    // Step 9: the last line.
    {
        // The last line is closed like one with a hard break. It exists even for an empty text,
        // which thus has one line with the extent of the pitch, and after a final break it is the
        // empty line where the caret can stand.
        int64_t extent = std::max(L, R);
        if (noted > 0) extent += int64_t(noted * double(L));
        const uint32_t stored = ClampExtent(extent);
        StoreExtent(k, stored);
        total = std::min<int64_t>(total + stored, std::numeric_limits<int32_t>::max());
        longest = std::max<int64_t>(longest, int64_t(std::ceil(A - 1e-9)));
    }
    // Set only when all lines are stored; pagination and the line queries rely on it.
    m_lineCount = k;
    passFonts.clear();
    if (wholeOpen) m_measuringCache->ClosePlatformFont();
    if (m_frameMode) {
        // The order matters: the frame extent is computed from the frame count that the pagination
        // finds.
        PaginateFrames();
        UpdateFrameExtent();
    } else {
        const int32_t t = int32_t(total);
        const int32_t a = int32_t(std::min<int64_t>(longest, std::numeric_limits<int32_t>::max()));
        // Lines are stacked along x in vertical text and along y in horizontal text, so the total
        // and the longest line change places.
        m_contentSize = vertical ? SSize{t, a} : SSize{a, t};
        m_frameStarts.clear();
        m_frameCount = 1;
    }
}

// Distributes the lines over frames by adding up their extents, and tells the owner when the
// number of frames has changed.
void ZTRichTextInput::PaginateFrames() {
    const bool vertical = IsVertical();
    int64_t capacity = vertical ? int64_t(m_textFrame.width) - m_textFrame.leftMargin - m_textFrame.rightMargin
                                : int64_t(m_textFrame.height) - m_textFrame.topMargin - m_textFrame.bottomMargin;
    const int32_t g = GetLineSpacing();
    // The spacing behind the last line of a frame may reach into the margin, by at most half of it
    // rounded up: 5 units of spacing allow 3 more, or less if the margin is narrower. Vertical
    // lines advance to the left, so there it is the left margin.
    if (g > 0) capacity += std::min((g + 1) / 2, vertical ? m_textFrame.leftMargin : m_textFrame.bottomMargin);
    const int32_t before = m_frameCount;
    m_frameStarts.clear();
    m_frameStarts.push_back(0);
    int64_t sum = 0;
    for (int32_t line = 1; line <= m_lineCount; ++line) {
        const uint32_t entry = line <= int32_t(m_lineExtents.size()) ? m_lineExtents[size_t(line - 1)] : 0;
        const int64_t e = entry & kExtentMask;
        // A line goes to a new frame when it does not fit, unless the frame is still empty; a line
        // larger than a frame thus gets one for itself. With room for 100 and three lines of 40,
        // the starts are 0 and 2.
        if (sum + e > capacity && sum > 0) {
            m_frameStarts.push_back(line - 1);
            sum = 0;
        }
        sum += e;
        // A break on the very last line is ignored, as it would open a frame without lines.
        if ((entry & kFrameBreakBit) && line < m_lineCount) {
            m_frameStarts.push_back(line);
            sum = 0;
        }
    }
    m_frameCount = int32_t(m_frameStarts.size());
    // Reports the frames added or removed at the end: going from 5 frames to 3 gives start 3 and
    // length 2, sent as first frame 4 because the event counts from 1.
    if (m_frameCount != before)
        NotifyFramesChanged(SRange{std::min(before, m_frameCount), std::abs(m_frameCount - before)}, 0);
}

void ZTRichTextInput::NotifyFramesChanged(SRange frames, int32_t flag) {
    // The owner is held weakly and may be gone already, in which case nobody is told.
    auto owner = m_owner.lock();
    if (!owner) return;
    ZTEvent event;
    event.GetParameters().SetIntValue(RichTextParamFirstFrame, frames.start + 1);
    event.GetParameters().SetValue(RichTextParamFrames, frames);
    event.GetParameters().SetIntValue(RichTextParamFrameFlag, flag);
    owner->NotifyWith(RichTextFramesChanged, event);
}

// ---- Ruby ------------------------------------------------------------------------------------------------------

bool ZTRichTextInput::CollectRubyRuns(int32_t line, std::vector<std::pair<SRange, SRichRuby>>& out) {
    out.clear();
    SRange lineRange;
    if (!GetLineRange(std::max(line, 1), &lineRange)) return false;
    // An empty line is searched at its start at least.
    const int32_t end = lineRange.start + std::max(lineRange.length, 1);
    for (int32_t i = lineRange.start; i < end;) {
        SRichRuby ruby;
        SRange run;
        if (m_rich.GetRubyRun(i, ruby, &run) > 0 && run.length > 0) {
            // The run is stored whole, even if it starts before the line or goes on after it;
            // GetRubyExtent works out the part that falls on the line.
            out.emplace_back(run, ruby);
            i = run.start + run.length;
        } else {
            // Without a ruby the range describes the gap to skip. The loop ends when that range
            // does not lead past i, since it would otherwise repeat the same index.
            if (run.start + run.length <= i || run.length <= 0) break;
            i = run.start + run.length;
        }
    }
    return !out.empty();
}

namespace {

char16_t MarkUnit(char16_t mark, bool vertical) {
    // One mark has a different form in each writing direction; the others are used as they are.
    if (mark == 0x30FD) return vertical ? 0x3001 : 0x30FB;
    return mark;
}

} // namespace

// Answers the space the line's rubies need across it: the largest extent among those with
// something to show on this line, or 0 without any.
int32_t ZTRichTextInput::GetRubyExtent(int32_t line, const ZTFont& font, const ZTFont&, double scale) {
    std::vector<std::pair<SRange, SRichRuby>> runs;
    if (!CollectRubyRuns(line, runs)) return 0;
    const bool vertical = IsVertical();
    const int32_t lineStart = GetLineStart(line);
    const int32_t lineEnd = LineUnitsEnd(line);
    int32_t widest = 0;
    for (const auto& [run, ruby] : runs) {
        const int32_t type = rich::Get16(ruby.head);
        const int32_t n = ruby.Count();
        const int32_t b = std::max(run.length, 1);
        // p and q bound the part of the ruby's base text that stands on this line, counted from
        // the start of the base.
        const int32_t p = std::clamp(lineStart - run.start, 0, b);
        const int32_t q = std::clamp(lineEnd - run.start, 0, b);
        SRange tcy;
        const bool uprightBase = FindTateChuYokoRun(run.start, Text().GetLength(), vertical ? m_tateChuYoko : 0, tcy) &&
                                 tcy.start == run.start && tcy.length == run.length;
        if (type != 1) {
            // The ruby units are shared out in proportion to the base. With 6 ruby units over 4
            // base units, a line holding the first 2 gets floor(2 * 6 / 4 + 0.6) = 3 of them. If
            // none falls on this line, the ruby takes no space here.
            const int32_t from = std::min(ToInt32(std::floor(double(p) * n / b + 0.6)), n);
            const int32_t to = std::min(ToInt32(std::floor(double(q) * n / b + 0.6)), n);
            if (to - from <= 0) continue;
        } else if (q - p <= 0 || n <= 0) {
            continue;
        }
        const int32_t tenths = rich::Get16(ruby.head + 4);
        std::unique_ptr<ZTFont> rubyFont;
        if (tenths != 0) {
            // The size is stored in tenths, so 60 stands for 6.0.
            ZTFont sized(font.GetFaceName(), tenths / 10.0, font.GetStyle());
            rubyFont = IsScaled(scale) ? ScaleFont(sized, scale) : std::make_unique<ZTFont>(sized);
        } else if (type == 1) {
            const char16_t mark = MarkUnit(ruby.units[0], vertical);
            rubyFont = ScaleFont(font, (mark == 0x30FB || mark == 0x3001) ? 1.0 : 0.5);
        } else {
            rubyFont = ScaleFont(font, GetRubyScale());
        }
        // Applies only if the base text is exactly one upright run, as checked above.
        if (uprightBase) rubyFont->SetStyle(rubyFont->GetStyle() | ZTFont::kStyleVertical);
        int32_t w = 0, h = 0;
        rubyFont->GetTextExtent(ZTString(kLayoutIdeograph, 1), 0, w, h);
        // The sample unit's width counts in vertical text and its height in horizontal text, as
        // for the lines themselves.
        widest = std::max(widest, vertical ? w : h);
    }
    return widest;
}

// ---- Glyph positions -------------------------------------------------------------------------------------------

void ZTRichTextInput::GetGlyphPositions(std::vector<double>& out, const ZTString& text, const ZTFont& font,
                                        const ZTFont&, double scale) {
    const int32_t count = text.GetLength();
    // One entry more than there are units: out[i] is the end of the first i units. An entry stays
    // 0 inside a surrogate pair, directly after a control unit and from a hard break on, and
    // GetCharacterCentres reads such zeros as "no position here".
    out.assign(size_t(count + 1), 0.0);
    std::unique_ptr<ZTFontWork> own;
    ZTFontWork* work = nullptr;
    bool closeWhole = false;
    // Text in the engine's own font uses the shared measuring cache; another font gets its own
    // work for this call only.
    if (ZTString::IsEqual(font.GetFaceName(), m_font.GetFaceName()) && font.GetSize() == m_font.GetSize() &&
        font.GetStyle() == m_font.GetStyle()) {
        EnsureMeasuringCache();
        closeWhole = m_measuringCache->OpenPlatformFont();
        if (closeWhole) work = m_measuringCache;
    } else {
        own = std::make_unique<ZTFontWork>(font);
        if (own->OpenPlatformFont()) work = own.get();
    }
    const char16_t* u = text.GetBuffer();
    double sum = 0;
    // If no font opens, the loop does not run and all positions stay 0.
    for (int32_t i = 0; i < count && work;) {
        char16_t c = u[i];
        if (c == 0x09) c = 0x20;
        if (IsHardLineBreak(c)) break;
        if (IsControlUnit(c)) {
            ++i;
            continue;
        }
        const int32_t units = (IsSurrogateUnit(c) && i + 1 < count) ? 2 : 1;
        const char16_t one[1] = {c};
        sum += units == 1 ? work->MeasureUnits(one, 1) : work->MeasureUnits(u + i, 2);
        i += units;
        // The scale is applied to each entry and not to the running sum, so the sum stays in the
        // units that are measured.
        out[size_t(i)] = IsScaled(scale) ? sum * scale : sum;
    }
    if (closeWhole) m_measuringCache->ClosePlatformFont();
}

void ZTRichTextInput::GetCharacterCentres(std::vector<int32_t>& out, int32_t offset, SRange range, const ZTFont& font,
                                          const ZTFont& unscaled, double scale) {
    const int32_t n = Text().GetLength();
    const int32_t start = std::clamp(range.start, 0, n);
    const int32_t count = std::clamp(range.length, 0, n - start);
    std::vector<double> p;
    // The range was clamped above, so the text copied here lies within the buffer.
    GetGlyphPositions(p, ZTString(Text().GetBuffer() + start, count), font, unscaled, scale);
    out.assign(size_t(count), 0);
    int32_t previous = 0;
    for (int32_t i = 0; i < count; ++i) {
        double next = p[size_t(i + 1)];
        if (next == 0) {
            next = -1;
            // A zero behind unit i means it is the first half of a pair or a control unit; the
            // next known position is taken as its end, which puts the centre of a pair in the
            // middle of the whole character.
            for (int32_t j = i + 2; j <= count; ++j)
                if (p[size_t(j)] > 0) {
                    next = p[size_t(j)];
                    break;
                }
        }
        if (next < 0 || (i > 0 && p[size_t(i)] == 0)) {
            // Units without a position of their own, such as the second half of a pair, repeat the
            // centre of the unit before.
            out[size_t(i)] = previous;
            continue;
        }
        // The middle of the two edges less half the offset, rounded to nearest: edges 10 and 30
        // with offset 4 give 18.
        previous = int32_t(std::floor(0.5 + (p[size_t(i)] + next - offset) / 2));
        out[size_t(i)] = previous;
    }
}

// ---- Caret and selection rectangles ----------------------------------------------------------------------------

SRect ZTRichTextInput::UprightUnitsRect(SRange run, int32_t from, int32_t to) {
    const int32_t line = GetLineOfPosition(run.start);
    SPoint top;
    GetPositionPoint(top, run.start);
    EnsureMeasuringCache();
    // If the font does not open, these stay 0 and the rectangle comes out empty.
    int32_t a = 0, b = 0, width = 0, along = 0;
    if (m_measuringCache->OpenPlatformFont()) {
        const char16_t* units = Text().GetBuffer();
        // Both ends are measured as prefixes of the run, so neighbouring parts meet at the same
        // edge.
        a = int32_t(std::ceil(m_measuringCache->MeasureUnits(units + run.start, from - run.start)));
        b = int32_t(std::ceil(m_measuringCache->MeasureUnits(units + run.start, to - run.start)));
        width = int32_t(std::ceil(m_measuringCache->MeasureUnits(units + run.start, run.length)));
        along = int32_t(std::ceil(m_measuringCache->MeasureUnits(kLayoutIdeograph, 1)));
        m_measuringCache->ClosePlatformFont();
    }
    // The run's units stand across the line, centred on what its ruby leaves of the line.
    const int32_t centre = top.x + (ExtentOf(line) - GetRubyExtent(line, m_font, m_font, 1.0)) / 2 - width / 2;
    // The value named centre is the run's left edge. For a line at x -80 with extent 30, no ruby
    // and a run 20 wide, it is -80 + 15 - 10 = -75, and the run ends at -55.
    return SRect{centre + a, top.y, centre + b, top.y + along};
}

void ZTRichTextInput::GetCharacterRect(SRect& out, int32_t position, SPoint offset, const SRect& clip, bool endOfText) {
    const bool vertical = IsVertical();
    const int32_t n = Text().GetLength();
    const int32_t line = GetLineOfPosition(position);
    SPoint p;
    GetPositionPoint(p, position);
    SRect r;
    SRange run;
    // Inside an upright run the characters stand side by side, so the caret is a narrow bar
    // between them. At the run's start it is the usual bar across the line.
    if (vertical && FindTateChuYokoRun(position, n, m_tateChuYoko, run) && run.start < position) {
        r = UprightUnitsRect(run, position, position);
        r.right = r.left + m_caretWidth;
    } else if (vertical) {
        r = SRect{p.x, p.y, p.x + ExtentOf(line), p.y + m_caretWidth};
    } else {
        r = SRect{p.x, p.y, p.x + m_caretWidth, p.y + GetLineHeight(line)};
    }
    // Text aligned to the far end leaves no room behind its last unit, so the caret is moved back
    // by its own width.
    if (m_alignment == 1 && position == n && endOfText) {
        if (vertical) r.Offset(0, -m_caretWidth);
        else r.Offset(-m_caretWidth, 0);
    }
    // Scaling comes before the shift, because the offset is already in pixels.
    ScaleRect(r);
    r.Offset(offset.x, offset.y);
    // The intersection is tried on a copy. A caret that is partly visible is answered in full, and
    // one outside the clip as an empty rectangle.
    SRect test = r;
    out = test.Intersect(clip) ? r : SRect{0, 0, 0, 0};
}

void ZTRichTextInput::ComputeCaretRect(SRect& out, int32_t x, int32_t y, const SRect& clip, bool endAdjustment) {
    out = SRect{0, 0, 0, 0};
    // There is a caret only in an active input without a selection; otherwise the rectangle stays
    // empty.
    if (!m_active || m_selection.length != 0) return;
    GetCharacterRect(out, m_selection.start, SPoint{x, y}, clip, endAdjustment);
}

void ZTRichTextInput::GetSelectionBounds(SRect& out) {
    const int32_t first = GetLineOfPosition(m_selection.start);
    GetLineBounds(out, first);
    if (m_selection.length <= 0) return;
    // The last selected unit is asked for, not the end, so a selection that stops at a line's
    // start does not include that line.
    const int32_t last = GetLineOfPosition(m_selection.start + m_selection.length - 1);
    for (int32_t line = first + 1; line <= last; ++line) {
        SRect r;
        GetLineBounds(r, line);
        out.Union(r);
    }
}

void ZTRichTextInput::GetSelectionRects(std::vector<SRect>& out) {
    out.clear();
    if (m_selection.length <= 0) return;
    const bool vertical = IsVertical();
    const int32_t n = Text().GetLength();
    SSize area;
    // The area is in layout units like the line rectangles it is compared with; `add` converts to
    // pixels as the last step.
    GetTextAreaSize(area);
    SPoint origin;
    GetTextOrigin(origin, GetTextArea());
    auto add = [&](SRect r) {
        ScaleRect(r);
        r.Offset(origin.x, origin.y);
        out.push_back(r);
    };
    int32_t start = m_selection.start;
    int32_t end = m_selection.start + m_selection.length;
    // Ends inside upright runs: the part of the run, and the line walk stops at the run's edge.
    SRange run;
    if (vertical && FindTateChuYokoRun(start, n, m_tateChuYoko, run) && run.start < start) {
        // If the selection ends in the same run, the part stops there. Start then moves past the
        // run and is no longer before end, unless more is selected behind it.
        const int32_t stop = std::min(run.start + run.length, end);
        add(UprightUnitsRect(run, start, stop));
        start = run.start + run.length;
    }
    // The selection's end is treated in the same way: the part of the run before it is added
    // separately, and the line walk ends where the run begins.
    if (vertical && end > start && FindTateChuYokoRun(end, n, m_tateChuYoko, run) && run.start < end &&
        run.start >= start) {
        add(UprightUnitsRect(run, run.start, end));
        end = run.start;
    }
    if (end <= start) return;
    const int32_t first = GetLineOfPosition(start);
    const int32_t last = GetLineOfPosition(end);
    SPoint from, to;
    GetPositionPoint(from, start);
    GetPositionPoint(to, end);
    for (int32_t line = first; line <= last; ++line) {
        SPoint o;
        GetLineOrigin(o, line);
        const int32_t e = ExtentOf(line);
        SRect r;
        if (vertical) {
            const int32_t top = line == first ? from.y : o.y;
            const int32_t bottom = line == last ? to.y : m_scroll.y + area.height;
            r = SRect{o.x, top, o.x + e, bottom};
            // Vertical lines go from right to left, so lines still right of the visible part are
            // skipped, and the first one past its left edge ends the walk.
            if (r.left >= m_scroll.x) continue;
            if (r.right <= m_scroll.x - area.width) break;
        } else {
            const int32_t left = line == first ? from.x : o.x;
            const int32_t right = line == last ? to.x : m_scroll.x + area.width;
            r = SRect{left, o.y, right, o.y + e};
            if (r.bottom <= m_scroll.y) continue;
            if (r.top >= m_scroll.y + area.height) break;
        }
        // When the selection ends exactly at a line's start, that line gives a rectangle without
        // length, which is dropped here.
        if (r.IsEmpty()) continue;
        add(r);
    }
}

// Computes where the input method's window belongs: the text of the range is measured as one
// stretch from its first position, scaled, moved to view coordinates and finally to window
// coordinates.
SRect ZTRichTextInput::GetCompositionWindowRect(const SRange& range) {
    const bool vertical = IsVertical();
    const int32_t line = GetLineOfPosition(range.start);
    int32_t thickness = ExtentOf(line);
    int32_t length = GetRangeAdvance(range);
    SPoint p;
    GetPositionPoint(p, range.start);
    if (IsScaled(m_displayScale)) {
        p = ScalePointBy(p, m_displayScale);
        thickness = ScaleLengthBy(thickness, m_displayScale);
        length = ScaleLengthBy(length, m_displayScale);
    }
    SPoint v;
    TextToView(v, p.x, p.y);
    SRect r = vertical ? SRect{v.x, v.y, v.x + thickness, v.y + length} : SRect{v.x, v.y, v.x + length, v.y + thickness};
    if (vertical && !IsLayoutOwnerManaged() && !m_frameMode) r.Offset(-(2 * m_margins.width + thickness + 1), 0);
    auto owner = m_owner.lock();
    if (IsLayoutOwnerManaged()) {
        if (owner) {
            ZTEvent event;
            event.GetParameters().SetValue(RichTextParamRect, r);
            owner->NotifyWith(RichTextCompositionRect, event);
            // The owner may replace the rectangle in the event, so it is read back after the
            // notification.
            event.GetParameters().GetValue(RichTextParamRect, r);
        }
        ZTFont font;
        if (GetPlatformKind() == 1 && GetInputMethodFont(font)) {
            int32_t w = 0, h = 0;
            font.GetTextExtent(ZTString(u"I"), 0, w, h);
            // The rectangle is cut to the extent of the input method's font: vertical text keeps
            // the left edge and horizontal text the bottom edge.
            if (vertical) r.right = r.left + w;
            else r.top = r.bottom - h;
        }
    }
    if (owner) {
        SPoint corner;
        owner->ConvertPointToWindow(corner, SPoint{r.left, r.top});
        // Only the corner is converted, and the rectangle keeps its size. Without an owner it
        // stays in view coordinates.
        r.Offset(corner.x - r.left, corner.y - r.top);
    }
    return r;
}

} // namespace Zantor
