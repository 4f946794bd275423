// Page data: the first byte chooses a bridge notification line (UTF-8, or raw UTF-16 units) (split into words, a page-call URL read
// into its parameters and dispatched to a handler that reads and decodes them, its origin checked), a
// page function's list answer, or a white-list pattern with an address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTString.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageBridge.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/services/RDTextUtilities.h"
#include "hub/services/RDUserFolders.h"

using namespace Zantor;
using namespace Zantor::Rhodane;

namespace {

// UTF-8 text; nothing for bytes that are not UTF-8.
bool Utf8Text(ZTString& out, const uint8_t* data, size_t size) {
    try {
        UTF8ToString(out, data, int32_t(size));
        return true;
    } catch (...) {
        return false;
    }
}

// Units taken two bytes at a time, so that lone surrogates and every other unit reach the readers.
ZTString Text(const uint8_t* data, size_t size) {
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) units += char16_t(data[i] | (data[i + 1] << 8));
    return ZTString(std::u16string_view(units));
}

std::shared_ptr<ZTView> Container() {
    static std::shared_ptr<ZTView> container = [] {
        ZTIdentifierRegistry::Create();
        CreateNamedStrings();
        SetNamedString(InstallHtmlFolderId, ZTString("C:\\program\\HTML"));
        SetNamedString(HtmlFolderId, ZTString("C:\\user\\HTML"));
        auto view = ZTView::Create();
        SetPageCommandHandler(view, [](const std::shared_ptr<ZTView>&, const PageCallParameters& p) -> uint32_t {
            ZTString name, value, decoded;
            GetPageCommandName(name, p);
            GetPageCallbackName(value, p);
            for (const char* key : {"url", "view", "contentId", "uuid"}) {
                if (!FindPageParameter(value, p, ZTString(key))) continue;
                PercentDecode(decoded, value);
                PercentDecodeLenient(decoded, value);
            }
            if (p.size() < 2) std::abort();
            return 1;
        });
        return view;
    }();
    return container;
}

void Notification(const ZTString& line) {
    ZTStringList words;
    SplitBridgeLine(words, line);
    if (words.size() < 2 || !IsBridgeName(*words[0], "willNavigate")) return;
    ZTString scheme, rest;
    const ZTString& url = *words[1];
    IsFileUrl(url);
    if (!SplitUrlScheme(url, scheme, rest)) return;
    IsTrustedPageOrigin(url);
    PageCallParameters parameters;
    BuildPageCallParameters(parameters, rest);
    if (parameters.size() < 2) std::abort();
    DispatchPageCommand(Container(), parameters, *parameters[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0] % 4;
    ++data, --size;
    ZTString text;
    if (mode == 0) {
        if (Utf8Text(text, data, size)) Notification(text);
    } else if (mode == 3) {
        Notification(Text(data, size));
    } else if (mode == 1) {
        ZTStringList fields;
        SplitQuotedCommaList(fields, Text(data, size));
        if (fields.empty()) std::abort();
    } else {
        const std::string input(reinterpret_cast<const char*>(data), size);
        const size_t tab = input.find('\t');
        if (tab == std::string::npos) return 0;
        MatchesUrlPattern(input.substr(0, tab), input.substr(tab + 1));
    }
    return 0;
}
