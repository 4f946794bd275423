#pragma once
// The page-call API of every web view: the table of page command handlers kept on a container view,
// the dispatch of a page call into it, the readers of a call's parameters, and the calls of page
// functions with their answers.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "framework/foundation/ZTString.h"
#include "hub/browser/RDPageBridge.h"

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

// Nonzero: the call was handled.
using PageCommandHandler = std::function<uint32_t(const std::shared_ptr<ZTView>& container, const PageCallParameters&)>;
using PageCallbackTable = std::unordered_map<ZTString, PageCommandHandler, ZTStringHash, ZTStringEqual>;

// The key of the handler that receives every call without an entry of its own.
constexpr const char* kPageFallbackKey = "10EC165F-D53F-4A98-A220-CFE8E6609E23";

// Created and stored on the container the first time; empty for an empty container.
std::shared_ptr<PageCallbackTable> GetPageCallbackTable(const std::shared_ptr<ZTView>& container);
void SetPageCallback(const std::shared_ptr<ZTView>& container, const ZTString& name, PageCommandHandler handler);
void SetPageCommandHandler(const std::shared_ptr<ZTView>& container, PageCommandHandler handler);
// The handler's result; 0 when neither the name nor the fallback has a handler.
uint32_t DispatchPageCommand(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters,
                             const ZTString& name);

// The value after the key. Keys stand only at key positions (the command-name key first, then every
// second element after the command name), so a value that looks like a key is never taken for one.
bool FindPageParameter(ZTString& out, const PageCallParameters& parameters, const ZTString& key);
bool GetPageCommandName(ZTString& out, const PageCallParameters& parameters);
bool GetPageCallbackName(ZTString& out, const PageCallParameters& parameters);

// Sends "call" to the container's browser view; without a live one the result is empty and nothing is
// sent. Empty argument pointers are skipped. False when the page gave no answer (no live view, the
// bridge's wait ran out or its engine ended), apart from an answer that is empty.
bool CallPageFunction(const std::shared_ptr<ZTView>& container, ZTString& result, const ZTString& function,
                      const std::vector<std::shared_ptr<ZTString>>& arguments);
void NotifyPageInitializeComplete(const std::shared_ptr<ZTView>& container);
void NotifyPageAfterLogin(const std::shared_ptr<ZTView>& container);
void NotifyPageAfterLogout(const std::shared_ptr<ZTView>& container);
void NotifyPageFinishInstall(const std::shared_ptr<ZTView>& container);

// A page function's list answer: fields split at commas outside double quotes, a doubled quote inside
// quotes standing for one. False when the text ends inside a quotation (the fields are still given).
bool SplitQuotedCommaList(ZTStringList& fields, const ZTString& text);

} // namespace Zantor::Rhodane

namespace Zantor {
// 0xFFFFFFFF at or above 4294967295; otherwise the low 32 bits of the value truncated toward zero.
uint32_t DoubleToUInt32Saturated(double value);
} // namespace Zantor
