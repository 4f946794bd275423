#include "framework/net/ContentUploads.h"

#include <xercesc/dom/DOM.hpp>

#include "framework/foundation/ZTFilePath.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"

namespace Zantor {

namespace {

using xercesc::DOMElement;

constexpr int32_t kMaterialTimeout = 1200;
constexpr int32_t kFanzineTimeout = 300;
constexpr int32_t kBackupTimeout = 20;
constexpr int32_t kFetchTimeout = 20;
constexpr int32_t kItemTimeout = 120;

ZTHTTPHeaderList TokenHeader(const ZTString& token) {
    ZTHTTPHeaderList headers;
    AddAuthTokenHeader(headers, token);
    return headers;
}

// The caller's fields into a reply file of the call's own, read by reader before the file goes. 0 when the
// send fails; one failed for a reply too large to read says so in message.
template <class Reader>
int32_t UploadForm(ZTString& message, uint32_t addressId, const char* replyName, int32_t timeoutSeconds,
                   const ZTString& token, const ZTStringList& fieldNames, const ZTStringList& fieldValues,
                   const ZTHTTPFilePartMap& fileParts, uint64_t userValue, const ZTHTTPProgressFunction& progress,
                   Reader reader) {
    ZTString wanted, url;
    TemporaryFolderFile(wanted, replyName);
    const ZTMTemporaryFilePath replyFile(wanted);
    GetLocalizedServiceURL(url, int32_t(addressId));
    const ZTHTTPHeaderList headers = TokenHeader(token);
    int32_t code = 0;
    const ZTParsedFileReplyScope parsed;
    if (!SendHTTPFormToFile(url, ZTNetworkHTTPRequest::kPost, fieldNames, fieldValues, fileParts, &headers,
                            timeoutSeconds, replyFile.GetPath(), code, userValue, progress)) {
        if (code == kReplyTooLargeResult) TellReplyTooLarge(message);
        return 0;
    }
    return reader(replyFile.GetPath());
}

int32_t FetchToFile(uint32_t addressId, const SFormFields& body, const ZTHTTPHeaderList* headers,
                    const ZTString& replyPath) {
    ZTString url;
    GetLocalizedServiceURL(url, int32_t(addressId));
    int32_t code = 0;
    const ZTParsedFileReplyScope parsed;
    return SendHTTPFormToFile(url, ZTNetworkHTTPRequest::kPost, body.names, body.values, {}, headers, kFetchTimeout,
                              replyPath, code, 0, ContinueProgress())
               ? 1
               : 0;
}

// 0 for a reply file that could not be read; one refused for its length says so in message.
int32_t RefusedReply(ZTString& message, const SXMLReply& reply) {
    if (reply.tooLarge) TellReplyTooLarge(message);
    return 0;
}

} // namespace

bool IsCatalogDocumentFile(const ZTString& path) {
    try {
        // Read as a stream: a catalog grows with its package's files.
        SXMLRootOfFile root;
        if (!ReadRootOfXMLFile(root, path, "errno", nullptr, "catalog")) return false;
        return root.rootTag.GetView() == u"archive" && !root.hasAttribute && root.hasChild;
    } catch (...) {
        return false;
    }
}

int32_t ReadMaterialUploadReply(ZTString& message, ZTString& contentId, const ZTString& replyPath) {
    try {
        SXMLReply reply;
        if (!IsNonEmptyFile(replyPath)) return 0;
        if (!reply.ReadFile(replyPath)) return RefusedReply(message, reply);
        if (reply.Succeeded()) {
            reply.Text(contentId, "contentid");
            return 1;
        }
        reply.Text(message, "error");
        return 0;
    } catch (...) {
        return 0;
    }
}

int32_t ReadFanzineUploadReply(ZTString& message, ZTString& viewerURL, const ZTString& replyPath) {
    try {
        SXMLReply reply;
        if (!IsNonEmptyFile(replyPath)) return 0;
        if (!reply.ReadFile(replyPath)) return RefusedReply(message, reply);
        if (reply.Succeeded()) {
            reply.Text(viewerURL, "viewerURL");
            return IsEmpty(viewerURL) ? 0 : 1;
        }
        if (reply.errorNumber.GetView() == u"9500") return 2;
        reply.Text(message, "error");
        return 0;
    } catch (...) {
        return 0;
    }
}

int32_t ReadContentItemReply(ZTString& message, const ZTString& replyPath) {
    try {
        if (!IsNonEmptyFile(replyPath)) return 0;
        if (!IsXMLFile(replyPath)) return 1;
        // The user's own item, of any size: only its root and first "error" are read.
        SXMLRootOfFile root;
        if (!ReadRootOfXMLFile(root, replyPath, "errno", "error")) return 0;
        if (!root.hasAttribute || root.attribute.GetView() == u"0") return 1;
        message = root.text;
        return IsEmpty(message) ? 0 : 2;
    } catch (...) {
        return 0;
    }
}

int32_t UploadMaterialFile(ZTString& message, ZTString& contentId, const ZTString& token,
                           const ZTStringList& fieldNames, const ZTStringList& fieldValues,
                           const ZTHTTPFilePartMap& fileParts, bool modeFlag, uint64_t userValue,
                           const ZTHTTPProgressFunction& progress) {
    try {
        return UploadForm(message, modeFlag ? kMaterialUploadAddressId : kMaterialUploadOtherAddressId, "responce.xml",
                          kMaterialTimeout, token, fieldNames, fieldValues, fileParts, userValue, progress,
                          [&](const ZTString& path) { return ReadMaterialUploadReply(message, contentId, path); });
    } catch (...) {
        return 0;
    }
}

int32_t UploadFanzine(ZTString& message, ZTString& viewerURL, const ZTString& token, const ZTStringList& fieldNames,
                      const ZTStringList& fieldValues, const ZTHTTPFilePartMap& fileParts, uint64_t userValue,
                      const ZTHTTPProgressFunction& progress) {
    viewerURL.Clear();
    try {
        return UploadForm(message, kFanzineUploadAddressId, "uploadFanzine.xml", kFanzineTimeout, token, fieldNames,
                          fieldValues, fileParts, userValue, progress,
                          [&](const ZTString& path) { return ReadFanzineUploadReply(message, viewerURL, path); });
    } catch (...) {
        return 0;
    }
}

int32_t UploadEnvironmentBackup(ZTString& message, const ZTStringList& fileKeys, const ZTStringList& filePaths,
                                const ZTString& token, const ZTString& name, const ZTString& keyPart1,
                                const ZTString& keyPart2, const ZTString& keyPart3, const ZTString& keyPart4,
                                uint64_t userValue, const ZTHTTPProgressFunction& progress) {
    try {
        ZTString url;
        GetWebAPIBase(url, false);
        url.Append(ZTString("content"));
        ZTHTTPHeaderList headers;
        AddAuthTokenHeader(headers, token);
        AddLanguageHeader(headers);
        ZTHTTPFilePartMap files;
        for (size_t i = 0; i < fileKeys.size() && i < filePaths.size(); ++i) {
            if (!fileKeys[i] || !filePaths[i] || !PathExists(*filePaths[i])) continue;
            ZTString part("cfiles[");
            part.Append(*fileKeys[i]);
            part.Append(ZTString("]"));
            files[part] = *filePaths[i];
        }
        ZTString key(keyPart1);
        for (const ZTString* p : {&keyPart2, &keyPart3, &keyPart4}) {
            key.Append(ZTString("/"));
            key.Append(*p);
        }
        SFormFields body;
        body.Add("content_type", ZTString("environment"));
        body.Add("name", name);
        body.Add("key", key);
        ZTData reply;
        int32_t code = 0;
        const int32_t sent = SendWithRetryRuleA(
            [&](int32_t& result) {
                return SendHTTPFormWithProgress(url, ZTNetworkHTTPRequest::kPost, body.names, body.values, files,
                                                &headers, kBackupTimeout, reply, result, userValue, progress);
            },
            message, code);
        if (sent != 1) return sent;
        return ParseXMLReplyStatus(message, reply);
    } catch (...) {
        return 0;
    }
}

int32_t FetchContentCatalog(const ZTString& replyPath, const ZTString& token, const ZTString& contentId) {
    try {
        SFormFields body;
        body.Add("contentid", contentId);
        const ZTHTTPHeaderList headers = TokenHeader(token);
        if (FetchToFile(kContentCatalogAddressId, body, &headers, replyPath) != 1 || !IsNonEmptyFile(replyPath)) return 0;
        return IsCatalogDocumentFile(replyPath) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t FetchContentInfo(const ZTString& replyPath, const ZTString& token, const ZTString& contentId,
                         const ZTString& uuid) {
    (void)token;  // the information request carries no header list
    try {
        SFormFields body;
        body.Add("contentid", contentId);
        body.Add("uuid", uuid);
        if (FetchToFile(kContentInfoAddressId, body, nullptr, replyPath) != 1 || !IsNonEmptyFile(replyPath)) return 0;
        // Read as a stream: the information document grows with the content's files.
        SXMLRootOfFile root;
        return ReadRootOfXMLFile(root, replyPath, "errno", nullptr) && root.attribute.GetView() == u"0" ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t DownloadContentItem(ZTString& message, const ZTString& replyPath, const ZTString& token,
                            const ZTString& contentId, const ZTString& idRef, uint64_t userValue,
                            const ZTHTTPProgressFunction& progress) {
    message.Clear();
    try {
        SFormFields body;
        body.Add("contentid", contentId);
        body.Add("idref", idRef);
        const ZTHTTPHeaderList headers = TokenHeader(token);
        ZTString url;
        GetLocalizedServiceURL(url, int32_t(kContentItemAddressId));
        int32_t code = 0;
        if (!SendWithRetryRuleB(
                [&](int32_t& result) {
                    return SendHTTPFormToFile(url, ZTNetworkHTTPRequest::kPost, body.names, body.values, {}, &headers,
                                              kItemTimeout, replyPath, result, userValue, progress);
                },
                code))
            return 0;
        return ReadContentItemReply(message, replyPath);
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
