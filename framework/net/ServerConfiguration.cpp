#include "framework/net/ServerConfiguration.h"

#include <xercesc/dom/DOM.hpp>

#include <boost/rational.hpp>

#include <mutex>
#include <string>

#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTJSONValue.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/SignInState.h"

namespace Zantor {

namespace {

using xercesc::DOMElement;
using xercesc::DOMNode;

struct SServerValues {
    std::mutex lock;
    ZTString listBase, cloudFileBase, serviceBase;
    int32_t riskInterval = 3600, updatesInterval = 3600, riskTimeout = 6, updatesTimeout = 6;
    int64_t huskSize = 256000;
};

SServerValues& Values() {
    static SServerValues values;
    return values;
}

template <class F>
auto Locked(F f) {
    SServerValues& v = Values();
    std::lock_guard<std::mutex> hold(v.lock);
    return f(v);
}

constexpr int32_t kRequestTimeout = 6;
const char* const kSettingsTemplate = "%s/%s/getInterval.xml";

using Document = std::unique_ptr<xercesc::DOMDocument, void (*)(xercesc::DOMDocument*)>;

Document Parse(const ZTData& reply) {
    return Document(ParseXMLReply(reply), [](xercesc::DOMDocument* d) {
        if (d) d->release();
    });
}

std::u16string_view View(const XMLCh* text) {
    return text ? std::u16string_view(reinterpret_cast<const char16_t*>(text)) : std::u16string_view();
}

template <class F>
void ForEachChildElement(const DOMNode& node, F f) {
    for (const DOMNode* c = node.getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE) f(*static_cast<const DOMElement*>(c));
}

// The first child element with that tag that has a text child, and its text.
bool ChildText(const DOMElement& parent, std::u16string_view tag, ZTString& out) {
    bool found = false;
    ForEachChildElement(parent, [&](const DOMElement& e) {
        if (found || View(e.getTagName()) != tag) return;
        found = GetXmlElementText(&e, out);
    });
    return found;
}

// Intervals and time-outs the service may set, in seconds; a size must be above zero.
constexpr int64_t kLeastSeconds = 1;
constexpr int64_t kMostSeconds = 86400;

// A decimal text's whole part into the setting when it lies within [least, most]; text that is not a
// number, or a number outside, leaves it.
template <class T>
void SetWhole(T& setting, const DOMElement& parent, std::u16string_view tag, int64_t least, int64_t most) {
    ZTString text;
    ZTRational value(0);
    if (!ChildText(parent, tag, text) || !ParseDecimal(value, text)) return;
    const int64_t whole = value.numerator() / value.denominator();
    if (whole < least || whole > most) return;
    Locked([&](SServerValues&) { setting = T(whole); });
}

bool Get(const ZTString& address, ZTData& reply, const ZTHTTPHeaderList* headers = nullptr) {
    int32_t code = 0;
    return SendHTTPRequest(address, ZTNetworkHTTPRequest::kGet, ZTString(), {}, headers, kRequestTimeout, reply, code);
}

} // namespace

int32_t FetchServerConfiguration() {
    try {
        ZTString address, code;
        GetServiceAddress(address, kServerConfigurationAddressId);
        GetLanguageCode(code);
        ZTString::Format(address, ZTString(address), code);
        ZTData reply;
        int32_t result = 0;
        if (!SendHTTPRequestWithProgress(address, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, kRequestTimeout,
                                         reply, result, 0, ContinueProgress()))
            return 0;
        const Document document = Parse(reply);
        if (!document) return 0;
        ZTString list, files;
        GetXMLElementTextByTag(list, document.get(), "listBaseUrl");
        GetXMLElementTextByTag(files, document.get(), "cfileBaseUrl");
        Locked([&](SServerValues& v) {
            v.listBase = list;
            v.cloudFileBase = files;
        });
        return 1;
    } catch (...) {
        return 0;
    }
}

void GetListBaseURL(ZTString& out) {
    Locked([&](SServerValues& v) { out = v.listBase; });
}

void GetCloudFileBaseURL(ZTString& out) {
    Locked([&](SServerValues& v) { out = v.cloudFileBase; });
}

int32_t FetchURLFromXML(ZTString& out, const ZTString& address, const char* rootName, int32_t highestIndex) {
    try {
        ZTData reply;
        if (!Get(address, reply) || reply.GetSize() == 0) return 0;
        const Document document = Parse(reply);
        const DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (!root) return 0;
        const std::string name = rootName;
        if (View(root->getTagName()) != std::u16string(name.begin(), name.end())) return 0;
        for (int32_t k = highestIndex; k >= 0; --k) {
            const std::string wanted = k > 0 ? "url" + std::to_string(k) : "url";
            if (ChildText(*root, std::u16string(wanted.begin(), wanted.end()), out)) return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

int32_t GetServiceBaseURL(ZTString& out) {
    const bool cached = Locked([&](SServerValues& v) {
        if (IsEmpty(v.serviceBase)) return false;
        out = v.serviceBase;
        return true;
    });
    if (cached) return 1;
    try {
        ZTString address, locale, found;
        GetServiceAddress(address, kServiceBaseDocumentAddressId);
        GetUILocale(locale);
        if (IsEmpty(address) || IsEmpty(locale)) return 0;
        ZTString::Format(address, ZTString(address), locale);
        if (!FetchURLFromXML(found, address, "base", 0)) return 0;
        Locked([&](SServerValues& v) { v.serviceBase = found; });
        out = found;
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t FormatServiceURL(ZTString& out, const ZTString& addressTemplate) {
    ZTString base, locale;
    GetUILocale(locale);
    if (!GetServiceBaseURL(base) || IsEmpty(locale) || IsEmpty(addressTemplate)) return 0;
    ZTString::Format(out, addressTemplate, base, locale);
    return 1;
}

int32_t GetServiceSettingsURL(ZTString& out) { return FormatServiceURL(out, ZTString(kSettingsTemplate)); }

int32_t FetchServiceSettings() {
    if (IsOffline()) return 0;
    try {
        ZTString address;
        if (!GetServiceSettingsURL(address)) return 0;
        ZTData reply;
        if (!Get(address, reply) || !IsXMLData(reply)) return 0;
        const Document document = Parse(reply);
        const DOMElement* root = document ? document->getDocumentElement() : nullptr;
        ZTString errorNumber;
        ReadXMLAttribute(errorNumber, root, "errno");
        if (!root || errorNumber.GetView() != u"0") return 0;
        SServerValues& v = Values();
        ForEachChildElement(*root, [&](const DOMElement& e) {
            const std::u16string_view tag = View(e.getTagName());
            if (tag == u"getRisk") {
                SetWhole(v.riskInterval, e, u"interval", kLeastSeconds, kMostSeconds);
                SetWhole(v.riskTimeout, e, u"timeout", kLeastSeconds, kMostSeconds);
            } else if (tag == u"getUpdates") {
                SetWhole(v.updatesInterval, e, u"interval", kLeastSeconds, kMostSeconds);
                SetWhole(v.updatesTimeout, e, u"timeout", kLeastSeconds, kMostSeconds);
            } else if (tag == u"husk") {
                SetWhole(v.huskSize, e, u"size", 1, INT64_MAX);
            }
        });
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t GetRiskPollInterval() {
    return Locked([](SServerValues& v) { return v.riskInterval; });
}
int32_t GetUpdatesPollInterval() {
    return Locked([](SServerValues& v) { return v.updatesInterval; });
}
int32_t GetRiskTimeout() {
    return Locked([](SServerValues& v) { return v.riskTimeout; });
}
int32_t GetUpdatesTimeout() {
    return Locked([](SServerValues& v) { return v.updatesTimeout; });
}
int64_t GetHuskSizeLimit() {
    return Locked([](SServerValues& v) { return v.huskSize; });
}

int32_t FetchNotificationState(int32_t& hasNotification, int32_t& hasDirectMessage, const ZTString& token) {
    hasNotification = hasDirectMessage = 0;
    try {
        ZTString address, locale, body;
        GetServiceAddress(address, kNotificationAddressId);
        GetUILocale(locale);
        ZTString::Format(body, ZTString("ui_locales=%s"), locale);
        ZTHTTPHeaderList headers;
        AddAuthTokenHeader(headers, token);
        ZTData reply;
        int32_t code = 0;
        if (!SendHTTPRequestWithProgress(address, ZTNetworkHTTPRequest::kGet, body, {}, &headers, GetUpdatesTimeout(),
                                         reply, code, 0, ContinueProgress()) ||
            reply.GetSize() == 0)
            return 0;
        auto stream = std::make_shared<ZTDataStream>();
        stream->Write(reply.GetBytes(), reply.GetSize());
        return ParseNotificationReply(stream, hasNotification, hasDirectMessage);
    } catch (...) {
        return 0;
    }
}

int32_t ParseNotificationReply(const std::shared_ptr<ZTStream>& reply, int32_t& hasNotification,
                               int32_t& hasDirectMessage) {
    ZTJSONValue value;
    if (!ReadJSONReply(value, reply) || value.GetType() != ZTJSONValue::kTypeObject) return 0;
    const ZTJSONObject object = value.GetObject();
    ZTString error, description;
    if (GetJSONString(object, error, ZTString("error")) && !IsEmpty(error)) {
        GetJSONString(object, description, ZTString("error_description"));
        SetLastErrorDescription(description);
        return 0;
    }
    GetJSONBoolean(object, hasNotification, ZTString("has_notification"));
    GetJSONBoolean(object, hasDirectMessage, ZTString("has_direct_message"));
    return 1;
}

int32_t FetchStorageUsage(ZTString& maxCapacity, ZTString& useCapacity, const ZTString& token) {
    try {
        ZTString address;
        GetServiceAddress(address, kWebAPIBaseAddressId);
        address.Append(ZTString("storage"));
        ZTHTTPHeaderList headers;
        AddAuthTokenHeader(headers, token);
        AddLanguageHeader(headers);
        ZTData reply;
        int32_t code = 0;
        if (!SendHTTPFileParts(address, ZTNetworkHTTPRequest::kGet, ZTString(), {}, {}, &headers, kRequestTimeout,
                               reply, code))
            return code;
        const Document document = Parse(reply);
        const DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (!root) return 0;
        ZTString errorNumber;
        ReadXMLAttribute(errorNumber, root, "errno");
        const int32_t status = ReplyStatusOfErrno(errorNumber);
        if (status == 1) {
            GetXMLElementTextByTag(maxCapacity, document.get(), "maxCapacity");
            GetXMLElementTextByTag(useCapacity, document.get(), "useCapacity");
        }
        return status;
    } catch (...) {
        return 0;
    }
}

void ResetServerConfiguration() {
    Locked([](SServerValues& v) {
        v.listBase.Clear();
        v.cloudFileBase.Clear();
        v.serviceBase.Clear();
        v.riskInterval = v.updatesInterval = 3600;
        v.riskTimeout = v.updatesTimeout = 6;
        v.huskSize = 256000;
    });
}

} // namespace Zantor
