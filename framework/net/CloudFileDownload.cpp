#include "framework/net/CloudFileDownload.h"

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <mutex>

#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "win32compat/kernel/Errors.h"

namespace Zantor {

namespace {

constexpr int32_t kFileTimeout = 120;
constexpr int32_t kAnyAddressTimeout = 300;

struct SWebHost {
    std::mutex lock;
    ZTString host{kDefaultServiceWebHost};
};

SWebHost& WebHost() {
    static SWebHost value;
    return value;
}

// Keeps the root's "ns"; the rest of the document is only read for being well-formed.
class RootNamespaceReader : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes& attributes) override {
        if (m_seenRoot) return;
        m_seenRoot = true;
        static const char16_t kNs[] = u"ns";
        if (const XMLCh* value = attributes.getValue(reinterpret_cast<const XMLCh*>(kNs))) {
            m_hasNs = true;
            const std::u16string_view text(reinterpret_cast<const char16_t*>(value));
            m_ns.Assign(text.data(), int32_t(std::min<size_t>(text.size(), kReplyTextLimit)));
        }
    }
    bool m_seenRoot = false;
    bool m_hasNs = false;
    ZTString m_ns;
};

int32_t Download(ZTString& message, const ZTString& url, const ZTHTTPHeaderList* headers, const ZTString& targetPath,
                 bool emptyIsFailure, uint64_t userValue, const ZTHTTPProgressFunction& progress,
                 const std::vector<int32_t>& retried) {
    try {
        int32_t code = 0;
        bool refused = false;
        // The received file is judged before it takes the target's place: an error document or an empty
        // reply never replaces the user's file.
        const auto accept = [&](const ZTString& received) {
            refused = !IsAcceptedDownload(received) || (emptyIsFailure && GetFileSizeOfPath(received) == 0);
            return !refused;
        };
        const int32_t sent = SendWithRetryRuleA(
            [&](int32_t& result) {
                refused = false;
                return SendHTTPRequestToFile(url, ZTNetworkHTTPRequest::kGet, ZTString(), {}, headers, kFileTimeout,
                                             targetPath, result, userValue, progress, accept);
            },
            message, code, retried);
        if (refused) return 0;
        return sent;
    } catch (...) {
        return 0;
    }
}

} // namespace

void GetServiceWebHost(ZTString& out) {
    SWebHost& h = WebHost();
    std::lock_guard<std::mutex> hold(h.lock);
    out = h.host;
}

void SetServiceWebHost(const ZTString& host) {
    SWebHost& h = WebHost();
    std::lock_guard<std::mutex> hold(h.lock);
    h.host = host;
}

bool IsAcceptedDownload(const ZTString& path) {
    if (!IsXMLFile(path)) return true;
    RootNamespaceReader reader;
    try {
        ZTXmlParser parser;
        parser.ParseFileWithHandler(path, reader);
    } catch (...) {
        return false;
    }
    if (!reader.m_seenRoot) return false;
    if (!reader.m_hasNs) return true;
    ZTString host;
    GetServiceWebHost(host);
    return !ZTString::IsEqual(reader.m_ns, host);
}

int32_t DownloadCloudFile(ZTString& message, const ZTString& targetPath, const ZTString& token,
                          const ZTString& contentId, const ZTString& fileKey, bool emptyIsFailure, bool alternate,
                          uint64_t userValue, const ZTHTTPProgressFunction& progress) {
    try {
        ZTString url;
        GetWebAPIBase(url, alternate);
        url.Append(ZTString("cfile/"));
        AppendPathSegment(url, contentId);
        AppendQueryParameter(url, "path", fileKey);
        ZTHTTPHeaderList headers;
        if (!alternate) AddAuthTokenHeader(headers, token);
        AddLanguageHeader(headers);
        return Download(message, url, &headers, targetPath, emptyIsFailure, userValue, progress, {502, 504});
    } catch (...) {
        return 0;
    }
}

int32_t DownloadStaticCloudFile(ZTString& message, const ZTString& targetPath, const ZTString& contentId,
                                const ZTString& fileKey, bool emptyIsFailure, uint64_t userValue,
                                const ZTHTTPProgressFunction& progress) {
    try {
        ZTString url, key;
        GetCloudFileBaseURL(url);
        AppendPathSegment(url, contentId);
        url.Append(ZTString("/"));
        URLEncode(key, fileKey);
        url.Append(key);
        return Download(message, url, nullptr, targetPath, emptyIsFailure, userValue, progress,
                        {502, 504, ERROR_INTERNET_CANNOT_CONNECT});
    } catch (...) {
        return 0;
    }
}

int32_t DownloadURLToFile(const ZTString& targetPath, const ZTString& address, uint64_t userValue,
                          const ZTHTTPProgressFunction& progress) {
    try {
        int32_t code = 0;
        return SendHTTPRequestToFile(address, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr,
                                     kAnyAddressTimeout, targetPath, code, userValue, progress)
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
