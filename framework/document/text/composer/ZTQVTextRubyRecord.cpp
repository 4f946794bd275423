/*
 * Turns a ruby record, given as a struct or as raw payload bytes, into the composer's own struct.
 * Both readers end in Take, which checks the stored lengths against the record's buffer before it
 * asks for a string.
 */
#include "framework/document/text/composer/ZTQVTextRubyRecord.h"

#include <algorithm>

namespace Zantor {

namespace {

// Low byte first and signed: the bytes FF FF give -1, which Take reads as empty.
int16_t Get16(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }

// The record's fields with the stored lengths as they were, before any clamping.
SQVRubyRecord Take(const SRichRubyRecord& record, int32_t textLength, int32_t faceLength) {
    SQVRubyRecord out;
    out.flags = record.flags;
    out.sizePercentage = int16_t(record.size);
    out.shift = record.firstLength;
    out.gap = record.secondLength;
    out.characterSpacing = record.placementValue;
    constexpr int32_t kUnits = SRichRubyRecord::kBufferUnits;
    const bool textFits = textLength > 0 && textLength <= kUnits;
    if (textFits) RubyRecordGetText(record, out.text);
    // A text too long to be read still counts here, so a stored length of 600 drops the face name
    // as well.
    const int32_t before = std::max(textLength, 0);
    const bool faceFits = faceLength > 0 && faceLength <= SRichRubyRecord::kMaxFaceName && before + faceLength <= kUnits;
    if (faceFits) RubyRecordGetFaceName(record, out.faceName);
    // What the record's accessors cut short is no name at all.
    if (out.faceName.GetLength() != (faceFits ? faceLength : 0)) out.faceName.Clear();
    if (out.text.GetLength() != (textFits ? textLength : 0)) out.text.Clear();
    return out;
}

} // namespace

bool ReadRubyRecordPayload(const uint8_t* payload, int32_t size, SQVRubyRecord& out) {
    if (!payload || size < SRichRubyRecord::kHeadSize) return false;
    SRichRubyRecord record;
    record.Read(payload, size);
    // The lengths are passed as stored, straight from the bytes; a payload refused above leaves
    // out untouched.
    out = Take(record, Get16(payload + 10), Get16(payload + 12));
    return true;
}

SQVRubyRecord ReadRubyRecord(const SRichRubyRecord& record) {
    return Take(record, record.textLength, record.faceNameLength);
}

} // namespace Zantor
