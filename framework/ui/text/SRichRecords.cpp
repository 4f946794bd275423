/*
 * Converts rich text records between their structs and little-endian payload bytes, and edits the
 * packed strings of ruby records. Write methods put fields at fixed offsets without checking the
 * room, so the caller must supply a buffer large enough for the record. Read methods go the other
 * way through Padded, which turns missing fields into zeros, and limit counts to both the payload
 * and the struct's arrays. The layout of a record is spelled out in its Write and Read alike, so
 * an offset must change in both.
 */
#include "framework/ui/text/SRichRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/ui/text/RichBytes.h"

namespace Zantor {

using namespace rich;

namespace {

// Bytes of a payload, zero past its end, so that a short payload reads as a record with zeros.
struct Padded {
    const uint8_t* bytes;
    int32_t size;
    // A field counts only when all its bytes are present: with size 3, U16(2) needs 4 bytes and
    // gives 0, not half a value.
    uint16_t U16(int32_t at) const noexcept { return at + 2 <= size ? Get16(bytes + at) : 0; }
    uint32_t U32(int32_t at) const noexcept { return at + 4 <= size ? uint32_t(Get32(bytes + at)) : 0; }
    double F64(int32_t at) const noexcept { return at + 8 <= size ? GetDouble(bytes + at) : 0.0; }
    // Whole units from at that the payload holds, at most limit.
    int32_t UnitsAvailable(int32_t at, int32_t limit) const noexcept {
        // With size 31 and at 26 the result is 2, as the odd last byte is dropped. A payload that
        // ends before at gives a negative count, which the clamp raises to 0.
        return std::clamp((size - at) / 2, 0, limit);
    }
};

// Records are read from bytes that other programs wrote (the clipboard, stored text): their sizes, percentages
// and spacings are kept to what a text input can lay out and draw. A value that is no number reads as 0,
// which every record takes for "not given".
constexpr double kMaxSizeOrPercent = 4096.0;  // points, or percent
constexpr double kMaxSpacing = 16384.0;       // layout units

// NaN needs its own test because it compares false with both limits and would pass through clamp
// unchanged. Infinities do clamp: with limit 4096, minus infinity becomes -4096.
double Bounded(double v, double limit) noexcept { return std::isnan(v) ? 0.0 : std::clamp(v, -limit, limit); }

} // namespace

int32_t SRichCharacterAttributes::GetPayloadSize() const noexcept {
    return kHeadSize + 2 * std::min<int32_t>(faceNameLength, kMaxFaceName);
}

void SRichCharacterAttributes::Write(uint8_t* p) const noexcept {
    // The same cap as in GetPayloadSize, so the stored count, the units written and the computed
    // size agree. A name of 5 units takes bytes 26 to 35.
    const int32_t n = std::min<int32_t>(faceNameLength, kMaxFaceName);
    Put16(p, flags);
    Put16(p + 2, red);
    Put16(p + 4, green);
    Put16(p + 6, blue);
    PutDouble(p + 8, size);
    PutDouble(p + 16, scale);
    Put16(p + 24, uint16_t(n));
    PutUnits(p + 26, faceName, n);
}

void SRichCharacterAttributes::Read(const uint8_t* payload, int32_t payloadSize) noexcept {
    *this = SRichCharacterAttributes();
    const Padded in{payload, payloadSize};
    flags = in.U16(0);
    red = in.U16(2);
    green = in.U16(4);
    blue = in.U16(6);
    size = Bounded(in.F64(8), kMaxSizeOrPercent);
    scale = Bounded(in.F64(16), kMaxSizeOrPercent);
    // The stored count is trusted only as far as the bytes go: a 30-byte payload that claims 5
    // units has room for (30 - 26) / 2 = 2, so 2 are read.
    const int32_t n = std::min<int32_t>(in.U16(24), in.UnitsAvailable(26, kMaxFaceName));
    faceNameLength = uint16_t(n);
    GetUnits(faceName, payload + 26, n);
}

// Cuts a name longer than kMaxFaceName and zeroes the rest of the array, so nothing of an earlier,
// longer name remains. A name that fills the array has no terminator; faceNameLength alone marks
// its end.
void SRichCharacterAttributes::SetFaceName(const ZTString& name) {
    const int32_t n = std::min(name.GetLength(), kMaxFaceName);
    std::copy_n(name.GetBuffer(), n, faceName);
    std::fill(faceName + n, faceName + kMaxFaceName, u'\0');
    faceNameLength = uint16_t(n);
}

ZTString SRichCharacterAttributes::GetFaceName() const {
    return ZTString(faceName, std::min<int32_t>(faceNameLength, kMaxFaceName));
}

// There is room for one entry even when there are none: 0 and 1 entries both give 36 bytes, and 3
// give 32 + 12 = 44.
int32_t SRichParagraphSettings::GetPayloadSize() const noexcept {
    const int32_t n = std::min<int32_t>(entryCount, kMaxEntries);
    return n < 2 ? 36 : 32 + 4 * n;
}

void SRichParagraphSettings::Write(uint8_t* p) const noexcept {
    std::memcpy(p, reserved, sizeof reserved);
    PutDouble(p + 12, lineSpace);
    PutDouble(p + 20, secondValue);
    Put16(p + 28, alignment);
    Put16(p + 30, uint16_t(std::min<int32_t>(entryCount, kMaxEntries)));
    // Taken from the payload size rather than entryCount, so with no entries the slot for
    // entries[0] is still written while the stored count stays 0.
    const int32_t stored = (GetPayloadSize() - 32) / 4;
    for (int32_t i = 0; i < stored; ++i) Put32(p + 32 + 4 * i, int32_t(entries[i]));
}

void SRichParagraphSettings::Read(const uint8_t* payload, int32_t size) noexcept {
    *this = SRichParagraphSettings();
    const Padded in{payload, size};
    // The size test keeps a negative size from turning into a huge size_t. A payload under 12
    // bytes fills just the front of reserved.
    if (size > 0) std::memcpy(reserved, payload, size_t(std::min(size, 12)));
    lineSpace = Bounded(in.F64(12), kMaxSpacing);
    secondValue = Bounded(in.F64(20), kMaxSpacing);
    alignment = in.U16(28);
    entryCount = uint16_t(std::min<int32_t>(in.U16(30), kMaxEntries));
    // Entries are loaded by the room in the payload, whatever the count says, which also brings
    // back the single slot written for a count of 0.
    const int32_t stored = std::clamp((size - 32) / 4, 0, kMaxEntries);
    for (int32_t i = 0; i < stored; ++i) entries[i] = in.U32(32 + 4 * i);
    // Lowers the count to the entries really present: a 40-byte payload claiming 5 entries holds
    // (40 - 32) / 4 = 2, so the count becomes 2.
    entryCount = uint16_t(std::min<int32_t>(entryCount, std::max(stored, 0)));
}

// Text and face name share one buffer, and the text takes its units first; the face name gets at
// most what is left.
int32_t SRichRubyRecord::GetPayloadSize() const noexcept {
    const int32_t t = std::clamp<int32_t>(textLength, 0, kBufferUnits);
    const int32_t f = std::clamp<int32_t>(faceNameLength, 0, kBufferUnits - t);
    return kHeadSize + 2 * (t + f);
}

void SRichRubyRecord::Write(uint8_t* p) const noexcept {
    Put16(p, flags);
    Put16(p + 2, size);
    Put16(p + 4, uint16_t(firstLength));
    Put16(p + 6, uint16_t(secondLength));
    Put16(p + 8, uint16_t(placementValue));
    Put16(p + 10, uint16_t(textLength));
    Put16(p + 12, uint16_t(faceNameLength));
    // The text and the face name lie end to end in buffer, so a single copy writes both.
    PutUnits(p + kHeadSize, buffer, (GetPayloadSize() - kHeadSize) / 2);
}

void SRichRubyRecord::Read(const uint8_t* payload, int32_t payloadSize) noexcept {
    *this = SRichRubyRecord();
    const Padded in{payload, payloadSize};
    flags = in.U16(0);
    size = in.U16(2);
    firstLength = int16_t(in.U16(4));
    secondLength = int16_t(in.U16(6));
    placementValue = int16_t(in.U16(8));
    const int32_t available = in.UnitsAvailable(kHeadSize, kBufferUnits);
    // The lengths are signed 16-bit values, so 0xFFFF reads as -1 and is raised to 0. The text is
    // served first: with 10 units available, a text of 8 and a face name of 5 become 8 and 2.
    const int32_t t = std::clamp<int32_t>(int16_t(in.U16(10)), 0, available);
    const int32_t f = std::clamp<int32_t>(int16_t(in.U16(12)), 0, available - t);
    textLength = int16_t(t);
    faceNameLength = int16_t(f);
    GetUnits(buffer, payload + kHeadSize, t + f);
}

// The layout is HeadBytes opaque bytes, a 16-bit count, then the units. With a head of 18 bytes
// the count is at 18 and the units start at 20.
template <int32_t HeadBytes>
void SRichCountedUnits<HeadBytes>::Write(uint8_t* p) const noexcept {
    std::memcpy(p, head, size_t(HeadBytes));
    Put16(p + HeadBytes, uint16_t(Count()));
    PutUnits(p + HeadBytes + 2, units, Count());
}

template <int32_t HeadBytes>
void SRichCountedUnits<HeadBytes>::Read(const uint8_t* payload, int32_t size) noexcept {
    *this = SRichCountedUnits();
    const Padded in{payload, size};
    // The head is copied as it is, and a short payload fills only its front. The HeadBytes test
    // skips the copy for the variant without a head.
    if (size > 0 && HeadBytes > 0) std::memcpy(head, payload, size_t(std::min(size, HeadBytes)));
    const int32_t n = std::min<int32_t>(in.U16(HeadBytes), in.UnitsAvailable(HeadBytes + 2, kMaxUnits));
    count = uint16_t(n);
    rich::GetUnits(units, payload + HeadBytes + 2, n);
}

template <int32_t HeadBytes>
void SRichCountedUnits<HeadBytes>::SetUnits(const ZTString& text) {
    const int32_t n = std::min(text.GetLength(), kMaxUnits);
    std::copy_n(text.GetBuffer(), n, units);
    std::fill(units + n, units + kMaxUnits, u'\0');
    count = uint16_t(n);
}

// The member templates are defined in this source file, so other sources can link only against the
// head sizes instantiated here; a new size needs its own line.
template struct SRichCountedUnits<0>;
template struct SRichCountedUnits<18>;
template struct SRichCountedUnits<16>;

// The doubles sit at offsets 2 and 10, which are not aligned for a double; PutDouble writes single
// bytes, so that doesn't matter.
void SRichParagraphLineSpacing::Write(uint8_t* p) const noexcept {
    Put16(p, mode);
    PutDouble(p + 2, length);
    PutDouble(p + 10, percent);
}

void SRichParagraphLineSpacing::Read(const uint8_t* payload, int32_t size) noexcept {
    const Padded in{payload, size};
    mode = in.U16(0);
    length = Bounded(in.F64(2), kMaxSpacing);
    percent = Bounded(in.F64(10), kMaxSizeOrPercent);
}

// Rich ruby records.

bool RubyRecordSetText(SRichRubyRecord& record, const ZTString& text) {
    const int32_t n = text.GetLength();
    const int32_t face = std::clamp<int32_t>(record.faceNameLength, 0, SRichRubyRecord::kMaxFaceName);
    const int32_t oldText = std::clamp<int32_t>(record.textLength, 0, SRichRubyRecord::kBufferUnits - face);
    // Checked before anything is moved, so a refused text leaves the record as it was.
    if (n > SRichRubyRecord::kMaxText || n + face > SRichRubyRecord::kBufferUnits) return false;
    // The face name must move before the new text is copied over its old place, and memmove is
    // needed because the two places can overlap. Going from 4 to 6 text units with a face name of
    // 3, units 4 to 6 move to 6 to 8.
    std::memmove(record.buffer + n, record.buffer + oldText, size_t(face) * 2);
    std::copy_n(text.GetBuffer(), n, record.buffer);
    record.textLength = int16_t(n);
    return true;
}

bool RubyRecordGetText(const SRichRubyRecord& record, ZTString& out) {
    if (record.textLength <= 0) {
        out.Clear();
        return false;
    }
    out.Assign(record.buffer, std::min<int32_t>(record.textLength, SRichRubyRecord::kBufferUnits));
    return true;
}

// The name goes right behind the text, so the text stays where it is. A name that is too long, or
// doesn't fit behind the text, returns false and changes nothing.
bool RubyRecordSetFaceName(SRichRubyRecord& record, const ZTString& name) {
    const int32_t n = name.GetLength();
    const int32_t text = std::clamp<int32_t>(record.textLength, 0, SRichRubyRecord::kBufferUnits);
    if (n > SRichRubyRecord::kMaxFaceName || text + n > SRichRubyRecord::kBufferUnits) return false;
    std::copy_n(name.GetBuffer(), n, record.buffer + text);
    record.faceNameLength = int16_t(n);
    return true;
}

bool RubyRecordGetFaceName(const SRichRubyRecord& record, ZTString& out) {
    const int32_t text = std::clamp<int32_t>(record.textLength, 0, SRichRubyRecord::kBufferUnits);
    // A text that fills the buffer leaves 0 units here, which is reported as no face name, as is a
    // negative length.
    const int32_t n = std::min<int32_t>(record.faceNameLength, SRichRubyRecord::kBufferUnits - text);
    if (n <= 0) {
        out.Clear();
        return false;
    }
    out.Assign(record.buffer + text, n);
    return true;
}

// Alignment is held in the two lowest bits of flags and the rest is kept. The value is not masked,
// so it must be 0 to 3: flags 14 with value 1 become 12 | 1 = 13.
void RubyRecordSetAlignment(SRichRubyRecord& record, int value) {
    record.flags = uint16_t((record.flags & ~3u) | unsigned(value));
}

int RubyRecordGetAlignment(const SRichRubyRecord& record) { return record.flags & 3; }

// The mode is held in bits 2 and 3 and is passed already in place, as 0, 4, 8 or 12. Flags 13 with
// mode 4 become 1 | 4 = 5.
void RubyRecordSetPlacementMode(SRichRubyRecord& record, int value) {
    record.flags = uint16_t((record.flags & ~12u) | unsigned(value));
}

// Returned without shifting, so the result can go straight back into RubyRecordSetPlacementMode.
int RubyRecordGetPlacementMode(const SRichRubyRecord& record) { return record.flags & 12; }

} // namespace Zantor
