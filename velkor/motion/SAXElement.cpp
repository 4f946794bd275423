/*
 * Keeps attribute texts as the bytes they arrived in and converts them only when a getter asks.
 * The number getters first fetch the text through GetAttribute, then parse it to an exact
 * fraction, so a missing attribute and an unreadable number both return false with the caller's
 * value untouched. Matrix texts take another path, through a stream that reads doubles directly.
 */
#include "velkor/motion/SAXElement.h"

#include <locale>
#include <sstream>

#include <boost/rational.hpp>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"

namespace Velkor {

namespace {

bool ParseFraction(const Zantor::ZTString& text, Zantor::ZTRational& out) { return Zantor::ParseDecimal(out, text); }

} // namespace

void SAXElement::AddAttribute(std::string attributeName, std::string attributeValue) {
    attributes.push_back(std::make_shared<SAXAttribute>(SAXAttribute{std::move(attributeName), std::move(attributeValue)}));
}

bool SAXElement::GetAttribute(const char* attributeName, Zantor::ZTString& out) const {
    for (const auto& attribute : attributes) {
        // The list is public and may hold null entries, which are passed over; names compare byte
        // for byte, so case matters.
        if (!attribute || attribute->name != attributeName) continue;
        const std::string& bytes = attribute->value;
        try {
            // Decoded into a local, so out is assigned only once the whole conversion has
            // succeeded; a throw goes to the fallback.
            Zantor::ZTString decoded;
            Zantor::UTF8ToString(decoded, bytes.data(), int32_t(bytes.size()));
            out = decoded;
        } catch (const Zantor::ZTException&) {
            Zantor::DecodeTextBytes(out, bytes.data(), int32_t(bytes.size()));
        }
        return true;
    }
    return false;
}

bool SAXElement::GetAttributeAsDouble(const char* attributeName, double& out) const {
    Zantor::ZTString text;
    Zantor::ZTRational value;
    if (!GetAttribute(attributeName, text) || !ParseFraction(text, value)) return false;
    // Both parts are converted before dividing: 3/2 gives 1.5, where integer division would give
    // 1.
    out = double(static_cast<long double>(value.numerator()) / static_cast<long double>(value.denominator()));
    return true;
}

bool SAXElement::GetAttributeAsInt(const char* attributeName, int32_t& out) const {
    Zantor::ZTString text;
    return GetAttribute(attributeName, text) && ParseInteger(text, out);
}

bool SAXElement::GetAttributeAsBool(const char* attributeName, bool& out) const {
    Zantor::ZTString text;
    if (!GetAttribute(attributeName, text)) return false;
    // "true" or "1" still counts as found, but sets false.
    out = text.GetView() == u"True";
    return true;
}

double ParseDouble(const Zantor::ZTString& text) {
    Zantor::ZTRational value;
    if (!ParseFraction(text, value)) return 0.0;
    return double(static_cast<long double>(value.numerator()) / static_cast<long double>(value.denominator()));
}

bool ParseInteger(const Zantor::ZTString& text, int32_t& out) {
    Zantor::ZTRational value;
    if (!ParseFraction(text, value)) return false;
    // Integer division drops the fraction: -11/4 gives -2.
    out = int32_t(value.numerator() / value.denominator());
    return true;
}

std::array<double, 16> ParseMatrix44(const Zantor::ZTString& text, size_t* numbersRead) {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Zantor::ZTData bytes;
    Zantor::StringToUTF8(bytes, text);
    std::istringstream in(std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize())));
    // Keeps the point as decimal separator whatever the global locale is.
    in.imbue(std::locale::classic());
    size_t i = 0;
    // i advances only after a successful read: "2 3 x" sets m[0] and m[1], leaves the rest as
    // identity and counts 2. A 17th number overwrites m[0] and counts 17.
    for (double v; in >> v; ++i) m[i % 16] = v;
    if (numbersRead) *numbersRead = i;
    return m;
}

} // namespace Velkor
