#include "framework/net/CloudUpload.h"

#include <xercesc/dom/DOM.hpp>

#include <string_view>

#include "framework/app/ZTBriefFolder.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/ContentRecordsReader.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/SignInState.h"
#include "framework/ui/view/ZTFileCopy.h"
#include "win32compat/kernel/Errors.h"

namespace Zantor {

namespace {

using xercesc::DOMElement;

constexpr int32_t kStepTimeout = 20;
constexpr int32_t kBeginTimeout = 600;
constexpr int32_t kCommitTimeout = 6;
constexpr int32_t kFileTimeout = 10;
// A multipart request whose answer did not come in time.
constexpr int32_t kAnswerTimedOut = 1000;

void StepHeaders(ZTHTTPHeaderList& headers, const ZTString& token) {
    AddAuthTokenHeader(headers, token);
    AddLanguageHeader(headers);
}

// The web API base, the step's path, then the segments joined by "/".
ZTString StepAddress(bool alternate, const char* path, std::initializer_list<const ZTString*> segments) {
    ZTString url;
    GetWebAPIBase(url, alternate);
    url.Append(ZTString(path));
    bool first = true;
    for (const ZTString* s : segments) {
        if (!first) url.Append(ZTString("/"));
        AppendPathSegment(url, *s);
        first = false;
    }
    return url;
}

void AddThumbnail(ZTHTTPFilePartMap& files, const ZTString& thumbnailPath) {
    if (!IsEmpty(thumbnailPath) && PathExists(thumbnailPath)) files[ZTString("thumbnail")] = thumbnailPath;
}

// One web API step under rule A; the commit gives up at once on a late answer.
int32_t SendStep(ZTString& message, ZTData& reply, const ZTString& url, const SFormFields& body,
                 const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList& headers, int32_t timeoutSeconds,
                 bool withProgress, bool isCommit) {
    int32_t code = 0;
    const int32_t sent = SendWithRetryRuleA(
        [&](int32_t& result) {
            const bool ok =
                withProgress
                    ? SendHTTPFormWithProgress(url, ZTNetworkHTTPRequest::kPost, body.names, body.values, files,
                                               &headers, timeoutSeconds, reply, result, 0, ContinueProgress())
                    : SendHTTPForm(url, ZTNetworkHTTPRequest::kPost, body.names, body.values, files, &headers,
                                   timeoutSeconds, reply, result);
            // A late answer counts as the gateway's 504, which is not retried.
            if (!ok && isCommit && (result == 504 || result == kAnswerTimedOut)) result = 504;
            return ok;
        },
        message, code);
    // A redirect that would have turned the upload into a GET did none of it.
    return sent == ERROR_HTTP_REDIRECT_FAILED ? 0 : sent;
}

int32_t UploadStatusOfErrno(std::u16string_view e, const ZTString& message, bool withNameRequired, bool with2003) {
    if (e == u"0") return 1;
    if (e == u"2001") return 2;
    if (e == u"2002") return 3;
    if (e == u"2003") return with2003 ? 5 : 0;
    if (e == u"9000") return 9000;
    if (e == u"1000") return -1;
    return withNameRequired && message.GetView() == u"name required." ? 4 : 0;
}

} // namespace

int32_t ParseStorageReply(ZTString& message, const ZTData& reply) {
    if (reply.GetSize() == 0) return 1;
    try {
        SXMLReply document;
        if (!document.Read(reply) || IsEmpty(document.errorNumber) || document.Succeeded()) return 1;
        document.Text(message, "message");
        const std::u16string_view e = document.errorNumber.GetView();
        return e == u"9000" ? 9000 : e == u"1000" ? -1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t ParseUploadReply(ZTString& message, SCloudContentInfo& record, const ZTData& reply) {
    SCloudContentInfo read = record;
    SContentRecordsReply status;
    if (!ReadContentRecordsReply(status, reply, [&]() -> SCloudContentInfo& { return read; }))
        return status.tooLarge ? TellReplyTooLarge(message) : 0;
    if (status.errorNumber.GetView() != u"0") {
        message = status.message;
        return UploadStatusOfErrno(status.errorNumber.GetView(), message, true, true);
    }
    if (status.hasResourceId) read.resourceId = status.resourceId;
    record = std::move(read);
    return 1;
}

int32_t ParseUploadBeginReply(ZTString& message, ZTString& revision, SCloudContentInfo& record, const ZTData& reply) {
    return ReadReplyWithMessage(
        message, reply,
        [&](const DOMElement& root) {
            ForEachChildElement(root, [&](const DOMElement& child) {
                if (TagIs(child, u"resourceId")) ReadXMLElementText(record.resourceId, child);
                else if (TagIs(child, u"revision")) ReadXMLElementText(revision, child);
            });
            return 1;
        },
        [](std::u16string_view e, const ZTString& text) { return UploadStatusOfErrno(e, text, false, false); });
}

int32_t ParseUploadAddReply(ZTString& storageAddress, ZTStringList& fieldNames, ZTStringList& fieldValues,
                            const ZTData& bytes) {
    try {
        SXMLReply reply;
        if (!reply.Read(bytes)) return 0;
        if (!reply.Succeeded()) {
            const std::u16string_view e = reply.errorNumber.GetView();
            return e == u"9000" ? 9000 : e == u"1000" ? -1 : 0;
        }
        ForEachChildElement(*reply.root, [&](const DOMElement& form) {
            if (!TagIs(form, u"form")) return;
            ReadXMLAttribute(storageAddress, &form, "action");
            ForEachChildElement(form, [&](const DOMElement& input) {
                if (!TagIs(input, u"input")) return;
                ZTString type;
                ReadXMLAttribute(type, &input, "type");
                if (type.GetView() != u"hidden") return;
                auto name = std::make_shared<ZTString>(), value = std::make_shared<ZTString>();
                ReadXMLAttribute(*name, &input, "name");
                ReadXMLAttribute(*value, &input, "value");
                fieldNames.push_back(std::move(name));
                fieldValues.push_back(std::move(value));
            });
        });
        return 1;
    } catch (...) {
        return 0;
    }
}

void GetUploadMimeType(ZTString& out, const ZTString& fileName) {
    static const struct {
        std::u16string_view ext;
        const char* type;
    } kTypes[] = {{u"jpg", "image/jpeg"}, {u"png", "image/png"}, {u"xml", "text/xml"}, {u"zip", "application/zip"}};
    // The extension with its letter case: the service files "A.PNG" as an octet stream.
    const std::u16string_view name = fileName.GetView();
    const size_t separator = name.find_last_of(u"\\/");
    const std::u16string_view last = separator == std::u16string_view::npos ? name : name.substr(separator + 1);
    const size_t dot = last.rfind(u'.');
    const std::u16string_view ext = dot == std::u16string_view::npos ? std::u16string_view() : last.substr(dot + 1);
    for (const auto& t : kTypes) {
        if (dot != std::u16string_view::npos && ext == t.ext) {
            out = ZTString(t.type);
            return;
        }
    }
    out = ZTString("Application/Octet-Stream");
}

int32_t UploadPost(ZTString& message, SCloudContentInfo& result, const SCloudContentInfo& description,
                   const ZTString& contentKey, const ZTString& token, const ZTString& thumbnailPath, bool isMaterial,
                   const ZTString& contentSubType, bool notHusk, uint64_t size, bool alternate) {
    try {
        SFormFields body;
        body.Add("content_type", ZTString(isMaterial ? "material" : "content"));
        body.Add("content_sub_type", contentSubType);
        body.Add("name", description.name);
        body.Add("key", contentKey);
        body.AddNumber("husk", notHusk ? 0 : 1);
        body.Add("data_version", description.dataVersion);
        body.Add("sub_path", description.subPath);
        body.Add("size", ZTString(std::to_string(size).c_str()));
        ZTHTTPFilePartMap files;
        AddThumbnail(files, thumbnailPath);
        ZTHTTPHeaderList headers;
        StepHeaders(headers, token);
        ZTData reply;
        const int32_t sent = SendStep(message, reply, StepAddress(alternate, "upload/post", {}), body, files, headers,
                                      kStepTimeout, true, false);
        if (sent != 1) return sent;
        return ParseUploadReply(message, result, reply);
    } catch (...) {
        return 0;
    }
}

int32_t UploadBegin(ZTString& message, ZTString& revision, SCloudContentInfo& content, uint64_t size,
                    const ZTString& token, bool alternate) {
    try {
        SFormFields body;
        body.Add("size", ZTString(std::to_string(size).c_str()));
        ZTHTTPHeaderList headers;
        StepHeaders(headers, token);
        ZTData reply;
        const int32_t sent = SendStep(message, reply, StepAddress(alternate, "upload/begin/", {&content.contentId}),
                                      body, {}, headers, kBeginTimeout, true, false);
        if (sent != 1) return sent;
        return ParseUploadBeginReply(message, revision, content, reply);
    } catch (...) {
        return 0;
    }
}

int32_t UploadAdd(ZTString& message, ZTString& storageAddress, ZTStringList& fieldNames, ZTStringList& fieldValues,
                  const ZTString& token, const ZTString& contentId, const ZTString& resourceId,
                  const ZTString& fileKey, const ZTString& mediaType, bool alternate) {
    try {
        SFormFields body;
        body.Add("key", fileKey);
        body.Add("content_type", mediaType);
        ZTHTTPHeaderList headers;
        StepHeaders(headers, token);
        ZTData reply;
        const int32_t sent =
            SendStep(message, reply, StepAddress(alternate, "upload/add/", {&contentId, &resourceId}), body, {},
                     headers, kStepTimeout, false, false);
        if (sent != 1) return sent;
        return ParseUploadAddReply(storageAddress, fieldNames, fieldValues, reply);
    } catch (...) {
        return 0;
    }
}

int32_t UploadFilePart(ZTString& message, const ZTString& storageAddress, const ZTStringList& fieldNames,
                       const ZTStringList& fieldValues, const ZTString& localPath, uint64_t userValue,
                       const ZTHTTPProgressFunction& progress) {
    try {
        if (!IsNonEmptyFile(localPath)) return 0;
        // A copy of the call's own, under the file's name (the storage host keeps that name).
        ZTBriefFolder scratch;
        ZTString name;
        GetFileName(name, localPath);
        const std::optional<int32_t> entry = scratch.AddFile(name);
        if (!entry) return 0;
        const std::optional<ZTString> copy = scratch.GetFilePath(*entry);
        if (!copy) return 0;
        CopyFileByEvent(*copy, localPath);
        SFormFields body;
        for (size_t i = 0; i < fieldNames.size() && i < fieldValues.size(); ++i) {
            if (!fieldNames[i] || !fieldValues[i]) continue;
            body.names.push_back(fieldNames[i]);
            body.values.push_back(fieldValues[i]);
        }
        const ZTHTTPFilePartMap files{{ZTString("file"), *copy}};
        const ZTHTTPHeaderList none;
        ZTData reply;
        int32_t code = 0;
        const int32_t sent = SendWithRetryRuleA(
            [&](int32_t& result) {
                reply.Clear();
                const bool ok = SendHTTPFormWithProgress(storageAddress, ZTNetworkHTTPRequest::kPost, body.names,
                                                         body.values, files, &none, kFileTimeout, reply, result,
                                                         userValue, progress);
                return ok || result == 204;
            },
            message, code, {502, 504, kAnswerTimedOut});
        if (sent != 1) return sent;
        return ParseStorageReply(message, reply);
    } catch (...) {
        return 0;
    }
}

int32_t UploadRemoves(ZTString& message, const std::vector<SCloudFileInfo>& removed, const ZTString& contentId,
                      const ZTString& resourceId, const ZTString& token, bool alternate) {
    try {
        SFormFields body;
        for (const SCloudFileInfo& file : removed) {
            // A service file goes by the key it is held under.
            ZTString key(file.key);
            if (IsEmpty(key)) LocalPathToSlash(key, file.path);
            body.Add("removes[]", key);
        }
        ZTHTTPHeaderList headers;
        StepHeaders(headers, token);
        ZTData reply;
        const int32_t sent =
            SendStep(message, reply, StepAddress(alternate, "upload/removes/", {&contentId, &resourceId}), body, {},
                     headers, kStepTimeout, true, false);
        if (sent != 1) return sent;
        SCloudContentInfo scratch;
        return ParseUploadReply(message, scratch, reply);
    } catch (...) {
        return 0;
    }
}

int32_t UploadCommit(ZTString& message, SCloudContentInfo& content, const ZTString& revision,
                     const std::vector<SCloudFileInfo>& files, const ZTString& thumbnailPath, const ZTString& token,
                     bool alternate) {
    try {
        SFormFields body;
        body.Add("name", content.name);
        body.Add("data_version", content.dataVersion);
        for (const SCloudFileInfo& file : files) {
            ZTString key;
            LocalPathToSlash(key, file.path);
            body.Add("cfile_keys[]", key);
        }
        if (!IsEmpty(revision)) body.Add("revision", revision);
        ZTHTTPFilePartMap parts;
        AddThumbnail(parts, thumbnailPath);
        ZTHTTPHeaderList headers;
        StepHeaders(headers, token);
        ZTData reply;
        const ZTString url = StepAddress(alternate, "upload/commit/", {&content.contentId, &content.resourceId});
        const int32_t sent = SendStep(message, reply, url, body, parts, headers, kCommitTimeout, true, true);
        if (sent != 1) return sent;
        return ParseUploadReply(message, content, reply);
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
