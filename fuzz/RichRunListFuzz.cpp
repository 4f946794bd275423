// Run lists of attributed text from arbitrary bytes, as the clipboard and drawing-project files hand them
// over: the adoption check, every getter at every index, the run-list operations and a sequence of edits
// driven by the remaining bytes. Nothing may read past a list or a payload, whatever its heads claim.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "framework/ui/text/ZTRichString.h"

using namespace Zantor;

namespace {

// Every index is read back through getters that each walk the run list, so the time of one input grows
// with units times runs; at these caps it stays well inside the fuzzer's limit for one input, sanitizers
// included. An edit that would take either past its cap is left out: copying the text into itself
// doubles both, and 24 doublings would never finish.
constexpr int64_t kMaxUnits = 1024;
constexpr int64_t kMaxRuns = 2048;

int64_t AllRuns(const ZTRichString& r) {
    int64_t n = 0;
    for (int32_t kind = 1; kind <= ZTRichString::kKindCount; ++kind) n += ZTRichString::RunCount(r.GetRunList(kind));
    return n;
}

// Whether an edit that adds these units and runs keeps the string within the caps; each run the edit
// lands inside may be split in two, one more per kind.
bool Fits(const ZTRichString& r, int64_t addedUnits, int64_t addedRuns) {
    return r.GetLength() + addedUnits <= kMaxUnits && AllRuns(r) + addedRuns + ZTRichString::kKindCount <= kMaxRuns;
}

void ReadEverything(const ZTRichString& r, int32_t kind) {
    const int32_t n = r.GetLength();
    std::vector<uint8_t> buffer(2048);
    for (int32_t i = -1; i <= n + 1; ++i) {
        SRange range;
        (void)r.GetKindRun(kind, i, buffer.data(), int32_t(buffer.size()), &range, (i & 1) != 0);
        SRichCharacterAttributes a;
        (void)r.GetCharacterAttributes(i, a, &range, true);
        (void)r.GetMixedFontRun(i, a);
        SRichRubyRecord ruby;
        (void)r.GetRichRubyRun(i, ruby);
        SRichTextValue value;
        (void)r.GetTextValueRun(i, value);
        SRichUnitRun unit;
        (void)r.GetUnitRun(i, unit);
        SRichRuby rubyRecord;
        (void)r.GetRubyRun(i, rubyRecord);
        SRichParagraphSettings settings;
        (void)r.GetLineSpaceRun(i, settings);
        SRichParagraphLineSpacing spacing;
        (void)r.GetParagraphLineSpacingRun(i, spacing);
        (void)r.GetInlineObject(i, buffer.data(), int32_t(i & 0xFF));
        (void)r.GetParagraphRange(SRange{i, 1});
        (void)r.ExpandToRichRuby(SRange{i, 2});
    }
    (void)r.GetLastParagraphRange();
    const ZTData& list = r.GetRunList(kind);
    const int32_t count = ZTRichString::RunCount(list);
    for (int32_t i = -1; i <= count; ++i) {
        (void)ZTRichString::RunOffset(list, i);
        (void)ZTRichString::RunAt(list, i, buffer.data(), 1 + (i & 63));
        (void)ZTRichString::LocateRun(list, i, (i & 1) != 0);
        (void)ZTRichString::FindRun(list, i, buffer.data(), 16 + (i & 15), (i & 2) != 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const int32_t kind = 1 + in.Take<uint8_t>() % ZTRichString::kKindCount;
    const int32_t textLength = in.Take<uint8_t>() % 48;
    const size_t listBytes = std::min<size_t>(in.Take<uint16_t>() % 4096, in.n);
    const ZTData list(in.p, int32_t(listBytes));
    in.p += listBytes, in.n -= listBytes;

    std::u16string text;
    for (int32_t i = 0; i < textLength; ++i) text += (i % 7 == 6) ? u'\n' : char16_t(u'a' + i % 26);
    ZTRichString r;
    r.SetText(ZTString(text));
    (void)ZTRichString::CheckRunList(list, kind, textLength);
    r.GetRunList(kind) = list;
    // Block objects bound paragraphs: the same bytes as inline objects too.
    r.GetRunList(ZTRichString::kInlineObject) = list;
    ReadEverything(r, kind);

    ZTData out;
    (void)ZTRichString::CollectRuns(list, SRange{in.Take<int8_t>(), in.Take<int8_t>()}, out);
    ZTRichString::ExtractRuns(out, list, SRange{in.Take<int8_t>(), in.Take<int8_t>()});

    for (int step = 0; step < 24 && in.n > 0; ++step) {
        const uint8_t op = in.Take<uint8_t>();
        const int32_t a = in.Take<int8_t>(), b = in.Take<int8_t>();
        const SRange range{a, b};
        ZTData& own = r.GetRunList(kind);
        switch (op % 12) {
        case 0: {
            const uint8_t payload[40] = {uint8_t(op), 1, 2, 3};
            // A run set inside another splits it: two more.
            if (Fits(r, 0, 2)) r.SetKindRun(kind, range, op % 3, payload, 1 + op % 40);
            break;
        }
        case 1:
            if (Fits(r, 0, 1)) r.ClearKindRuns(kind, range);
            break;
        case 2:
            if (Fits(r, 3, 0)) r.InsertText(a, u"x\ny", 1 + op % 3);
            break;
        case 3: r.DeleteText(range); break;
        case 4:
            if (Fits(r, 2, 0)) r.ReplaceText(range, u"zz", op % 3);
            break;
        case 5:
            if (Fits(r, r.GetLength(), AllRuns(r))) r.InsertRichString(a, r);
            break;
        case 6: {
            ZTRichString sub;
            sub.SetSubString(r, range);
            if (Fits(r, sub.GetLength(), AllRuns(sub))) r.ReplaceWithRichString(SRange{b, 1}, sub);
            break;
        }
        case 7: r.Normalize(); break;
        case 8: ZTRichString::JoinRuns(own, (op & 16) != 0); break;
        case 9: ZTRichString::ShiftRuns(own, a, b, ZTRichString::RunOffset(own, op % 4), op % 3); break;
        case 10: ZTRichString::GrowRunsForInsertion(own, range, (op & 16) != 0); break;
        default: {
            ZTRichString copy;
            copy.CopyKindRuns(kind, r, range);
            if (!Fits(r, 0, AllRuns(copy))) break;
            r.InsertKindRuns(kind, SRange{b, a}, copy);
            ZTRichString::WidenParagraphRun(own, range, r, (op & 16) != 0);
            break;
        }
        }
    }
    ReadEverything(r, kind);
    return 0;
}
