#include "framework/net/PrintDataUpload.h"

#include <xercesc/dom/DOM.hpp>

#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"

namespace Zantor {

namespace {

using xercesc::DOMElement;

constexpr int32_t kAnnounceTimeout = 6;
constexpr int32_t kPartTimeout = 300;

bool IsHttpsAddress(const ZTString& url) {
    const std::u16string_view v = url.GetView();
    if (v.size() < 8) return false;
    for (size_t i = 0; i < 8; ++i)
        if (char16_t(v[i] >= u'A' && v[i] <= u'Z' ? v[i] + 32 : v[i]) != u"https://"[i]) return false;
    return true;
}

} // namespace

int32_t ParsePrintUploadReply(ZTString& requestId, ZTString& apiURL, ZTString& ticket, const ZTData& bytes) {
    try {
        SXMLReply reply;
        if (!reply.Read(bytes) || !reply.Succeeded()) return 0;
        reply.Text(requestId, "requestId");
        reply.Text(apiURL, "api");
        int32_t answer = 0;
        ForEachChildElement(*reply.root, [&](const DOMElement& params) {
            if (!TagIs(params, u"params")) return;
            bool marks[4] = {};
            ForEachChildElement(params, [&](const DOMElement& param) {
                if (!TagIs(param, u"param")) return;
                ZTString name;
                ReadXMLElementText(name, param);
                const std::u16string_view n = name.GetView();
                if (n == u"ticket") {
                    marks[0] = true;
                    reply.Text(ticket, "ticket");
                } else if (n == u"request_id") {
                    marks[1] = true;
                } else if (n == u"num") {
                    marks[2] = true;
                } else if (n == u"data") {
                    marks[3] = true;
                }
            });
            if (marks[0] && marks[1] && marks[2] && marks[3]) answer = 1;
        });
        return answer;
    } catch (...) {
        return 0;
    }
}

int32_t RequestPrintUpload(ZTString& requestId, ZTString& apiURL, ZTString& ticket, const ZTString& token,
                           int32_t total, uint64_t fileSize, const ZTString& fileName) {
    try {
        ZTString url;
        GetLocalizedServiceURL(url, int32_t(kPrintUploadAddressId));
        ZTHTTPHeaderList headers;
        AddAuthTokenHeader(headers, token);
        SFormFields body;
        body.AddNumber("total", total);
        body.Add("filesize", ZTString(std::to_string(fileSize).c_str()));
        body.Add("filename", fileName);
        ZTData reply;
        int32_t code = 0;
        if (!SendHTTPForm(url, ZTNetworkHTTPRequest::kPost, body.names, body.values, {}, &headers, kAnnounceTimeout,
                          reply, code))
            return 0;
        return ParsePrintUploadReply(requestId, apiURL, ticket, reply);
    } catch (...) {
        return 0;
    }
}

int32_t UploadPrintData(const ZTString& apiURL, const ZTString& ticket, const ZTString& token,
                        const ZTString& requestId, int32_t num, const ZTString& partPath, uint64_t userValue,
                        const ZTHTTPProgressFunction& progress) {
    try {
        if (!IsNonEmptyFile(partPath) || !IsHttpsAddress(apiURL)) return 0;
        ZTString wanted;
        TemporaryFolderFile(wanted, "UploadPrintData");
        const ZTMTemporaryFilePath replyFile(wanted);
        SFormFields body;
        body.Add("ticket", ticket);
        body.Add("request_id", requestId);
        body.AddNumber("num", num);
        const ZTHTTPFilePartMap files{{ZTString("data"), partPath}};
        ZTHTTPHeaderList headers;
        AddAuthTokenHeader(headers, token);
        int32_t code = 0;
        const ZTParsedFileReplyScope parsed;
        if (!SendHTTPFormToFile(apiURL, ZTNetworkHTTPRequest::kPost, body.names, body.values, files, &headers,
                                kPartTimeout, replyFile.GetPath(), code, userValue, progress))
            return 0;
        if (!IsNonEmptyFile(replyFile.GetPath())) return 0;
        SXMLReply reply;
        return reply.ReadFile(replyFile.GetPath()) && reply.Succeeded() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
