// Mixed fonts applied to attributed text, and fallback faces for characters their face cannot draw.
//
// Both operations are told unit by unit, each unit's new attributes stored as a run and joined with its
// neighbours. Done so literally, every unit walks the whole run list; for lists that are tidy (sorted,
// non-empty runs apart, at most one empty run at a place and none inside a run) the attributes are read
// with one forward walk and all new runs are spliced in one pass, which gives the same list. Other lists
// take the literal road.
#include <algorithm>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/graphics/text/ZTFont.h"
#include "framework/ui/text/RichRunWalk.h"
#include "framework/ui/text/ZTFontList.h"
#include "framework/ui/text/ZTRichString.h"

namespace Zantor {

using namespace rich;

namespace {

bool IsTidy(const ZTData& list, int32_t kind, int32_t textLength) {
    if (!ZTRichString::CheckRunList(list, kind, textLength)) return false;
    int64_t lastEnd = 0, lastEmpty = -1;
    for (RunWalk w(list); w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        if (h.length > 0) {
            lastEnd = h.End();
            continue;
        }
        if (h.start < lastEnd || h.start == lastEmpty) return false;
        lastEmpty = h.start;
    }
    return true;
}

// The character attributes at ascending indexes: a forward walk over a tidy list, else the literal search.
class AttributeReader {
public:
    AttributeReader(const ZTData& list, bool tidy) : m_list(list), m_tidy(tidy), m_walk(list) {}

    // The payload of the non-empty run holding the index; false when there is none.
    bool At(int32_t index, const uint8_t*& payload, int32_t& size) {
        if (!m_tidy) {
            SRange found;
            const int32_t o = FindRunOffset(m_list, index, false, found);
            Head h;
            if (o < 0 || !RunAtOffset(m_list, o, h)) return false;
            payload = m_list.GetBytes() + o + kHead;
            size = h.size;
            return true;
        }
        while (m_walk.Valid() && (m_walk.Run().length == 0 || m_walk.Run().End() <= index)) m_walk.Advance();
        if (!m_walk.Valid() || m_walk.Run().start > index) return false;
        payload = m_walk.Payload();
        size = m_walk.Run().size;
        return true;
    }

private:
    const ZTData& m_list;
    bool m_tidy;
    RunWalk m_walk;
};

struct Splice {
    int32_t start = 0;
    int32_t length = 0;
    std::vector<uint8_t> payload;  // empty: the range only loses its runs
};

// One joinable run with its head.
void AppendRun(ZTData& out, int64_t start, int64_t length, int32_t joinable, const uint8_t* payload, int32_t size) {
    uint8_t head[kHead];
    WriteRange(head, start, length);
    Put32(head + 8, joinable);
    Put32(head + 12, size);
    out.Append(head, kHead);
    out.Append(payload, size);
}

// What storing each splice's run with InsertRun, in ascending order, does to a tidy list: the ranges are
// emptied (runs crossing their ends cut, runs inside and empty runs at and between their ends removed)
// and the new runs placed.
void SpliceTidy(ZTData& list, const std::vector<Splice>& splices) {
    const ZTData source(list);
    const uint8_t* bytes = source.GetBytes();
    ZTData out;
    out.Reserve(source.GetSize());
    const size_t n = splices.size();
    size_t emit = 0, scan = 0;
    auto emitUpTo = [&](int64_t start) {
        for (; emit < n && splices[emit].start <= start; ++emit)
            if (!splices[emit].payload.empty())
                AppendRun(out, splices[emit].start, splices[emit].length, 1, splices[emit].payload.data(),
                          int32_t(splices[emit].payload.size()));
    };
    auto piece = [&](const RunWalk& w, int64_t start, int64_t length) {
        emitUpTo(start);
        AppendRun(out, start, length, w.Run().joinable, bytes + w.Offset() + kHead, w.Run().size);
    };
    for (RunWalk w(source); w.Valid(); w.Advance()) {
        const Head& h = w.Run();
        while (scan < n && int64_t(splices[scan].start) + splices[scan].length < h.start) ++scan;
        if (h.length == 0) {
            if (!(scan < n && splices[scan].start <= h.start)) piece(w, h.start, 0);
            continue;
        }
        int64_t cur = h.start;
        const int64_t end = h.End();
        for (size_t j = scan; j < n && splices[j].start < end; ++j) {
            const int64_t a = splices[j].start, b = a + splices[j].length;
            if (b <= cur) continue;
            if (a > cur) piece(w, cur, a - cur);
            cur = std::max(cur, b);
        }
        if (cur < end) piece(w, cur, end - cur);
    }
    emitUpTo(std::numeric_limits<int64_t>::max());
    list = out;
}

void StoreJoinableRun(ZTData& list, SRange range, const uint8_t* payload, int32_t size, int32_t joinable) {
    ZTData run;
    AppendRun(run, range.start, range.length, joinable, payload, size);
    ZTRichString::InsertRun(list, range, run.GetBytes(), run.GetSize());
    ZTRichString::JoinRuns(list, true);
}

std::vector<uint8_t> Bytes(const SRichCharacterAttributes& a) {
    std::vector<uint8_t> b(size_t(a.GetPayloadSize()));
    a.Write(b.data());
    return b;
}

} // namespace

void ZTRichString::ApplyMixedFonts(SRange range, const SMixedFontContext& context) {
    ZTData mixed;
    if (!CollectRuns(std::as_const(*this).GetRunList(kMixedFont), range, mixed)) return;
    const int32_t length = GetLength();
    SRichCharacterAttributes record, a;
    for (RunWalk r(mixed); r.Valid(); r.Advance()) {
        record.Read(r.Payload(), r.Run().size);
        const auto font = FindFont(record.GetFaceName());
        if (!font) continue;
        // The whole run, as far as the text reaches.
        const int32_t s = std::clamp<int32_t>(r.Run().start, 0, length);
        const int32_t e = int32_t(std::clamp<int64_t>(r.Run().End(), s, length));
        if (e <= s) continue;
        ZTData& list = EditRunList(kCharacterAttributes);
        const bool tidy = IsTidy(list, kCharacterAttributes, length);
        AttributeReader reader(list, tidy);
        std::vector<Splice> splices;
        for (int32_t i = s; i < e; ++i) {
            const uint8_t* payload = nullptr;
            int32_t size = 0;
            if (reader.At(i, payload, size) && size > 0) {
                a.Read(payload, size);
            } else {
                a = SRichCharacterAttributes();
                if (context.useBaseStyle) a.flags = uint16_t(context.baseFont.GetStyle() & 3);
            }
            const char16_t c = m_text.GetAt(i);
            const double x = font->GetScaleForCharacter(c);
            if (x >= 99.99999999 && x <= 100.00000001) {
                a.flags &= uint16_t(~SRichCharacterAttributes::kScaleApplied);
                a.scale = 0;
            } else {
                a.flags |= SRichCharacterAttributes::kScaleApplied;
                a.scale = x;
            }
            if (const auto face = font->GetFaceNameForCharacter(c)) a.SetFaceName(*face);
            std::vector<uint8_t> bytes = Bytes(a);
            if (!tidy) {
                StoreJoinableRun(list, SRange{i, 1}, bytes.data(), int32_t(bytes.size()), 1);
                continue;
            }
            // Equal neighbours would be joined: one run for them.
            if (!splices.empty() && splices.back().payload == bytes)
                ++splices.back().length;
            else
                splices.push_back(Splice{i, 1, std::move(bytes)});
        }
        if (tidy) {
            SpliceTidy(list, splices);
            JoinRuns(list, true);
        }
    }
}

bool ZTRichString::ReplaceMissingGlyphFaces(SRange range, const ZTString& fallbackFace,
                                            const SMissingGlyphContext& context) {
    const int32_t length = GetLength();
    const int32_t rs = std::clamp<int32_t>(range.start, 0, length);
    const int32_t re = int32_t(std::clamp<int64_t>(int64_t(range.start) + range.length, rs, length));
    ZTData& attributes = EditRunList(kCharacterAttributes);
    ZTData& mixed = EditRunList(kMixedFont);
    const bool tidy = IsTidy(attributes, kCharacterAttributes, length) && IsTidy(mixed, kMixedFont, length);

    struct Replaced {
        int32_t index, units;
        SRichCharacterAttributes before;
        std::vector<uint8_t> after;
    };
    std::vector<Replaced> replaced;
    std::unordered_map<std::u16string, int32_t> known;
    std::unordered_map<std::u16string, ZTFont> fonts;
    std::unordered_map<std::u16string, bool> glyphs;
    const char16_t* t = m_text.GetBuffer();
    SRichCharacterAttributes a;
    auto mixedAt = [&](int32_t index, std::vector<uint8_t>& out) {
        SRange ignored;
        const int32_t o = FindRunOffset(mixed, index, true, ignored);
        Head h;
        if (o < 0 || !RunAtOffset(mixed, o, h)) return false;
        out.assign(mixed.GetBytes() + o + kHead, mixed.GetBytes() + o + kHead + h.size);
        return true;
    };
    // The empty runs that keep the former face (and mixed font) for text typed at an edge of the range.
    auto edge = [&](int32_t at, const SRichCharacterAttributes& before, bool hasMixed,
                    const std::vector<uint8_t>& mixedPayload) {
        const std::vector<uint8_t> bytes = Bytes(before);
        StoreJoinableRun(attributes, SRange{at, 0}, bytes.data(), int32_t(bytes.size()), 0);
        if (hasMixed) StoreJoinableRun(mixed, SRange{at, 0}, mixedPayload.data(), int32_t(mixedPayload.size()), 0);
    };
    std::vector<uint8_t> startMixed, endMixed;
    // On a tidy list the decisions read the attributes as they were: storing a fallback face changes no
    // other unit's value. Other lists are changed character by character as told.
    AttributeReader reader(attributes, tidy);
    int32_t u = 1;
    for (int32_t i = rs; i < re; i += u) {
        u = IsHighSurrogate(t[i]) && i + 1 < length ? 2 : 1;
        const uint8_t* payload = nullptr;
        int32_t size = 0;
        const bool found = reader.At(i, payload, size) && size > 0;
        if (found)
            a.Read(payload, size);
        else
            a = SRichCharacterAttributes();
        if (!found || a.faceNameLength == 0) {
            if (!context.useBaseFace) continue;
            a.SetFaceName(context.baseFaceName);
        }
        const ZTString face = a.GetFaceName();
        const std::u16string faceKey(face.GetView());
        auto k = known.find(faceKey);
        if (k == known.end()) k = known.emplace(faceKey, FindFontIndex(face)).first;
        if (k->second == -1) continue;
        const int style = a.flags & 0xEF;
        if (u == 1 && (t[i] <= 0x20 || t[i] == 0x7F)) continue;
        std::u16string fontKey = faceKey;
        fontKey += char16_t(style);
        std::u16string glyphKey = fontKey;
        glyphKey.append(t + i, size_t(u));
        auto g = glyphs.find(glyphKey);
        if (g == glyphs.end()) {
            auto f = fonts.find(fontKey);
            if (f == fonts.end()) f = fonts.emplace(fontKey, ZTFont(face, 9.0, style)).first;
            g = glyphs.emplace(glyphKey, f->second.HasGlyph(t + i, u)).first;
        }
        if (g->second) continue;
        Replaced r{i, u, a, {}};
        a.SetFaceName(fallbackFace);
        r.after = Bytes(a);
        if (!tidy) {
            const bool isFirst = i == rs, isLast = i == re - u;
            std::vector<uint8_t> edgeMixed;
            const bool hasMixed = (isFirst || isLast) && mixedAt(i, edgeMixed);
            StoreJoinableRun(attributes, SRange{i, u}, r.after.data(), int32_t(r.after.size()), 1);
            RemoveRunRange(mixed, SRange{i, u}, false, false);
            if (isFirst) edge(rs, r.before, hasMixed, edgeMixed);
            if (isLast) edge(re, r.before, hasMixed, edgeMixed);
        }
        replaced.push_back(std::move(r));
    }
    if (replaced.empty()) return false;
    if (!tidy) return true;

    const Replaced& first = replaced.front();
    const Replaced& last = replaced.back();
    const bool atStart = first.index == rs, atEnd = last.index == re - last.units;
    const bool hasStartMixed = atStart && mixedAt(rs, startMixed);

    std::vector<Splice> stored, removed;
    for (const Replaced& r : replaced) {
        stored.push_back(Splice{r.index, r.units, r.after});
        removed.push_back(Splice{r.index, r.units, {}});
    }
    SpliceTidy(attributes, stored);
    JoinRuns(attributes, true);
    // One character at both edges: its mixed font was read before anything changed, and it loses it before
    // the edges are stored.
    if (atEnd && last.index == rs) {
        SpliceTidy(mixed, removed);
        edge(rs, first.before, hasStartMixed, startMixed);
        edge(re, last.before, hasStartMixed, startMixed);
        return true;
    }
    // The last character's mixed font is read after the others have lost theirs.
    if (atEnd) removed.pop_back();
    SpliceTidy(mixed, removed);
    if (atStart) edge(rs, first.before, hasStartMixed, startMixed);
    if (atEnd) {
        const bool hasEndMixed = mixedAt(last.index, endMixed);
        RemoveRunRange(mixed, SRange{last.index, last.units}, false, false);
        edge(re, last.before, hasEndMixed, endMixed);
    }
    return true;
}

} // namespace Zantor
