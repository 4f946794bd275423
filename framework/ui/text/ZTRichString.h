#pragma once
// Attributed text: a ZTString and eighteen kinds of attribute runs, each kind a list of runs in one byte
// buffer. A run is its head, four little-endian signed 32-bit values (start, length, joinable flag,
// payload size), followed by the payload; runs follow each other with no gap, count or terminator.
// These bytes travel unchanged through the clipboard and the undo records.
//
// Every walker over a list stops at the first run whose head or payload would pass the list's end, or
// whose payload size is not positive: lists also come from other processes and from files.
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "framework/foundation/SRange.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"
#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/SRichRecords.h"

namespace Zantor {

// What ApplyMixedFonts starts from where a unit has no character attributes: with the flag set, the
// base font's bold and italic bits.
struct SMixedFontContext {
    int32_t useBaseStyle = 0;
    ZTFont baseFont;
};

// What ReplaceMissingGlyphFaces tests where a unit has no face of its own: with the flag set, the base
// face; without it such units are skipped.
struct SMissingGlyphContext {
    int32_t useBaseFace = 0;
    ZTString baseFaceName;
};

class ZTRichString {
public:
    static constexpr int32_t kCharacterAttributes = 1;
    static constexpr int32_t kCharacterScale = 2;
    static constexpr int32_t kParagraphAlignment = 3;
    static constexpr int32_t kTextValue = 4;
    static constexpr int32_t kInlineObject = 5;
    static constexpr int32_t kShortValue6 = 6;
    static constexpr int32_t kUnitRun = 7;
    static constexpr int32_t kParagraphSettings = 8;
    static constexpr int32_t kRuby = 9;
    static constexpr int32_t kRichRuby = 10;
    static constexpr int32_t kUnderline = 11;
    static constexpr int32_t kStrikeout = 12;
    static constexpr int32_t kMixedFont = 13;
    static constexpr int32_t kShortValue14 = 14;
    static constexpr int32_t kParagraphLineSpacing = 15;
    static constexpr int32_t kCharacterSpacing = 16;
    static constexpr int32_t kPercentValue17 = 17;
    static constexpr int32_t kTateChuYoko = 18;
    static constexpr int32_t kKindCount = 18;

    static constexpr int32_t kRunHeadSize = 16;
    static constexpr int32_t kNoRunLength = 0x7FFFFFFF;

    // Per kind: the most payload bytes its getter hands back, and the largest payload a list from outside
    // may carry (0: no fixed limit, inline objects).
    static int32_t GetterCapacity(int32_t kind) noexcept;
    static int32_t PayloadLimit(int32_t kind) noexcept;
    static bool IsParagraphKind(int32_t kind) noexcept { return kind == 3 || kind == 8 || kind == 15; }

    ZTRichString();
    ZTRichString(const ZTRichString& other);
    ZTRichString& operator=(const ZTRichString& other);
    virtual ~ZTRichString();

    void Assign(const ZTRichString& other);
    void Clear();
    void ClearRuns();
    void CopyRunsFrom(const ZTRichString& other);

    const ZTString& GetText() const noexcept { return m_text; }
    int32_t GetLength() const noexcept { return m_text.GetLength(); }
    // An index outside the text throws ZTException code 2.
    char16_t GetAt(int32_t index) const { return m_text.GetAt(index); }

    // A kind outside 1 to 18 means kind 1. The run getters below search a list from where the thread's last
    // search in it stopped while the index does not go back, and from its start after any change. Writes
    // through a list handed out for writing cannot be seen, so once it is handed out the getters of this
    // string search it from the start: read through a const string.
    ZTData& GetRunList(int32_t kind) noexcept;
    const ZTData& GetRunList(int32_t kind) const noexcept;
    int32_t CountRuns(int32_t kind) const noexcept;
    int32_t CountCharacterAttributesRuns() const noexcept { return CountRuns(kCharacterAttributes); }
    int32_t CountInlineObjects() const noexcept { return CountRuns(kInlineObject); }
    int32_t CountRubyRuns() const noexcept { return CountRuns(kRuby); }
    int32_t CountRichRubyRuns() const noexcept { return CountRuns(kRichRuby); }
    int32_t CountUnderlineRuns() const noexcept { return CountRuns(kUnderline); }

    ZTData& GetCharacterAttributesRuns() noexcept { return GetRunList(1); }
    ZTData& GetCharacterScaleRuns() noexcept { return GetRunList(2); }
    ZTData& GetParagraphAlignmentRuns() noexcept { return GetRunList(3); }
    ZTData& GetTextValueRuns() noexcept { return GetRunList(4); }
    ZTData& GetInlineObjectRuns() noexcept { return GetRunList(5); }
    ZTData& GetShortValue6Runs() noexcept { return GetRunList(6); }
    ZTData& GetUnitRuns() noexcept { return GetRunList(7); }
    ZTData& GetLineSpaceRuns() noexcept { return GetRunList(8); }
    ZTData& GetRubyRuns() noexcept { return GetRunList(9); }
    ZTData& GetRichRubyRuns() noexcept { return GetRunList(10); }
    ZTData& GetUnderlineRuns() noexcept { return GetRunList(11); }
    ZTData& GetStrikeoutRuns() noexcept { return GetRunList(12); }
    ZTData& GetMixedFontRuns() noexcept { return GetRunList(13); }
    ZTData& GetShortValue14Runs() noexcept { return GetRunList(14); }
    ZTData& GetParagraphLineSpacingRuns() noexcept { return GetRunList(15); }
    ZTData& GetCharacterSpacingRuns() noexcept { return GetRunList(16); }
    ZTData& GetPercentValue17Runs() noexcept { return GetRunList(17); }
    ZTData& GetTateChuYokoRuns() noexcept { return GetRunList(18); }

    bool CollectCharacterAttributesRuns(SRange range, ZTData& out) const;
    bool CollectMixedFontRuns(SRange range, ZTData& out) const;
    bool CollectCharacterScaleRuns(SRange range, ZTData& out) const;
    bool CollectLineSpaceRuns(SRange range, ZTData& out) const;
    bool CollectRichRubyRuns(SRange range, ZTData& out) const;
    bool CollectParagraphLineSpacingRuns(SRange range, ZTData& out) const;

    // Whole paragraphs around a range (breaks U+000D, U+000A, U+000C; CR LF one break), bounded by block
    // objects.
    SRange GetParagraphRange(SRange range) const;
    SRange GetLastParagraphRange() const;
    SRange ExpandToRichRuby(SRange range) const;

    // By kind number: the setter's run over the range (paragraph kinds widened) with the joinable flag of
    // the mode (0 never, 1 always, 2 for a non-empty range), the clear, and the getter, which answers the
    // payload size of the run applying at the index (0 when none), copies at most the kind's getter
    // capacity into out and the run's range, or the gap around the index, into range.
    bool SetKindRun(int32_t kind, SRange range, int32_t mode, const void* payload, int32_t payloadSize);
    bool ClearKindRuns(int32_t kind, SRange range);
    int32_t GetKindRun(int32_t kind, int32_t index, void* out, int32_t capacity, SRange* range,
                       bool matchEmpty) const;

    // Kind 1.
    bool SetCharacterAttributesRun(SRange range, int32_t mode, const SRichCharacterAttributes& record);
    bool ClearCharacterAttributesRuns(SRange range);
    int32_t GetCharacterAttributes(int32_t index, SRichCharacterAttributes& out, SRange* range = nullptr,
                                   bool matchEmpty = false) const;
    // Kind 13.
    bool SetMixedFontRun(SRange range, int32_t mode, const SRichCharacterAttributes& record);
    bool ClearMixedFontRuns(SRange range);
    int32_t GetMixedFontRun(int32_t index, SRichCharacterAttributes& out, SRange* range = nullptr,
                            bool matchEmpty = false) const;
    // Kind 2: horizontal and vertical scale in percent.
    bool SetCharacterScaleRun(SRange range, int32_t mode, const std::pair<double, double>& scale);
    bool ClearCharacterScaleRuns(SRange range);
    int32_t GetCharacterScaleRun(int32_t index, std::pair<double, double>& out, SRange* range = nullptr,
                                 bool matchEmpty = false) const;
    // Kind 3.
    bool SetParagraphAlignmentRun(SRange range, int32_t mode, int value);
    bool ClearParagraphAlignmentRuns(SRange range);
    int32_t GetParagraphAlignmentRun(int32_t index, int& out, SRange* range = nullptr) const;
    // Kind 15.
    bool SetParagraphLineSpacingRun(SRange range, int32_t mode, int lineMode, double length, double percent);
    bool ClearParagraphLineSpacingRuns(SRange range);
    int32_t GetParagraphLineSpacingRun(int32_t index, SRichParagraphLineSpacing& out, SRange* range = nullptr) const;
    // Kind 4.
    bool SetTextValueRun(SRange range, int32_t mode, const SRichTextValue& record);
    bool ClearTextValueRuns(SRange range);
    int32_t GetTextValueRun(int32_t index, SRichTextValue& out, SRange* range = nullptr) const;
    // Kind 5: the record is an inline object's bytes (head and data); its data length is trusted only as far
    // as recordSize reaches. The getter copies at most capacity bytes.
    bool SetInlineObject(SRange range, int32_t mode, const void* record, int32_t recordSize);
    bool ClearInlineObjects(SRange range);
    int32_t GetInlineObject(int32_t index, void* out, int32_t capacity, SRange* range = nullptr) const;
    // Kind 6.
    bool SetShortValue6Run(SRange range, int32_t mode, int value);
    bool ClearShortValue6Runs(SRange range);
    int32_t GetShortValue6Run(int32_t index, int& out, SRange* range = nullptr) const;
    // Kind 7.
    bool SetUnitRun(SRange range, int32_t mode, const SRichUnitRun& record);
    bool ClearUnitRuns(SRange range);
    int32_t GetUnitRun(int32_t index, SRichUnitRun& out, SRange* range = nullptr) const;
    // Kind 8.
    bool SetLineSpaceRun(SRange range, int32_t mode, const SRichParagraphSettings& record);
    bool ClearLineSpaceRuns(SRange range);
    int32_t GetLineSpaceRun(int32_t index, SRichParagraphSettings& out, SRange* range = nullptr) const;
    // Kind 9.
    bool SetRubyRun(SRange range, int32_t mode, const SRichRuby& record);
    bool ClearRubyRuns(SRange range);
    int32_t GetRubyRun(int32_t index, SRichRuby& out, SRange* range = nullptr) const;
    // Kind 10.
    bool SetRichRubyRun(SRange range, int32_t mode, const SRichRubyRecord& record);
    bool ClearRichRubyRuns(SRange range);
    int32_t GetRichRubyRun(int32_t index, SRichRubyRecord& out, SRange* range = nullptr) const;
    // Kind 11.
    bool SetUnderlineRun(SRange range, int32_t mode, int value);
    bool ClearUnderlineRuns(SRange range);
    int32_t GetUnderlineRun(int32_t index, int& out, SRange* range = nullptr, bool matchEmpty = false) const;
    // Kind 12.
    bool SetStrikeoutRun(SRange range, int32_t mode, int value);
    bool ClearStrikeoutRuns(SRange range);
    int32_t GetStrikeoutRun(int32_t index, int& out, SRange* range = nullptr, bool matchEmpty = false) const;
    // Kind 14.
    bool SetShortValue14Run(SRange range, int32_t mode, int value);
    bool ClearShortValue14Runs(SRange range);
    int32_t GetShortValue14Run(int32_t index, int& out, SRange* range = nullptr, bool matchEmpty = false) const;
    // Kind 16.
    bool SetCharacterSpacingRun(SRange range, int32_t mode, double value);
    bool ClearCharacterSpacingRuns(SRange range);
    int32_t GetCharacterSpacingRun(int32_t index, double& out, SRange* range = nullptr,
                                   bool matchEmpty = false) const;
    // Kind 17.
    bool SetPercentValue17Run(SRange range, int32_t mode, double value);
    bool ClearPercentValue17Runs(SRange range);
    int32_t GetPercentValue17Run(int32_t index, double& out, SRange* range = nullptr, bool matchEmpty = false) const;
    // Kind 18.
    bool SetTateChuYokoRun(SRange range, int32_t mode, int value);
    bool ClearTateChuYokoRuns(SRange range);
    int32_t GetTateChuYokoRun(int32_t index, int& out, SRange* range = nullptr, bool matchEmpty = false) const;

    // Text edits; the runs follow the units they cover.
    void SetText(const ZTString& text);
    void AppendText(const char16_t* units, int32_t count);
    void InsertText(int32_t index, const char16_t* units, int32_t count);
    void InsertText(int32_t index, const ZTString& text);
    void ReplaceText(SRange range, const char16_t* units, int32_t count);
    void ReplaceText(SRange range, const ZTString& text);
    void DeleteText(SRange range);
    void InsertRichString(int32_t index, const ZTRichString& other);
    void ReplaceWithRichString(SRange range, const ZTRichString& other);
    void AppendRichString(const ZTRichString& other);
    void SetSubString(const ZTRichString& source, SRange range);
    // Kinds 3 and 8 travel together, and so do kinds 4 and 7, and kinds 1 and 13. Only units of the text take part, as the
    // kind setters take ranges: a copy keeps the source's runs on the range, relative to its start, and
    // putting runs back writes them over the part of the range on this text only.
    void CopyKindRuns(int32_t kind, const ZTRichString& source, SRange range);
    void InsertKindRuns(int32_t kind, SRange range, const ZTRichString& source);
    // One kind's runs put back as they were copied, without its partner: over the part of the range on
    // this text they become the source's, joined by the table; no paragraph run widens.
    void RestoreKindRuns(int32_t kind, SRange range, const ZTRichString& source);
    void InsertAllRuns(SRange range, const ZTRichString& source);
    void Normalize();

    // Mixed fonts and faces for missing glyphs; both throw ZTException code 1 without a font list.
    void ApplyMixedFonts(SRange range, const SMixedFontContext& context);
    bool ReplaceMissingGlyphFaces(SRange range, const ZTString& fallbackFace, const SMissingGlyphContext& context);

    // Run-list operations.
    static int32_t RunCount(const ZTData& list) noexcept;
    static int32_t RunOffset(const ZTData& list, int32_t i) noexcept;
    static bool RunAt(const ZTData& list, int32_t i, void* dst, int32_t dstSize) noexcept;
    static bool ReplaceRunAt(ZTData& list, int32_t i, int32_t maxSize, const void* src, int32_t srcSize);
    static int32_t LocateRun(const ZTData& list, int32_t index, bool endCounts) noexcept;
    static bool FindRun(const ZTData& list, int32_t index, void* dst, int32_t dstSize, bool matchEmpty) noexcept;
    static bool CollectRuns(const ZTData& list, SRange range, ZTData& out);
    static void ShiftRuns(ZTData& list, int32_t delta, int32_t endLimit, int32_t fromOffset, int32_t maxCount);
    static void JoinRuns(ZTData& list, bool strict);
    // The run's bytes (head and payload) are stored with the range as their start and length; a run
    // shorter than a head and one payload byte stores nothing.
    static void InsertRun(ZTData& list, SRange range, const void* run, int32_t runSize);
    static void RemoveRunRange(ZTData& list, SRange range, bool collapse, bool keepEmpty);
    static void DropEmptyRuns(ZTData& list);
    static void ExtractRuns(ZTData& out, const ZTData& source, SRange range);
    static void InsertRunsFrom(ZTData& list, SRange range, const ZTData& source);
    static void GrowRunsForInsertion(ZTData& list, SRange inserted, bool growAtEnd);
    static void WidenParagraphRun(ZTData& list, SRange edited, const ZTRichString& text, bool alsoEdited);

    // The test a run list from outside passes before it is adopted: whole runs to the last byte, payload
    // sizes above 0 and within the kind's limit, starts ascending, non-empty runs apart, every run inside
    // a text of textLength units.
    static bool CheckRunList(const ZTData& list, int32_t kind, int32_t textLength) noexcept;
    // The same test for a reader of stored runs, which keeps what it can: each run offered in list order
    // either fits alone (its payload, kind and place in the text) or is left out; of those that fit, the
    // most that stand in order and apart are kept, so that a damaged run costs itself and not the runs
    // it overlaps.
    class RunListCheck {
    public:
        RunListCheck(int32_t kind, int32_t textLength) noexcept;
        // Whether a run of payloadSize bytes over [start, start + length) fits alone; offered if so.
        bool Offer(int32_t start, int32_t length, int32_t payloadSize);
        // The runs kept, as their places among the runs offered, ascending.
        std::vector<size_t> Kept() const;

    private:
        bool m_kindKnown;
        int32_t m_limit, m_least, m_textLength;
        std::vector<SRange> m_offered;
    };

private:
    // Every change of a list passes here (or through GetRunList for writing): the lookup cursors of the
    // string's former version no longer apply. A member holding the list makes no run lookup of its own.
    ZTData& EditRunList(int32_t kind) noexcept;
    void Changed() noexcept;
    // FindRunOffset on the kind's list, resumed from the thread's cursor where it serves.
    int32_t FindKindRun(int32_t kind, int32_t index, bool matchEmpty, SRange& found) const noexcept;
    static uint64_t NewVersion() noexcept;

    void Insertion(int32_t at, int32_t count);
    void Deletion(SRange range, bool keepEmpty);
    void JoinByTable(int32_t kind);
    // The source's runs of the kind, copied relative to range's start, over the part on of range.
    void PutRunsBack(int32_t kind, SRange range, SRange on, const ZTRichString& from);

    ZTString m_text;
    ZTData m_runs[kKindCount];
    // Unique in the process: names the lists' contents to the lookup cursors. Atomic, as a list handed out
    // only to be read may be handed out while other threads read the string.
    std::atomic<uint64_t> m_version{NewVersion()};
    // The lists handed out for writing, by slot.
    std::atomic<uint32_t> m_handedOut{0};
};

} // namespace Zantor
