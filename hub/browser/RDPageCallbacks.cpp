#include "hub/browser/RDPageCallbacks.h"

#include <cmath>
#include <limits>

#include "framework/foundation/ZTException.h"
#include "framework/ui/view/ZTView.h"
#include "framework/ui/view/ZTViewProperties.h"
#include "hub/browser/RDWebViewContainerView.h"

namespace Zantor::Rhodane {

std::shared_ptr<PageCallbackTable> GetPageCallbackTable(const std::shared_ptr<ZTView>& container) {
    if (!container) return nullptr;
    std::shared_ptr<PageCallbackTable> table;
    if (container->GetVault().GetTyped(PropPageCallbackTable, table) && table) return table;
    table = std::make_shared<PageCallbackTable>(11);
    container->GetVault().SetTyped(PropPageCallbackTable, table);
    return table;
}

void SetPageCallback(const std::shared_ptr<ZTView>& container, const ZTString& name, PageCommandHandler handler) {
    if (auto table = GetPageCallbackTable(container)) (*table)[name] = std::move(handler);
}

void SetPageCommandHandler(const std::shared_ptr<ZTView>& container, PageCommandHandler handler) {
    SetPageCallback(container, ZTString(kPageFallbackKey), std::move(handler));
}

uint32_t DispatchPageCommand(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters,
                             const ZTString& name) {
    auto table = GetPageCallbackTable(container);
    if (!table) return 0;
    auto it = table->find(name);
    if (it == table->end()) it = table->find(ZTString(kPageFallbackKey));
    if (it == table->end() || !it->second) return 0;
    // A copy, so that a handler that registers commands does not run a destroyed function object.
    const PageCommandHandler handler = it->second;
    return handler(container, parameters);
}

bool FindPageParameter(ZTString& out, const PageCallParameters& parameters, const ZTString& key) {
    out.Clear();
    // Key positions: 0 (the command-name key), then 2, 4, ... (the URL's keys).
    for (size_t i = 0; i + 1 < parameters.size(); i += 2) {
        if (!parameters[i] || !ZTString::IsEqual(*parameters[i], key)) continue;
        if (parameters[i + 1]) out = *parameters[i + 1];
        return true;
    }
    return false;
}

bool GetPageCommandName(ZTString& out, const PageCallParameters& parameters) {
    return FindPageParameter(out, parameters, ZTString(kPageCommandNameKey));
}

bool GetPageCallbackName(ZTString& out, const PageCallParameters& parameters) {
    return FindPageParameter(out, parameters, ZTString("callback"));
}

bool CallPageFunction(const std::shared_ptr<ZTView>& container, ZTString& result, const ZTString& function,
                      const std::vector<std::shared_ptr<ZTString>>& arguments) {
    std::weak_ptr<ZTView> weak;
    auto browser = GetViewLinkedView(weak, container, PropBrowserView) ? weak.lock() : nullptr;
    result.Clear();
    if (!browser) return false;
    ZTString command("call "), quoted;
    QuoteBridgeArgument(quoted, function);
    command.Append(quoted);
    command.Append(ZTString(" "));
    bool first = true;
    for (const auto& argument : arguments) {
        if (!argument) continue;
        if (!first) command.Append(ZTString(" "));
        first = false;
        QuoteBridgeArgument(quoted, *argument);
        command.Append(quoted);
    }
    ZTString reply;
    try {
        if (browser->SendBoardCommand(reply, command) == 0) return false;
    } catch (const ZTException&) {
        // The board library reports a call the page never answered as a failed one.
        return false;
    }
    result = reply;
    return true;
}

namespace {
void CallWithoutArguments(const std::shared_ptr<ZTView>& container, const char* function) {
    ZTString ignored;
    CallPageFunction(container, ignored, ZTString(function), {});
}
} // namespace

void NotifyPageInitializeComplete(const std::shared_ptr<ZTView>& container) {
    CallWithoutArguments(container, "initializeComplete");
}
void NotifyPageAfterLogin(const std::shared_ptr<ZTView>& container) { CallWithoutArguments(container, "afterLogin"); }
void NotifyPageAfterLogout(const std::shared_ptr<ZTView>& container) { CallWithoutArguments(container, "afterLogout"); }
void NotifyPageFinishInstall(const std::shared_ptr<ZTView>& container) { CallWithoutArguments(container, "finInstall"); }

bool SplitQuotedCommaList(ZTStringList& fields, const ZTString& text) {
    fields.clear();
    const std::u16string_view in = text.GetView();
    std::u16string field;
    bool quoted = false;
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t unit = in[i];
        if (quoted) {
            if (unit != u'"') {
                field += unit;
            } else if (i + 1 < in.size() && in[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (unit == u'"') {
            quoted = true;
        } else if (unit == u',') {
            fields.push_back(std::make_shared<ZTString>(std::u16string_view(field)));
            field.clear();
        } else {
            field += unit;
        }
    }
    fields.push_back(std::make_shared<ZTString>(std::u16string_view(field)));
    return !quoted;
}

} // namespace Zantor::Rhodane

namespace Zantor {

uint32_t DoubleToUInt32Saturated(double value) {
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    // Out of the 64-bit range (and NaN) the conversion would be undefined.
    if (!(value > -9223372036854775808.0)) return 0;
    return uint32_t(uint64_t(int64_t(value)));
}

} // namespace Zantor
