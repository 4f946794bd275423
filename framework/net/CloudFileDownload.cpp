#include "framework/net/CloudFileDownload.h"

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
    // The rest of the document is only read for being well-formed.
    SXMLRootOfFile root;
    if (!ReadRootOfXMLFile(root, path, "ns", nullptr)) return false;
    if (!root.hasAttribute) return true;
    ZTString host;
    GetServiceWebHost(host);
    return !ZTString::IsEqual(root.attribute, host);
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
