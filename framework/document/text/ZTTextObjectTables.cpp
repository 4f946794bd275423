// The attribute-table chunks of a text object's stored form: the rich text's run lists, one chunk each.
#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/document/text/ZTTextObject.h"

namespace Zantor {

namespace {

enum class ELayout { F, D2, V, T, K7, K9, R, L, D };

struct STable {
    uint32_t tag;
    int32_t kind;
    ELayout layout;
};

// Chunk tag, run kind of the rich text and stored layout; the kinds of inline objects, the short value 6
// and the paragraph settings are not stored.
constexpr STable kTables[] = {
    {11, ZTRichString::kCharacterAttributes, ELayout::F}, {26, ZTRichString::kCharacterScale, ELayout::D2},
    {17, ZTRichString::kMixedFont, ELayout::F},           {12, ZTRichString::kParagraphAlignment, ELayout::V},
    {22, ZTRichString::kTextValue, ELayout::T},           {21, ZTRichString::kUnitRun, ELayout::K7},
    {15, ZTRichString::kRuby, ELayout::K9},               {19, ZTRichString::kRichRuby, ELayout::R},
    {16, ZTRichString::kUnderline, ELayout::V},           {20, ZTRichString::kStrikeout, ELayout::V},
    {18, ZTRichString::kShortValue14, ELayout::V},        {13, ZTRichString::kParagraphLineSpacing, ELayout::L},
    {14, ZTRichString::kCharacterSpacing, ELayout::D},    {27, ZTRichString::kPercentValue17, ELayout::D},
    {28, ZTRichString::kTateChuYoko, ELayout::V},
};

constexpr int32_t kRunHead = ZTRichString::kRunHeadSize;
constexpr int32_t kMaxUnits = 499;
// Character runs: the head before the face name in memory, and the same without the relative size.
constexpr int32_t kAttributesHead = SRichCharacterAttributes::kHeadSize;
constexpr int32_t kStoredAttributesHead = kAttributesHead - 8;
constexpr int32_t kScaleOffset = 16;
constexpr uint16_t kRelativeSizeFlag = SRichCharacterAttributes::kScaleApplied;
constexpr int32_t kVariant1AttributesSize = 14;
constexpr int32_t kVariant1OtherSize = 4;

const STable* TableOf(uint32_t tag) {
    for (const auto& t : kTables)
        if (t.tag == tag) return &t;
    return nullptr;
}

int32_t Get32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put32(std::vector<uint8_t>& out, int32_t v) {
    for (int32_t shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(uint32_t(v) >> shift));
}
void PutRaw(std::vector<uint8_t>& out, const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }

struct SRun {
    int32_t start, length, flag, size;
    const uint8_t* payload;
};

// The whole runs of a list, up to the first broken one or one without payload.
std::vector<SRun> RunsOf(const ZTData& list) {
    std::vector<SRun> runs;
    const uint8_t* p = list.GetBytes();
    const int64_t n = list.GetSize();
    for (int64_t at = 0; at + kRunHead <= n;) {
        SRun r{Get32(p + at), Get32(p + at + 4), Get32(p + at + 8), Get32(p + at + 12), p + at + kRunHead};
        if (r.size < 1 || at + kRunHead + r.size > n) break;
        runs.push_back(r);
        at += kRunHead + r.size;
    }
    return runs;
}

// The in-memory size of a stored payload by its layout, from the bytes left; -1 when it does not fit or
// holds more units than a run can.
int32_t StoredSize(ELayout layout, const uint8_t* p, int64_t left) {
    auto units = [&](int64_t head) -> int32_t {
        if (left < head + 2) return -1;
        const int32_t count = Get16(p + head);
        if (count > kMaxUnits || left < head + 2 + 2 * int64_t(count)) return -1;
        return int32_t(head) + 2 + 2 * count;
    };
    switch (layout) {
    case ELayout::F: return units(kStoredAttributesHead - 2);
    case ELayout::D2: return left >= 16 ? 16 : -1;
    case ELayout::V: return left >= 2 ? 2 : -1;
    case ELayout::T: return units(0);
    case ELayout::K7: return units(18);
    case ELayout::K9: return units(16);
    case ELayout::R: {
        if (left < SRichRubyRecord::kHeadSize) return -1;
        const int32_t a = int16_t(Get16(p + 10)), b = int16_t(Get16(p + 12));
        if (a < 0 || b < 0 || a + b > kMaxUnits) return -1;
        const int32_t size = SRichRubyRecord::kHeadSize + 2 * (a + b);
        return left >= size ? size : -1;
    }
    case ELayout::L: return left >= SRichParagraphLineSpacing::kPayloadSize ? SRichParagraphLineSpacing::kPayloadSize : -1;
    case ELayout::D: return left >= 8 ? 8 : -1;
    }
    return -1;
}

} // namespace

bool ZTTextObject::IsTableChunk(uint32_t tag) { return TableOf(tag) != nullptr; }

std::vector<uint8_t> ZTTextObject::WriteTable(uint32_t tag, int32_t variant) const {
    std::vector<uint8_t> out;
    const STable* table = TableOf(tag);
    if (!table || !m_richText) return out;
    const auto runs = RunsOf(std::as_const(*m_richText).GetRunList(table->kind));
    Put32(out, int32_t(runs.size()));
    const bool attributes = table->layout == ELayout::F;
    for (const SRun& r : runs) {
        if (variant == 1) {
            Put32(out, attributes ? kVariant1AttributesSize : kVariant1OtherSize);
            if (attributes) {
                PutRaw(out, r.payload, 2);
                Put32(out, r.flag);
                double scale = 0;
                if (r.size >= kScaleOffset + 8) std::memcpy(&scale, r.payload + kScaleOffset, 8);
                PutRaw(out, reinterpret_cast<const uint8_t*>(&scale), 8);
            } else {
                Put32(out, r.flag);
            }
            continue;
        }
        Put32(out, r.start);
        Put32(out, r.length);
        Put32(out, r.size);
        if (!attributes) {
            PutRaw(out, r.payload, size_t(r.size));
            continue;
        }
        SRichCharacterAttributes record;
        record.Read(r.payload, r.size);
        const uint16_t flags = uint16_t(record.flags & ~kRelativeSizeFlag);
        std::vector<uint8_t> memory(size_t(record.GetPayloadSize()));
        record.Write(memory.data());
        out.push_back(uint8_t(flags));
        out.push_back(uint8_t(flags >> 8));
        PutRaw(out, memory.data() + 2, kScaleOffset - 2);
        PutRaw(out, memory.data() + kAttributesHead - 2, memory.size() - size_t(kAttributesHead - 2));
    }
    return out;
}

void ZTTextObject::ReadTable(uint32_t tag, int32_t variant, const uint8_t* p, int64_t size) {
    const STable* table = TableOf(tag);
    if (!table || !m_richText || size < 4) return;
    const int64_t count = Get32(p);
    if (count < 0) return;
    int64_t at = 4;
    const bool attributes = table->layout == ELayout::F;
    ZTData& list = m_richText->GetRunList(table->kind);
    if (variant == 1) {
        if (!attributes) return;
        // Only the existing runs take the flags and relative size the base variant leaves out; entry i belongs
        // to the run stored at place i of the base block.
        const auto places = m_storedRunPlaces.find(table->kind);
        ZTData patched = list;
        uint8_t* bytes = patched.GetWritableBytes();
        int64_t offset = 0;
        size_t run = 0;
        const std::vector<SRun> runs = RunsOf(list);
        for (int32_t entry = 0; run < runs.size(); ++entry) {
            if (at + 4 + kVariant1AttributesSize > size || Get32(p + at) != kVariant1AttributesSize) break;
            const uint8_t* stored = p + at + 4;
            at += 4 + kVariant1AttributesSize;
            const bool byPosition = places == m_storedRunPlaces.end() || run >= places->second.size();
            if (!byPosition && places->second[run] != entry) {
                if (places->second[run] < entry) break;  // the places ascend: nothing further matches
                continue;                                 // the entry of a run that was left out
            }
            const SRun& r = runs[run];
            uint8_t* target = bytes + offset;
            std::memcpy(target + kRunHead, stored, 2);
            if (r.size >= kScaleOffset + 8) std::memcpy(target + kRunHead + kScaleOffset, stored + 6, 8);
            const int32_t one = 1;
            std::memcpy(target + 8, &one, 4);
            offset += kRunHead + r.size;
            ++run;
        }
        list = patched;
        return;
    }
    const int32_t textLength = m_richText->GetLength();
    // A run that does not fit is left out alone, and of the rest the most that stand in order and apart are
    // kept: a damaged run costs itself, not the intact runs beside it.
    ZTRichString::RunListCheck check(table->kind, textLength);
    std::vector<std::vector<uint8_t>> offered;
    std::vector<int32_t> offeredPlaces;
    for (int64_t i = 0; i < count && at + 12 <= size; ++i) {
        const int32_t start = Get32(p + at), length = Get32(p + at + 4), stored = Get32(p + at + 8);
        at += 12;
        if (stored < 1) continue;
        const int32_t n = StoredSize(table->layout, p + at, size - at);
        if (n < 0) break;  // the rest cannot be told apart
        const uint8_t* payload = p + at;
        at += n;
        std::vector<uint8_t> memory;
        if (attributes) {
            // The relative size is not stored: 0 in memory.
            PutRaw(memory, payload, kScaleOffset);
            memory.resize(memory.size() + 8, 0);
            PutRaw(memory, payload + kScaleOffset, size_t(n - kScaleOffset));
        } else {
            PutRaw(memory, payload, size_t(n));
        }
        if (!check.Offer(start, length, int32_t(memory.size()))) continue;
        std::vector<uint8_t> run;
        Put32(run, start);
        Put32(run, length);
        Put32(run, tag == 11 ? 0 : 1);
        Put32(run, int32_t(memory.size()));
        run.insert(run.end(), memory.begin(), memory.end());
        offered.push_back(std::move(run));
        offeredPlaces.push_back(int32_t(i));
    }
    ZTData built;
    std::vector<int32_t> places;
    for (size_t k : check.Kept()) {
        built.Append(offered[k].data(), int32_t(offered[k].size()));
        places.push_back(offeredPlaces[k]);
    }
    list = built;
    m_storedRunPlaces[table->kind] = std::move(places);
}

} // namespace Zantor
