#pragma once
// A ruby record as the composer reads it. The record's lengths come from documents and the clipboard:
// a text or face name whose length is negative, a face name over 200 units, or a text and face name
// that do not fit the record's 499 units together read as empty, and nothing is read past the record.
#include <cstdint>

#include "framework/foundation/ZTString.h"
#include "framework/ui/text/SRichRecords.h"

namespace Zantor {

struct SQVRubyRecord {
    uint16_t flags = 0;
    int32_t sizePercentage = 0;
    int32_t shift = 0;
    int32_t gap = 0;
    int32_t characterSpacing = 0;
    ZTString text;
    ZTString faceName;
};

// False when the payload is too short for the record's head.
bool ReadRubyRecordPayload(const uint8_t* payload, int32_t size, SQVRubyRecord& out);
SQVRubyRecord ReadRubyRecord(const SRichRubyRecord& record);

} // namespace Zantor
