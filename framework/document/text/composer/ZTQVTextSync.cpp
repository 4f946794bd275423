// Keeping the composer in step with its rich text input: only the characters between the unchanged
// beginning and the unchanged end are replaced, and only what really changed loses its cached state.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/document/text/composer/ZTQVText.h"
#include "framework/document/text/composer/ZTQVTextRubyRecord.h"
#include "framework/graphics/text/ZTBitmap.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/RichRunWalk.h"
#include "framework/ui/text/SRichRecords.h"
#include "framework/ui/text/ZTLineBreakRules.h"
#include "framework/ui/text/ZTRichString.h"
#include "framework/ui/text/ZTRichTextInput.h"

namespace Zantor {

namespace {

// Absolute, not relative: the same limit serves sizes, percentages and spacings.
constexpr double kTolerance = 1e-8;

bool Near(double a, double b) { return std::fabs(a - b) <= kTolerance; }

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool Overlaps(const SRect& a, const SRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The caller must first make sure that units holds at least as many units as the text; an empty
// text matches anywhere.
bool SameUnits(const char16_t* units, const ZTString& text) {
    return std::memcmp(units, text.GetBuffer(), size_t(text.GetLength()) * sizeof(char16_t)) == 0;
}

// Ruby alignment bits of a record's bits 0-1 (3 gives none).
uint32_t AlignmentBits(int value) {
    // The low two bits choose the alignment and the next two the spacing, so flags of 6 give
    // kAlignEnd here (6 & 3 = 2) and kSpacingInner in SpacingBits (6 & 12 = 4).
    switch (value & 3) {
    case 0: return ZTQVTextRubi::kAlignStart;
    case 1: return ZTQVTextRubi::kAlignCenter;
    case 2: return ZTQVTextRubi::kAlignEnd;
    default: return 0;
    }
}

// Spacing bits of a record's bits 2-3.
uint32_t SpacingBits(int value) {
    switch (value & 12) {
    case 4: return ZTQVTextRubi::kSpacingInner;
    case 8: return ZTQVTextRubi::kSpacingOuter;
    case 12: return ZTQVTextRubi::kSpacingPerCharacter;
    default: return ZTQVTextRubi::kSpacingFixed;
    }
}

// Compares the whole value without masking, so anything but 1 or 2 gives 0.
int32_t AlignmentEntry(int value) {
    switch (value) {
    case 2: return 128;
    case 1: return 256;
    default: return 0;
    }
}

// The ruby runs of the rich string that make rubies, in order: unreadable and empty runs are left out, so
// that the structure and attribute passes pair the same runs with the same rubies.
struct SRubyRun {
    // Start and length in UTF-16 units of the rich text, the same measure that SyncWithInput
    // computes for its rubies.
    SRange range{0, 0};
    SQVRubyRecord record;
};

std::vector<SRubyRun> ReadRubyRuns(const ZTRichString& rich) {
    const ZTData& list = rich.GetRunList(ZTRichString::kRichRuby);
    std::vector<SRubyRun> runs;
    std::vector<uint8_t> bytes(size_t(ZTRichString::kRunHeadSize) + 2 * SRichRubyRecord::kBufferUnits + 64);
    // One walk over the list, each run copied as far as the buffer holds.
    for (rich::RunWalk w(list); w.Valid(); w.Advance()) {
        // The buffer serves every run. Without the zeroes, a short run could be read together with
        // the tail of a longer one before it.
        std::fill(bytes.begin(), bytes.end(), 0);
        std::memcpy(bytes.data(), list.GetBytes() + w.Offset(),
                    size_t(std::min<int64_t>(int64_t(rich::kHead) + w.Run().size, int64_t(bytes.size()))));
        int32_t head[4];
        std::memcpy(head, bytes.data(), sizeof head);
        // The stated size may exceed what was copied, so it is cut to the bytes behind the head. A
        // negative size fails the check in ReadRubyRecordPayload.
        const int32_t payload = std::min<int32_t>(head[3], int32_t(bytes.size()) - ZTRichString::kRunHeadSize);
        SRubyRun run;
        if (head[1] <= 0 || !ReadRubyRecordPayload(bytes.data() + ZTRichString::kRunHeadSize, payload, run.record))
            continue;
        run.range = SRange{head[0], head[1]};
        runs.push_back(std::move(run));
    }
    return runs;
}

} // namespace

// ---- Removing and inserting words ----------------------------------------------------------------------

void ZTQVText::RemoveWords(int32_t count, int32_t at) {
    // A negative position means the last count words: with 5 words, a count of 2 and a position of
    // -1, words 3 and 4 go. A count of 9 would give position -4, which is clamped to 0, and the
    // count becomes 5.
    const int32_t size = int32_t(words.size());
    if (count <= 0 || size == 0) return;
    if (at < 0) at = size - count;
    at = std::clamp(at, 0, size);
    count = std::min(count, size - at);
    if (count <= 0) return;
    const int32_t end = at + count;

    // Both line numbers describe the tables as they stand before the removal, so they are taken
    // while the words are still in place.
    const int32_t oldLines = LineOfWord(size) + 1;
    const int32_t lineAt = LineOfWord(at);
    int32_t breaks = 0;
    for (int32_t i = at; i < end; ++i) {
        const ZTQVTextWord& removed = *words[size_t(i)];
        if (removed.IsLineBreak()) {
            ++breaks;
            continue;
        }
        // A remaining word that shares area with a removed one loses its drawn mark, since that
        // area changes. Line breaks take no part in this and are just counted.
        for (int32_t k = 0; k < size; ++k) {
            if (k >= at && k < end) continue;
            ZTQVTextWord& w = *words[size_t(k)];
            if (!w.IsLineBreak() && w.drawn && Overlaps(w.placedRect, removed.placedRect)) w.drawn = 0;
        }
    }
    // Rubies over the removed words go with them.
    for (size_t r = 0; r < rubies.size();) {
        ZTQVTextRubi& ruby = *rubies[r];
        // The first word decides: a ruby that begins before the removed words survives and is
        // shortened below. After an erase r stays put, because the next ruby has moved into its
        // slot.
        if (ruby.firstWord >= at && ruby.firstWord < end) {
            for (int32_t k = 0; k < size; ++k) {
                if (k >= at && k < end) continue;
                ZTQVTextWord& w = *words[size_t(k)];
                if (!w.IsLineBreak() && w.drawn && Overlaps(w.placedRect, ruby.placedRect)) w.drawn = 0;
            }
            rubies.erase(rubies.begin() + ptrdiff_t(r));
            continue;
        }
        ++r;
    }
    // The overlap tests above use the old word indices, so the words go after them. From here
    // until the last loop the rubies still hold old indices.
    words.erase(words.begin() + at, words.begin() + end);

    if (breaks > 0) {
        // This runs after the erase, so the words marked are those of the line that is now first.
        if (at == 0 && (textFlags & kVertical)) {
            for (auto& w : words) {
                if (w->IsLineBreak()) break;
                w->drawn = 0;
            }
        }
        auto close = [&](double* table, double neutral) {
            for (int32_t i = lineAt + breaks; i < oldLines && i < kLineTableSize; ++i) {
                const int32_t target = i - breaks;
                if (table[i] != neutral) table[target] = table[i];
                else if (target == 0) table[target] = table[i];
                else if (target > 1) table[target] = table[target - 1];
            }
        };
        close(lineSpacing, 0.0);
        close(lineSpacingPercentage, 100.0);
    }

    // Rubies that began among the removed words are already gone, so a first word at or after the
    // position lies behind the whole gap and moves by the full count.
    for (auto& r : rubies) {
        bool moved = false;
        if (r->firstWord >= at) {
            r->firstWord -= count;
            moved = true;
        }
        if (r->lastWord >= at) {
            // A last word among the removed ones ends at the word before them.
            r->lastWord = r->lastWord >= end ? r->lastWord - count : std::max(at - 1, r->firstWord);
            moved = true;
        }
        if (moved) {
            r->drawn = 0;
            r->image.reset();
        }
    }
}

// The templates are copied and stay with the caller; no entry may be null. Unlike in RemoveWords,
// a negative position means the end of the list, as does one past it.
void ZTQVText::InsertWords(const ZTQVTextWord* const* templates, int32_t count, int32_t at) {
    if (count <= 0 || !templates) return;
    const int32_t size = int32_t(words.size());
    if (at < 0 || at > size) at = size;
    // The word now at the position will be pushed on, so drawn words that overlap its rectangle,
    // itself included, lose their mark. When appending there is no such word.
    if (at < size && !words[size_t(at)]->IsLineBreak()) {
        const SRect before = words[size_t(at)]->placedRect;
        for (auto& w : words)
            if (!w->IsLineBreak() && w->drawn && Overlaps(w->placedRect, before)) w->drawn = 0;
    }
    // Read before the insertion, for the old layout. The line that receives the words keeps its
    // own entries, so the new lines begin one after it.
    const int32_t oldLines = LineOfWord(size) + 1;
    const int32_t firstNewLine = LineOfWord(at) + 1;
    std::vector<std::unique_ptr<ZTQVTextWord>> copies;
    copies.reserve(size_t(count));
    int32_t breaks = 0;
    for (int32_t i = 0; i < count; ++i) {
        copies.push_back(std::make_unique<ZTQVTextWord>(*templates[i], true));
        if (templates[i]->IsLineBreak()) ++breaks;
    }
    words.insert(words.begin() + at, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));

    if (breaks > 0) {
        const int32_t newLines = std::min(oldLines + breaks, kLineTableSize);
        for (int32_t i = newLines - 1; i >= firstNewLine + breaks; --i) {
            lineSpacing[i] = lineSpacing[i - breaks];
            lineSpacingPercentage[i] = lineSpacingPercentage[i - breaks];
        }
        for (int32_t i = firstNewLine; i < firstNewLine + breaks && i < kLineTableSize; ++i) {
            lineSpacing[i] = 0;
            lineSpacingPercentage[i] = 100;
        }
    }

    // The two ends are tested separately, so a ruby grows when words land inside it. Two words
    // inserted at 3 turn a ruby over 2 to 4 into 2 to 6; inserted at 2 they shift it to 4 to 6,
    // and at 5 they leave it alone.
    for (auto& r : rubies) {
        bool moved = false;
        if (r->firstWord >= at) {
            r->firstWord += count;
            moved = true;
        }
        if (r->lastWord >= at) {
            r->lastWord += count;
            moved = true;
        }
        if (moved) {
            r->drawn = 0;
            r->image.reset();
        }
    }
}

bool ZTQVText::IsAutoTateChuYoko(int32_t index, int32_t maxRun) const {
    const int32_t size = int32_t(words.size());
    if (maxRun <= 0 || index < 0 || index >= size) return false;
    auto half = [&](int32_t i) {
        // The first unit of a word decides, and a word with empty text ends a run.
        const ZTString& t = words[size_t(i)]->text;
        return t.GetLength() > 0 && IsTateChuYokoCharacter(t.GetBuffer()[0]);
    };
    if (!half(index)) return false;
    // Looking maxRun words to each side is enough: a run that reaches either limit already has
    // maxRun + 1 words and is refused. With a limit of 2, a run over words 4 to 6 seen from word 5
    // counts 3 and fails, while a run of 2 passes.
    const int32_t low = std::max(0, index - maxRun), high = std::min(size - 1, index + maxRun);
    int32_t first = index, last = index;
    while (first > low && half(first - 1)) --first;
    while (last < high && half(last + 1)) ++last;
    return last - first + 1 <= maxRun;
}

// ---- Synchronisation -----------------------------------------------------------------------------------

int32_t ZTQVText::SyncWithInput(ZTRichTextInput& input, int32_t& fullRedraw) {
    // The result is 1 when anything changed, and fullRedraw is 1 when the change calls for drawing
    // everything again. The steps depend on their order: words must match the text before
    // attributes are read by position, and ruby sizes need the final word sizes.
    int32_t changed = 0;
    fullRedraw = 0;
    // Sets both flags together, so a full redraw is never reported without a change.
    auto full = [&] {
        changed = 1;
        fullRedraw = 1;
    };

    ZTFont font;
    input.GetFont(font);
    ZTRGBColor inputColor;
    input.GetTextColor(inputColor);
    const double scale = input.GetDisplayScale();
    const ZTRichString& rich = *input.GetRichString();
    const ZTString& text = rich.GetText();
    const char16_t* units = text.GetBuffer();
    const int32_t n = text.GetLength();

    // 1-2. The unchanged beginning and end; the first changed word is never kept. Neither stops inside a
    // surrogate pair or a CR LF, which the words made between would split.
    auto splitsPair = [&](int32_t at) {
        // The ends of the text split nothing, and leaving here also keeps both unit reads below
        // within the text.
        if (at <= 0 || at >= n) return false;
        return (IsHighSurrogate(units[at - 1]) && IsLowSurrogate(units[at])) || (units[at - 1] == u'\r' && units[at] == u'\n');
    };
    int32_t first = 0, position = 0;
    const int32_t count = int32_t(words.size());
    // Example for the pair test: when "\r" becomes "\r\n", the old word still matches, but keeping
    // it would leave the "\n" to become a second line break. The walk stops before it, and the
    // pair is made as one word.
    while (first < count) {
        const ZTString& t = words[size_t(first)]->text;
        if (n - position < t.GetLength() || !SameUnits(units + position, t)) break;
        if (splitsPair(position + t.GetLength())) break;
        position += t.GetLength();
        ++first;
    }
    int32_t last = count, end = n;
    // When "ab" becomes "aXb", the walk from the front stops at "b", and as the first changed word
    // it is replaced along with the insertion. Plain appending leaves first equal to count, so
    // nothing is removed.
    while (last > first + 1) {
        const ZTString& t = words[size_t(last - 1)]->text;
        // The end may not reach back into the kept beginning. When "axa" becomes "a", the single
        // "a" is already matched from the front, so the last word is not kept a second time.
        if (end - t.GetLength() < position || !SameUnits(units + end - t.GetLength(), t)) break;
        if (splitsPair(end - t.GetLength())) break;
        end -= t.GetLength();
        --last;
    }
    // 3.
    if (last > first) {
        // Removal and insertion use the same index. Afterwards the words' texts joined together
        // equal the rich text, which the later walks by position rely on.
        RemoveWords(last - first, first);
        changed = 1;
    }
    // 4. One word per character between.
    if (end > position) {
        std::vector<std::unique_ptr<ZTQVTextWord>> made;
        // A CR LF or a surrogate pair gives one word of two units; a lone surrogate becomes a word
        // of its own.
        for (int32_t i = position; i < end;) {
            auto w = std::make_unique<ZTQVTextWord>();
            int32_t take = 1;
            const char16_t u = units[i];
            if (u == u'\r' && i + 1 < end && units[i + 1] == u'\n') {
                take = 2;
                w->flags = ZTQVTextWord::kLineBreak;
            } else if (u == u'\r' || u == u'\n') {
                w->flags = ZTQVTextWord::kLineBreak;
            } else if (IsHighSurrogate(u) && i + 1 < end && IsLowSurrogate(units[i + 1])) {
                take = 2;
            }
            w->text.Assign(units + i, take);
            // Starting values from the input's font; step 8 replaces them where a run says
            // otherwise.
            w->faceName = font.GetFaceName();
            w->size = scale * font.GetSize();
            w->color = inputColor;
            made.push_back(std::move(w));
            i += take;
        }
        std::vector<const ZTQVTextWord*> templates;
        templates.reserve(made.size());
        for (const auto& w : made) templates.push_back(w.get());
        // InsertWords makes its own copies, so the words in made may end with this block.
        InsertWords(templates.data(), int32_t(templates.size()), first);
        changed = 1;
    }

    // 5. Smoothing.
    const uint32_t oversampled = input.GetAntiAlias() == 2 ? 0 : kOversampled;
    // Word and ruby images were made for the other mode, so they are all dropped when it changes.
    if ((textFlags & kOversampled) != oversampled) {
        textFlags = (textFlags & ~kOversampled) | oversampled;
        DropWordImages();
        DropRubyImages();
        full();
    }
    // 6. Writing direction.
    const uint32_t vertical = (uint32_t(font.GetStyle()) & ZTFont::kStyleVertical) ? kVertical : 0;
    // RemoveWords in step 3 still worked with the previous direction, the one the old words were
    // placed in.
    if ((textFlags & kVertical) != vertical) {
        textFlags = (textFlags & ~kVertical) | vertical;
        DropWordImages();
        DropRubyImages();
        full();
    }
    // 7. Line spacing mode, from the run at the start.
    {
        SRichParagraphLineSpacing spacing;
        const bool found = rich.GetParagraphLineSpacingRun(0, spacing) > 0;
        uint32_t flags = textFlags;
        // A mode other than 0 or 1 leaves the flag as it was.
        if (!found || spacing.mode == 0) flags &= ~kPercentLineSpacing;
        else if (spacing.mode == 1) flags |= kPercentLineSpacing;
        if (flags != textFlags) {
            textFlags = flags;
            changed = 1;
        }
    }

    // 8. Character attributes, line by line up to the tables' end.
    SRange composition{0, 0};
    input.GetCompositionRange(composition);
    const int32_t tcyLimit = input.GetTateChuYoko();
    const int32_t defaultAlignment = input.GetTextAlignment();
    const int fontStyle = font.GetStyle();
    // A paragraph run wins over the input's own alignment, even when its value is 0.
    auto alignmentAt = [&](int32_t at) {
        int value = 0;
        return rich.GetParagraphAlignmentRun(at, value) > 0 ? value : defaultAlignment;
    };
    // Drawn marks and ruby images are dropped once after the walk: nothing in it reads them.
    bool invalidate = false, dropRubyImages = false;
    position = 0;
    int32_t line = 0;
    const int32_t wordCount = int32_t(words.size());
    // The line number indexes the fixed tables, so the walk ends with them; words on later lines
    // keep the attributes they have.
    for (int32_t i = 0; i < wordCount && position < n && line < kLineTableSize; ++i) {
        ZTQVTextWord& w = *words[size_t(i)];
        SRichCharacterAttributes record;
        const bool hasRun = rich.GetCharacterAttributes(position, record) > 0;
        const uint16_t runFlags = hasRun ? record.flags : 0;
        ZTString face = hasRun && record.faceNameLength > 0 ? record.GetFaceName() : font.GetFaceName();
        double size = hasRun ? record.size : 0.0;
        // A size of zero means that the run sets none. The run's own scale comes on top: size 20
        // with scale 50 gives 10, while a scale of 0 is ignored.
        if (Near(size, 0)) size = font.GetSize();
        if ((runFlags & SRichCharacterAttributes::kScaleApplied) && !Near(record.scale, 0) && !Near(record.scale, 100))
            size *= record.scale / 100.0;
        const ZTRGBColor color = (runFlags & SRichCharacterAttributes::kColorSet)
                                     ? ZTRGBColor(record.red, record.green, record.blue)
                                     : inputColor;
        // 8.2 Face.
        if (face.GetLength() > 0 && !ZTString::IsEqual(face, w.faceName)) {
            // The face used was found for the old name and the measurements belong to it, so both
            // are reset with the name.
            w.faceName = face;
            w.faceNameUsed.Clear();
            w.ResetMeasure();
            invalidate = true;
            full();
        }
        // 8.3 Size.
        if (!Near(size, 0)) {
            // A percentage refers to the input font: with display scale 2, a font size of 24 and
            // 50 percent, the word gets 2 * 24 * 50 / 100 = 24.
            const double wordSize = (runFlags & SRichCharacterAttributes::kSizeIsPercent)
                                        ? scale * font.GetSize() * size / 100.0
                                        : scale * size;
            if (!Near(wordSize, w.size)) {
                w.size = wordSize;
                w.ResetMeasure();
                invalidate = true;
                full();
            }
        }
        // 8.4 Bold and italic.
        const uint32_t style = runFlags & (ZTQVTextWord::kBold | ZTQVTextWord::kItalic);
        if ((w.flags & (ZTQVTextWord::kBold | ZTQVTextWord::kItalic)) != style) {
            w.flags = (w.flags & ~(ZTQVTextWord::kBold | ZTQVTextWord::kItalic)) | style;
            w.ResetMeasure();
            invalidate = true;
            full();
        }
        // 8.5 Colour.
        if (!(w.color == color)) {
            // Colour does not affect the measurements, so they are kept.
            w.color = color;
            invalidate = true;
            full();
        }
        // 8.6 Underline and strikeout.
        uint32_t lines = 0;
        int value = 0;
        // A run overrides the font's style in both directions: a run with value 0 removes the
        // underline that the font would give. The strikeout works the same way.
        if (rich.GetUnderlineRun(position, value) > 0 ? value != 0 : (fontStyle & ZTFont::kStyleUnderline) != 0)
            lines |= ZTQVTextWord::kUnderline;
        value = 0;
        if (rich.GetStrikeoutRun(position, value) > 0 ? value != 0 : (fontStyle & ZTFont::kStyleStrikeout) != 0)
            lines |= ZTQVTextWord::kStrikeout;
        if ((w.flags & (ZTQVTextWord::kUnderline | ZTQVTextWord::kStrikeout)) != lines) {
            w.flags = (w.flags & ~(ZTQVTextWord::kUnderline | ZTQVTextWord::kStrikeout)) | lines;
            invalidate = true;
            full();
        }
        // 8.7 Outline: only this word is measured again.
        value = 0;
        const uint32_t outline = rich.GetShortValue14Run(position, value) > 0
                                     ? (value == 1 ? ZTQVTextWord::kThinOutline
                                                   : value == 2 ? ZTQVTextWord::kThickOutline : 0u)
                                     : 0u;
        if ((w.flags & (ZTQVTextWord::kThinOutline | ZTQVTextWord::kThickOutline)) != outline) {
            w.flags = (w.flags & ~(ZTQVTextWord::kThinOutline | ZTQVTextWord::kThickOutline)) | outline;
            w.ResetMeasure();
            changed = 1;
        }
        // 8.8 Line spacing of the word's line; line 0 has none.
        {
            double spacing = 0, percentage = 100;
            if (line > 0) {
                SRichParagraphLineSpacing run;
                if (rich.GetParagraphLineSpacingRun(position, run) > 0) {
                    spacing = scale * run.length;
                    percentage = run.percent;
                }
            }
            if (!Near(lineSpacing[line], spacing)) {
                lineSpacing[line] = spacing;
                invalidate = true;
                full();
            }
            if (!Near(lineSpacingPercentage[line], percentage)) {
                lineSpacingPercentage[line] = percentage;
                invalidate = true;
                full();
            }
        }
        // 8.9 Tracking.
        {
            double tracking = 0;
            if (rich.GetCharacterSpacingRun(position, tracking) <= 0) tracking = 0;
            tracking *= scale;
            if (!Near(tracking, w.tracking)) {
                w.tracking = tracking;
                // Tracking is the one attribute in this walk that also drops the ruby images.
                dropRubyImages = true;
                invalidate = true;
                full();
            }
        }
        // 8.10 Horizontal-in-vertical runs, never inside the composition.
        {
            // The range is half open: start 3 and length 2 cover positions 3 and 4.
            // IsAutoTateChuYoko knows nothing of the composition, so a word beside it still counts
            // the composed characters in its run.
            const bool composing =
                composition.length > 0 && position >= composition.start && position < composition.start + composition.length;
            const uint32_t tcy = !composing && IsAutoTateChuYoko(i, tcyLimit) ? ZTQVTextWord::kTateChuYoko : 0u;
            if ((w.flags & ZTQVTextWord::kTateChuYoko) != tcy) {
                w.flags = (w.flags & ~ZTQVTextWord::kTateChuYoko) | tcy;
                invalidate = true;
                full();
            }
        }
        // 8.11 Alignment, set by the word that ends a line.
        const bool isLast = i == wordCount - 1;
        // The position is still the start of this word, so the alignment is read at the line's
        // last word.
        if (w.IsLineBreak() || isLast) {
            const int32_t entry = AlignmentEntry(alignmentAt(position));
            if (lineAlignment[line] != entry) {
                lineAlignment[line] = entry;
                invalidate = true;
                full();
            }
            // A text that ends in a break has one more line without any word. For "ab\r\n" the
            // break starts at 2, and the empty line's alignment is read at 4. The table must have
            // room for that entry.
            if (isLast && w.IsLineBreak() && line < kLineTableSize - 1) {
                const int32_t next = AlignmentEntry(alignmentAt(position + w.text.GetLength()));
                if (lineAlignment[line + 1] != next) {
                    lineAlignment[line + 1] = next;
                    invalidate = true;
                    full();
                }
            }
        }
        // 8.12
        if (w.IsLineBreak()) ++line;
        position += w.text.GetLength();
    }

    if (dropRubyImages) DropRubyImages();
    if (invalidate) InvalidateAll();

    // 9. Rubies: structure.
    SRichRubyRecord defaults;
    input.GetDefaultRichRuby(defaults);
    const SQVRubyRecord defaultRecord = ReadRubyRecord(defaults);
    // Word i covers starts[i] up to starts[i + 1]; the extra entry is the total length. The words
    // "a", "\r\n", "b" give 0, 1, 3, 4.
    std::vector<int32_t> starts(words.size() + 1, 0);
    for (size_t i = 0; i < words.size(); ++i) starts[i + 1] = starts[i] + words[i]->text.GetLength();
    const int32_t lastIndex = int32_t(words.size()) - 1;
    // Word indices outside the list are clamped, which may leave a length of 0. Such a ruby
    // matches no run, because ReadRubyRuns leaves out empty ones.
    auto rangeOf = [&](const ZTQVTextRubi& r) {
        const int32_t a = std::clamp(r.firstWord, 0, lastIndex + 1);
        const int32_t b = std::clamp(r.lastWord, a - 1, lastIndex);
        return SRange{starts[size_t(a)], starts[size_t(b + 1)] - starts[size_t(a)]};
    };
    const std::vector<SRubyRun> runs = ReadRubyRuns(rich);
    // The record's face comes first, then the default record's, then that of the base word.
    auto rubyFace = [&](const SQVRubyRecord& record, const ZTQVTextWord& base) {
        if (record.faceName.GetLength() > 0) return record.faceName;
        if (defaultRecord.faceName.GetLength() == 0) return base.faceName;
        return defaultRecord.faceName;
    };
    auto rubySize = [&](const SQVRubyRecord& record, const ZTQVTextWord& base) {
        // The base word's size already contains the display scale, so it is not applied again: 50
        // percent of 40 gives 20. A percentage of 0 or less falls back to the default record's.
        const int32_t percent = record.sizePercentage > 0 ? record.sizePercentage : defaultRecord.sizePercentage;
        return percent * base.size / 100.0;
    };
    {
        const size_t runCount = runs.size(), rubyCount = rubies.size();
        // Compares ranges alone. A ruby whose text or look changed over the same characters is
        // kept here and updated in step 10.
        auto matches = [&](size_t run, size_t ruby) {
            const SRange r = rangeOf(*rubies[ruby]);
            return r.start == runs[run].range.start && r.length == runs[run].range.length;
        };
        size_t front = 0;
        while (front < runCount && front < rubyCount && matches(front, front)) ++front;
        // As with the words, the pairs that agree at the front and the back stay, and only the
        // rubies between are replaced.
        size_t backRuns = runCount, backRubies = rubyCount;
        while (backRuns > front && backRubies > front && matches(backRuns - 1, backRubies - 1)) {
            --backRuns;
            --backRubies;
        }
        bool structural = false;
        if (backRubies > front) {
            rubies.erase(rubies.begin() + ptrdiff_t(front), rubies.begin() + ptrdiff_t(backRubies));
            structural = true;
        }
        for (size_t k = front; k < backRuns && !words.empty(); ++k) {
            const SRubyRun& run = runs[k];
            const int32_t runEnd = run.range.start + run.range.length;
            // The first word is the first to start at or after the run's start, the last is the
            // first to end at or after its end. With starts 0, 1, 3, 4, a run at 1 of length 2
            // ends at 3 and gets word 1 for both. Runs beyond the text are clamped to the last
            // word.
            int32_t firstWord = int32_t(std::lower_bound(starts.begin(), starts.end() - 1, run.range.start) - starts.begin());
            int32_t lastWord = int32_t(std::lower_bound(starts.begin() + 1, starts.end(), runEnd) - starts.begin()) - 1;
            firstWord = std::clamp(firstWord, 0, lastIndex);
            lastWord = std::clamp(lastWord, 0, lastIndex);
            const ZTQVTextWord& base = *words[size_t(firstWord)];
            auto ruby = std::make_unique<ZTQVTextRubi>();
            ruby->firstWord = firstWord;
            ruby->lastWord = lastWord;
            ruby->text = run.record.text;
            ruby->faceName = rubyFace(run.record, base);
            ruby->size = rubySize(run.record, base);
            // Stored in hundredths and then scaled: 150 at display scale 2 gives 3. Step 10 uses
            // the same formulas, and they must agree, or a ruby just made would be taken as
            // changed.
            ruby->shift = scale * run.record.shift / 100.0;
            ruby->gap = scale * run.record.gap / 100.0;
            ruby->fixedSpacing = scale * run.record.characterSpacing / 100.0;
            ruby->flags = AlignmentBits(run.record.flags) | SpacingBits(run.record.flags);
            for (int32_t k2 = firstWord; k2 <= lastWord; ++k2) words[size_t(k2)]->drawn = 0;
            rubies.push_back(std::move(ruby));
            structural = true;
        }
        if (structural) {
            // New rubies were appended behind the kept ones. Step 10 pairs runs and rubies by
            // index, so text order has to be restored first.
            std::stable_sort(rubies.begin(), rubies.end(),
                             [](const auto& a, const auto& b) { return a->firstWord < b->firstWord; });
            InvalidateAll();
            full();
        }
    }

    // 10. Rubies: attributes, runs and rubies side by side.
    {
        size_t r = 0;
        for (const SRubyRun& run : runs) {
            if (r >= rubies.size()) break;
            // The index advances before any skip, so that leaving one ruby out does not shift the
            // pairs after it.
            ZTQVTextRubi& ruby = *rubies[r++];
            if (ruby.firstWord < 0 || ruby.firstWord > lastIndex) continue;
            ZTQVTextWord& base = *words[size_t(ruby.firstWord)];
            // Worked out again for kept rubies too, since the base word's face or size, or the
            // default record, may have changed.
            const ZTString face = rubyFace(run.record, base);
            const double size = rubySize(run.record, base);
            bool look = false;
            if (!ZTString::IsEqual(ruby.text, run.record.text)) {
                ruby.text = run.record.text;
                look = true;
            }
            if (!ZTString::IsEqual(ruby.faceName, face)) {
                ruby.faceName = face;
                look = true;
            }
            if (!Near(ruby.size, size)) {
                ruby.size = size;
                look = true;
            }
            if (look) {
                // The image shows the old text, face or size and must go. This reports a change
                // without asking for a full redraw.
                ruby.image.reset();
                base.drawn = 0;
                changed = 1;
            }
            const uint32_t align = AlignmentBits(run.record.flags);
            if ((ruby.flags & ZTQVTextRubi::kAlignBits) != align) {
                // Alignment does not alter the image, so it is kept and just the drawn mark is
                // cleared.
                ruby.flags = (ruby.flags & ~ZTQVTextRubi::kAlignBits) | align;
                ruby.drawn = 0;
                changed = 1;
            }
            const double shift = scale * run.record.shift / 100.0, gap = scale * run.record.gap / 100.0;
            if (!Near(ruby.shift, shift) || !Near(ruby.gap, gap)) {
                ruby.shift = shift;
                ruby.gap = gap;
                // Shift and gap leave the image valid too, but everything has to be drawn again.
                InvalidateAll();
                full();
            }
            const uint32_t spacing = SpacingBits(run.record.flags);
            const double fixed = scale * run.record.characterSpacing / 100.0;
            if ((ruby.flags & ZTQVTextRubi::kSpacingBits) != spacing || !Near(ruby.fixedSpacing, fixed)) {
                ruby.flags = (ruby.flags & ~ZTQVTextRubi::kSpacingBits) | spacing;
                ruby.fixedSpacing = fixed;
                // Spacing changes the image itself, so it goes as well as the drawn marks.
                ruby.image.reset();
                ruby.drawn = 0;
                InvalidateAll();
                full();
            }
        }
    }
    return changed;
}

} // namespace Zantor
