#pragma once
// Payload records of the attribute runs of attributed text. Each record is written to and read from
// its payload bytes field by field, little-endian; Read trusts a count or length inside the bytes only
// as far as the bytes and the record's own buffer reach, and leaves what the bytes do not hold zero.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor {

// Kinds 1 and 13.
struct SRichCharacterAttributes {
    static constexpr int32_t kMaxFaceName = 499;
    static constexpr int32_t kHeadSize = 26;
    static constexpr uint16_t kStyleBits = 0xFF;
    static constexpr uint16_t kColorSet = 0x100;
    static constexpr uint16_t kSizeIsPercent = 0x200;
    static constexpr uint16_t kSizeUnused = 0x400;
    static constexpr uint16_t kFaceUnused = 0x800;
    static constexpr uint16_t kScaleApplied = 0x1000;

    uint16_t flags = 0;
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    double size = 0;
    double scale = 0;
    uint16_t faceNameLength = 0;
    char16_t faceName[kMaxFaceName] = {};

    int32_t GetPayloadSize() const noexcept;
    // Writes GetPayloadSize() bytes.
    void Write(uint8_t* payload) const noexcept;
    void Read(const uint8_t* payload, int32_t size) noexcept;
    // Cut to kMaxFaceName units.
    void SetFaceName(const ZTString& name);
    ZTString GetFaceName() const;
};

// Kind 8, and the whole-text paragraph settings.
struct SRichParagraphSettings {
    static constexpr int32_t kMaxEntries = 100;

    uint8_t reserved[12] = {};
    double lineSpace = 0;
    double secondValue = 0;
    uint16_t alignment = 0;
    uint16_t entryCount = 0;
    uint32_t entries[kMaxEntries] = {};

    // 36 below two entries, else 32 + 4 x count (count cut to kMaxEntries).
    int32_t GetPayloadSize() const noexcept;
    void Write(uint8_t* payload) const noexcept;
    void Read(const uint8_t* payload, int32_t size) noexcept;
};

// Kind 10 and the default rich ruby: the ruby text, then the face name, in one buffer.
struct SRichRubyRecord {
    static constexpr int32_t kBufferUnits = 499;
    static constexpr int32_t kMaxText = 200;
    static constexpr int32_t kMaxFaceName = 200;
    static constexpr int32_t kHeadSize = 14;

    uint16_t flags = 0;
    uint16_t size = 0;
    int16_t firstLength = 0;
    int16_t secondLength = 0;
    int16_t placementValue = 0;
    int16_t textLength = 0;
    int16_t faceNameLength = 0;
    char16_t buffer[kBufferUnits] = {};

    int32_t GetPayloadSize() const noexcept;
    void Write(uint8_t* payload) const noexcept;
    void Read(const uint8_t* payload, int32_t size) noexcept;
};

// Kinds 4 (text value), 7 (unit run) and 9 (ruby): an opaque head, a 16-bit count and that many units.
template <int32_t HeadBytes>
struct SRichCountedUnits {
    static constexpr int32_t kHeadBytes = HeadBytes;
    static constexpr int32_t kMaxUnits = 499;

    uint8_t head[HeadBytes > 0 ? HeadBytes : 1] = {};
    uint16_t count = 0;
    char16_t units[kMaxUnits] = {};

    int32_t GetPayloadSize() const noexcept { return HeadBytes + 2 + 2 * Count(); }
    void Write(uint8_t* payload) const noexcept;
    void Read(const uint8_t* payload, int32_t size) noexcept;
    void SetUnits(const ZTString& text);
    ZTString GetUnits() const { return ZTString(units, Count()); }
    int32_t Count() const noexcept { return count < kMaxUnits ? count : kMaxUnits; }
};
using SRichTextValue = SRichCountedUnits<0>;
using SRichUnitRun = SRichCountedUnits<18>;
// Its first 16-bit value (head bytes 0 and 1) is the ruby kind; 1 is emphasis marks.
using SRichRuby = SRichCountedUnits<16>;

// Kind 15.
struct SRichParagraphLineSpacing {
    static constexpr int32_t kPayloadSize = 18;
    uint16_t mode = 0;
    double length = 0;
    double percent = 0;

    void Write(uint8_t* payload) const noexcept;
    void Read(const uint8_t* payload, int32_t size) noexcept;
};

// Kind 5: the head of an inline object record; the data follows from kHeadSize.
struct SRichInlineObjectHead {
    static constexpr int32_t kHeadSize = 36;
    static constexpr int32_t kMinPayload = 40;
    static constexpr int32_t kFrameSwitchOffset = 24;
    static constexpr int32_t kDataLengthOffset = 32;
};

// Rich ruby record access. Text and face name are refused (false, record unchanged) past 200 units
// each or 499 together.
bool RubyRecordSetText(SRichRubyRecord& record, const ZTString& text);
bool RubyRecordGetText(const SRichRubyRecord& record, ZTString& out);
bool RubyRecordSetFaceName(SRichRubyRecord& record, const ZTString& name);
bool RubyRecordGetFaceName(const SRichRubyRecord& record, ZTString& out);
// The value is not masked: callers pass 0 to 3.
void RubyRecordSetAlignment(SRichRubyRecord& record, int value);
int RubyRecordGetAlignment(const SRichRubyRecord& record);
// The value comes shifted: 0, 4, 8 or 12.
void RubyRecordSetPlacementMode(SRichRubyRecord& record, int value);
int RubyRecordGetPlacementMode(const SRichRubyRecord& record);

} // namespace Zantor
