#include "hub/browser/RDPageBridge.h"

namespace Zantor::Rhodane {

void QuoteBridgeArgument(ZTString& out, const ZTString& argument) {
    std::u16string quoted(1, u'"');
    for (char16_t unit : argument.GetView()) {
        if (unit == u' ' || unit == u'"' || unit == u'\\') quoted += u'\\';
        quoted += unit;
    }
    quoted += u'"';
    out = ZTString(std::u16string_view(quoted));
}

void SplitBridgeLine(ZTStringList& words, const ZTString& line) {
    words.clear();
    ZTString::Split(words, line, ZTString(" "));
}

bool IsBridgeName(const ZTString& word, const char* name) { return ZTString::IsEqual(word, ZTString(name), 1); }

bool SplitUrlScheme(const ZTString& url, ZTString& scheme, ZTString& rest) {
    const std::u16string_view text = url.GetView();
    const size_t at = text.find(u"://");
    if (at == std::u16string_view::npos) return false;
    scheme = ZTString(text.substr(0, at));
    rest = ZTString(text.substr(at + 3));
    return true;
}

bool IsFileUrl(const ZTString& url) {
    ZTString scheme, rest;
    return SplitUrlScheme(url, scheme, rest) && scheme.GetView() == u"file";
}

void BuildPageCallParameters(PageCallParameters& out, const ZTString& path) {
    out.clear();
    out.push_back(std::make_shared<const ZTString>(kPageCommandNameKey));
    const std::u16string_view text = path.GetView();
    size_t start = 0;
    while (true) {
        const size_t slash = text.find(u'/', start);
        out.push_back(std::make_shared<const ZTString>(text.substr(start, slash == std::u16string_view::npos
                                                                              ? std::u16string_view::npos
                                                                              : slash - start)));
        if (slash == std::u16string_view::npos) break;
        start = slash + 1;
    }
}

} // namespace Zantor::Rhodane
