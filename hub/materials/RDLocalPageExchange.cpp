#include "hub/materials/RDLocalPageExchange.h"

#include <limits>
#include <string_view>

#include <boost/rational.hpp>

#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDTextUtilities.h"

namespace Zantor::Rhodane {

namespace {

template <class T>
void Store(const PageViewRef& view, uint32_t key, const T& value) {
    if (auto held = view.lock()) held->GetVault().SetTyped(key, value);
}

template <class T>
bool Load(const PageViewRef& view, uint32_t key, T& out) {
    auto held = view.lock();
    return held && held->GetVault().GetTyped(key, out) != 0;
}

} // namespace

void SetPageText(const PageViewRef& view, uint32_t key, const ZTString& value) { Store(view, key, value); }

ZTString GetPageText(const PageViewRef& view, uint32_t key) {
    ZTString out;
    Load(view, key, out);
    return out;
}

void SetPageUInt(const PageViewRef& view, uint32_t key, uint32_t value) { Store(view, key, value); }

uint32_t GetPageUInt(const PageViewRef& view, uint32_t key) {
    uint32_t out = 0;
    Load(view, key, out);
    return out;
}

void SetPageInt(const PageViewRef& view, uint32_t key, int32_t value) { Store(view, key, value); }

int32_t GetPageInt(const PageViewRef& view, uint32_t key) {
    int32_t out = 0;
    Load(view, key, out);
    return out;
}

void SetPageList(const PageViewRef& view, uint32_t key, const ZTStringListPtr& value) { Store(view, key, value); }

bool GetPageList(const PageViewRef& view, uint32_t key, ZTStringListPtr& out) { return Load(view, key, out); }

void SetPageConstList(const PageViewRef& view, uint32_t key, const ZTConstStringListPtr& value) {
    Store(view, key, value);
}

bool GetPageConstList(const PageViewRef& view, uint32_t key, ZTConstStringListPtr& out) { return Load(view, key, out); }

void ErasePageValues(const PageViewRef& view, std::initializer_list<const ZTIdentifier*> keys) {
    auto held = view.lock();
    if (!held) return;
    for (const ZTIdentifier* key : keys) held->GetVault().Erase(*key);
}

ZTString CallLocalPageWith(const PageViewRef& view, const char* function, const std::vector<ZTString>& arguments) {
    ZTString reply;
    auto held = view.lock();
    if (!held) return reply;
    std::vector<std::shared_ptr<ZTString>> shared;
    shared.reserve(arguments.size());
    for (const ZTString& argument : arguments) shared.push_back(std::make_shared<ZTString>(argument));
    CallPageFunction(held, reply, ZTString(function), shared);
    return reply;
}

ZTString CallLocalPage(const PageViewRef& view, const char* function, std::initializer_list<ZTString> arguments) {
    return CallLocalPageWith(view, function, std::vector<ZTString>(arguments));
}

void NotifyFromPage(const PageViewRef& view, uint32_t commandId) {
    if (auto held = view.lock()) held->Notify(commandId);
}

ZTString MakePageFileAddress(const ZTString& path) {
    ZTString slashed;
    BackslashesToSlashes(slashed, MakeFileUrl(path));
    return slashed;
}

ZTString MakePageFolderAddress(const ZTString& path) {
    // The file address's escapes, so that a '#' or '?' in a folder name stays part of the path.
    constexpr std::u16string_view kFileScheme = u"file://";
    const ZTString file = MakeFileUrl(path);
    ZTString address("file:///"), slashed;
    address.Append(ZTString(file.GetView().substr(kFileScheme.size())));
    address.Append(ZTString("\\"));
    BackslashesToSlashes(slashed, address);
    return slashed;
}

bool ReadPageBoolean(const ZTString& reply) {
    ZTRational value(0);
    if (!ParseDecimal(value, reply)) return false;
    return value.numerator() / value.denominator() != 0;
}

bool ReadPageInteger(const ZTString& reply, int32_t& value) {
    ZTRational parsed(0);
    if (!ParseDecimal(parsed, reply) || parsed.denominator() != 1) return false;
    const int64_t whole = parsed.numerator();
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) return false;
    value = int32_t(whole);
    return true;
}

void SendPageThumbnail(const PageViewRef& view, const char* function, const ZTString& path) {
    try {
        if (!PathExists(path) || IsFolder(path)) return;
        CallLocalPage(view, function, {MakePageFileAddress(path)});
    } catch (...) {
        // A thumbnail the page cannot be given leaves its old one.
    }
}

bool HasAllColumns(const PageGroupColumns& columns) {
    for (const auto& column : columns)
        if (!column) return false;
    return true;
}

void SendPageGroupRows(const PageViewRef& view, const char* function, const PageGroupColumns& columns,
                       bool escapeThird) {
    if (!HasAllColumns(columns)) return;
    const size_t rows = columns[0]->size();
    for (const auto& column : columns)
        if (column->size() < rows) return;
    try {
        for (size_t i = 0; i < rows; ++i) {
            ZTString cells[4];
            for (size_t c = 0; c < 4; ++c)
                if (const auto& cell = (*columns[c])[i]) cells[c] = *cell;
            if (escapeThird) {
                ZTString escaped;
                EscapeXmlText(escaped, cells[2]);
                cells[2] = escaped;
            }
            CallLocalPage(view, function, {cells[0], cells[1], cells[2], cells[3]});
        }
    } catch (...) {
        // Rows sent before the failure stay sent.
    }
}

void SetPageColumns(const PageViewRef& view, const std::array<const ZTIdentifier*, 4>& keys,
                    const PageGroupColumns& columns) {
    for (size_t c = 0; c < 4; ++c) SetPageConstList(view, *keys[c], columns[c]);
}

void GetPageColumns(const PageViewRef& view, const std::array<const ZTIdentifier*, 4>& keys, PageGroupColumns& out) {
    for (size_t c = 0; c < 4; ++c) {
        ZTConstStringListPtr column;
        out[c] = GetPageConstList(view, *keys[c], column) ? column : std::make_shared<std::vector<std::shared_ptr<const ZTString>>>();
    }
}

bool LocalPageExchange::IsReady(const PageViewRef& view) const { return GetPageUInt(view, m_readyKey) != 0; }

void LocalPageExchange::SetReady(const PageViewRef& view, uint32_t value) const { SetPageUInt(view, m_readyKey, value); }

uint32_t LocalPageExchange::GetReady(const PageViewRef& view) const { return GetPageUInt(view, m_readyKey); }

ZTString LocalPageExchange::AskText(const PageViewRef& view, const char* function, uint32_t key) const {
    return IsReady(view) ? CallLocalPage(view, function) : GetPageText(view, key);
}

bool LocalPageExchange::AskBoolean(const PageViewRef& view, const char* function, uint32_t key) const {
    if (IsReady(view)) return ReadPageBoolean(CallLocalPage(view, function));
    return GetPageUInt(view, key) != 0;
}

void LocalPageExchange::SendText(const PageViewRef& view, const char* function, uint32_t key,
                                 const ZTString& value) const {
    if (IsReady(view)) CallLocalPage(view, function, {value});
    SetPageText(view, key, value);
}

void LocalPageExchange::SendMode(const PageViewRef& view, const char* mode, uint32_t key, uint32_t on) const {
    if (on && IsReady(view)) CallLocalPage(view, "setMode", {ZTString(mode)});
    SetPageUInt(view, key, on ? 1 : 0);
}

void LocalPageExchange::SendThumbnail(const PageViewRef& view, const char* function, uint32_t key,
                                      const ZTString& path) const {
    if (IsReady(view)) SendPageThumbnail(view, function, path);
    SetPageText(view, key, path);
}

void LocalPageExchange::SendGroupRows(const PageViewRef& view, const std::array<const ZTIdentifier*, 4>& keys,
                                      const PageGroupColumns& columns, bool escapeThird) const {
    if (!HasAllColumns(columns)) return;
    if (IsReady(view))
        SendPageGroupRows(view, "setMaterialGroup", columns, escapeThird);
    else
        SetPageColumns(view, keys, columns);
}

bool NotifyPageCommand(const std::shared_ptr<ZTView>& view, const ZTString& name, const PageNotification* table,
                       size_t count) {
    if (!view) return false;
    for (size_t i = 0; i < count; ++i)
        if (ZTString::IsEqual(name, ZTString(table[i].command))) {
            view->Notify(*table[i].id);
            return true;
        }
    return false;
}

} // namespace Zantor::Rhodane
