#pragma once
// Small text operations of the page bridge, the page callbacks and start-up: two decoders of %XX escapes
// (one unit per escape, never joined into UTF-8), an XML text escaper, a search of a text in bytes, a
// date-time parser, the version of a small XML file, and the row fitter of the login area and lists.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/SRange.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

// Fails (false, out empty) only for a "%" with fewer than two units after it; other digits count as 0.
bool PercentDecode(ZTString& out, const ZTString& input);
// Like PercentDecode, but an escape with a digit outside 0-9 and A-F is copied as it stands.
bool PercentDecodeLenient(ZTString& out, const ZTString& input);
// "<", ">" and "&" as entities; quotes stay.
bool EscapeXmlText(ZTString& out, const ZTString& input);
// The first place in range (kept inside the buffer) where the pattern's units equal the bytes.
bool FindTextInBytes(const ZTData& buffer, SRange& out, SRange range, const ZTString& pattern);

// Year, month, day, hour, minute, second.
struct SDateTimeFields {
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
};
// "y/m/d h:m:s"; any other shape leaves out unchanged.
void ParseDateTimeText(SDateTimeFields& out, const ZTString& text);
// The root's "version": "100" for a missing or unreadable file, empty without the attribute.
void ReadXmlDocumentVersion(ZTString& out, const ZTString& path);

// One control of a fitted row.
struct AreaItemSlot {
    std::shared_ptr<ZTView> control;
    int32_t minimumWidth = 0;
    int32_t width = 0;
    int32_t gap = 0;
    int32_t leftAnchored = 0;
};
// Shrinks the widths from the last item while the row overflows, then places the left-anchored controls
// from the left edge and the others from the right edge; tops and bottoms stay.
void FitItemWidths(std::vector<AreaItemSlot>& items, int32_t left, int32_t right);

} // namespace Zantor::Rhodane
