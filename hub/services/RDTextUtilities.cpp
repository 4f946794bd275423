#include "hub/services/RDTextUtilities.h"

#include <xercesc/dom/DOM.hpp>

#include <algorithm>

#include <boost/rational.hpp>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/ui/view/ZTView.h"

namespace Zantor::Rhodane {

namespace {

int HexValue(char16_t unit, bool lowerCase) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    if (lowerCase && unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    return -1;
}

bool Decode(ZTString& out, const ZTString& input, bool lenient) {
    const std::u16string_view in = input.GetView();
    std::u16string result;
    result.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        if (in[i] != u'%') {
            result += in[i++];
            continue;
        }
        if (i + 3 > in.size()) {
            out.Clear();
            return false;
        }
        const int high = HexValue(in[i + 1], !lenient), low = HexValue(in[i + 2], !lenient);
        if (lenient && (high < 0 || low < 0)) {
            result += in[i++];
            continue;
        }
        result += char16_t(std::max(high, 0) * 16 + std::max(low, 0));
        i += 3;
    }
    out = ZTString(std::u16string_view(result));
    return true;
}

bool ToInt(int32_t& out, const ZTString& text) {
    ZTRational value(0);
    if (!ParseDecimal(value, text)) return false;
    out = int32_t(value.numerator() / value.denominator());
    return true;
}

} // namespace

bool PercentDecode(ZTString& out, const ZTString& input) { return Decode(out, input, false); }

bool PercentDecodeLenient(ZTString& out, const ZTString& input) { return Decode(out, input, true); }

bool EscapeXmlText(ZTString& out, const ZTString& input) {
    std::u16string result;
    for (char16_t unit : input.GetView()) {
        if (unit == u'<')
            result += u"&lt;";
        else if (unit == u'>')
            result += u"&gt;";
        else if (unit == u'&')
            result += u"&amp;";
        else
            result += unit;
    }
    out = ZTString(std::u16string_view(result));
    return true;
}

bool FindTextInBytes(const ZTData& buffer, SRange& out, SRange range, const ZTString& pattern) {
    const int32_t n = pattern.GetLength();
    if (n == 0) return false;
    if (!range.Intersect(SRange{0, buffer.GetSize()}) || range.IsEmpty()) return false;
    const uint8_t* bytes = buffer.GetBytes();
    const char16_t* units = pattern.GetBuffer();
    for (int64_t at = range.start; at + n <= int64_t(range.start) + range.length; ++at) {
        int32_t k = 0;
        while (k < n && units[k] == bytes[at + k]) ++k;
        if (k == n) {
            out = SRange{int32_t(at), n};
            return true;
        }
    }
    return false;
}

void ParseDateTimeText(SDateTimeFields& out, const ZTString& text) {
    ZTStringList halves, date, time;
    ZTString::Split(halves, text, ZTString(" "));
    if (halves.size() != 2) return;
    ZTString::Split(date, *halves[0], ZTString("/"));
    ZTString::Split(time, *halves[1], ZTString(":"));
    if (date.size() != 3 || time.size() != 3) return;
    SDateTimeFields f;
    if (!ToInt(f.year, *date[0]) || !ToInt(f.month, *date[1]) || !ToInt(f.day, *date[2]) ||
        !ToInt(f.hour, *time[0]) || !ToInt(f.minute, *time[1]) || !ToInt(f.second, *time[2]))
        return;
    out = f;
}

void ReadXmlDocumentVersion(ZTString& out, const ZTString& path) {
    out = ZTString("100");
    if (!PathExists(path)) return;
    try {
        auto parser = CreateXmlParser();
        xercesc::DOMDocument* document = parser->ParseFile(path);
        if (!document) return;
        if (const xercesc::DOMElement* root = document->getDocumentElement()) {
            ZTString version;
            ReadXMLAttribute(version, root, "version");
            if (version.GetLength() > 20000) version = ZTString(version.GetView().substr(0, 20000));
            out = version;
        }
        document->release();
    } catch (...) {
    }
}

void FitItemWidths(std::vector<AreaItemSlot>& items, int32_t left, int32_t right) {
    int64_t overflow = -(int64_t(right) - left);
    for (const auto& item : items) overflow += int64_t(item.gap) + item.width;
    for (size_t i = items.size(); overflow > 0 && i-- > 0;) {
        AreaItemSlot& item = items[i];
        if (item.width <= item.minimumWidth) continue;
        const int64_t give = std::min<int64_t>(overflow, int64_t(item.width) - item.minimumWidth);
        item.width -= int32_t(give);
        overflow -= give;
    }
    int32_t x = left;
    for (const auto& item : items) {
        if (!item.control) continue;
        SRect frame = item.control->GetFrame();
        if (item.leftAnchored) {
            frame.left = x + item.gap;
            frame.right = frame.left + item.width;
            x = frame.right;
        }
        item.control->SetFrame(frame);
    }
    x = right;
    for (size_t i = items.size(); i-- > 0;) {
        const AreaItemSlot& item = items[i];
        if (!item.control) continue;
        SRect frame = item.control->GetFrame();
        if (!item.leftAnchored) {
            frame.right = x;
            frame.left = x - item.width;
            x = frame.left - item.gap;
        }
        item.control->SetFrame(frame);
    }
}

} // namespace Zantor::Rhodane
