/*
 * Lists, counts and deletes cloud content over HTTP, from either the web API or a host of
 * ready-made XML lists. Each fetch builds an address, sends a GET through one shared retry helper
 * and, only if the send returned 1, hands the reply to a parser whose status becomes the result. A
 * result of 1 therefore means that both the transfer and the service's own answer succeeded; other
 * values come from whichever stage failed. Exceptions in the requests end as 0. The parsers are
 * separate functions, so they also work on a reply obtained elsewhere.
 */
#include "framework/net/CloudContentListing.h"

#include <xercesc/dom/DOM.hpp>

#include "framework/net/CloudRequestSupport.h"
#include "framework/net/ContentRecordsReader.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "win32compat/kernel/Errors.h"

namespace Zantor {

namespace {

// Seconds, used for the listings and for DeleteCloudContent.
constexpr int32_t kListTimeout = 20;
// Seconds, used for the totals requests and for DeleteCloudContentTwin.
constexpr int32_t kShortTimeout = 6;
// What the list host's answers add to the web API's retried code.
const std::vector<int32_t> kListHostRetried = {502, 504, ERROR_INTERNET_CANNOT_CONNECT};

using xercesc::DOMElement;

// A GET into memory under rule A.
int32_t GetUnderRuleA(ZTString& message, ZTData& reply, const ZTString& url, const ZTHTTPHeaderList* headers,
                      int32_t timeoutSeconds, const std::vector<int32_t>& alsoRetried) {
    // Needed by the retry helper only; callers get the returned status, not this code.
    int32_t code = 0;
    // No fixed total: a listing's size follows the user's content, and the progress floor of a capped
    // reply ends a trickle. A window's deadline around it stays in force.
    return SendWithRetryRuleA(
        [&](int32_t& result) {
            return SendHTTPRequest(url, ZTNetworkHTTPRequest::kGet, ZTString(), {}, headers, timeoutSeconds, reply,
                                   result);
        },
        message, code, alsoRetried);
}

// The token is optional here: with an empty one the request goes out without an authentication
// header. Delete, in contrast, adds that header unconditionally.
void ContentHeaders(ZTHTTPHeaderList& headers, const ZTString& token) {
    if (!IsEmpty(token)) AddAuthTokenHeader(headers, token);
    AddLanguageHeader(headers);
}

// Adds one case to the shared mapping: "2001" gives 2, while "0" still gives 1, "1000" gives -1
// and an unknown number 0. The unnamed parameter is there to fit the callback ReadReplyWithMessage
// takes.
int32_t ListStatusOfErrno(std::u16string_view errorNumber, const ZTString&) {
    return errorNumber == u"2001" ? 2 : ReplyStatusOfErrno(ZTString(errorNumber));
}

// Sends a form POST whose "_method" field asks for a DELETE. An empty contentType deletes one
// item, named by contentId in the address. Any other contentType goes into the body with the plain
// collection address, and contentId is then ignored, so passing both does not narrow the deletion
// to that item.
int32_t Delete(ZTString& message, const ZTString& contentId, const ZTString& contentType, const ZTString& token,
               bool alternate, int32_t timeoutSeconds) {
    try {
        ZTString url;
        GetWebAPIBase(url, alternate);
        SFormFields body;
        body.Add("_method", ZTString("DELETE"));
        if (IsEmpty(contentType)) {
            // Without an identifier the override would go to the collection itself.
            if (IsEmpty(contentId)) return 0;
            url.Append(ZTString("content/"));
            AppendPathSegment(url, contentId);
        } else {
            url.Append(ZTString("content"));
            body.Add("content_type", contentType);
        }
        ZTHTTPHeaderList headers;
        AddAuthTokenHeader(headers, token);
        AddLanguageHeader(headers);
        ZTData reply;
        int32_t code = 0;
        const int32_t sent = SendWithRetryRuleA(
            [&](int32_t& result) {
                return SendHTTPForm(url, ZTNetworkHTTPRequest::kPost, body.names, body.values, {}, &headers,
                                    timeoutSeconds, reply, result);
            },
            message, code);
        if (sent == ERROR_HTTP_REDIRECT_FAILED) return 0;  // a redirect that would have made it a GET
        // A completed transfer does not yet mean a deletion: the "errno" in the reply decides, so
        // a reply that cannot be read gives 0.
        return sent == 1 ? ParseXMLReplyStatus(message, reply) : sent;
    } catch (...) {
        return 0;
    }
}

} // namespace

// Fills a local vector first, so records changes only when the whole reply was read and its
// "errno" is "0". A reply that breaks off midway adds nothing.
int32_t ParseContentListReply(ZTString& message, std::vector<SCloudContentInfo>& records, const ZTData& reply) {
    std::vector<SCloudContentInfo> read;
    SContentRecordsReply status;
    // The callback supplies one new record at a time. The reference it returns lasts only until
    // the next call, because growing the vector may move the records.
    if (!ReadContentRecordsReply(status, reply, [&]() -> SCloudContentInfo& { return read.emplace_back(); }))
        return status.tooLarge ? TellReplyTooLarge(message) : 0;
    // Exactly "0" is success. A reply with an empty number ends here too and gives status 0.
    if (status.errorNumber.GetView() != u"0") {
        message = status.message;
        return ListStatusOfErrno(status.errorNumber.GetView(), message);
    }
    // Appends rather than replaces, so fetching offset 0 and then offset 50 into the same vector
    // gathers both pages. The records are moved, which spares copying their file lists.
    records.insert(records.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    return 1;
}

// Fetches one page of at most limit records, starting at offset, as asked of the web API. Clear
// records beforehand if earlier pages are not wanted.
int32_t FetchContentList(ZTString& message, std::vector<SCloudContentInfo>& records, const ZTString& token,
                         const ZTString& subPath, const ZTString& contentType, const ZTString& key, int32_t offset,
                         int32_t limit, int32_t withFiles, bool enabledOnly, bool alternate) {
    try {
        ZTString url;
        GetWebAPIBase(url, alternate);
        url.Append(ZTString("content"));
        if (!IsEmpty(subPath)) {
            url.Append(ZTString("/"));
            AppendPathSegment(url, subPath);
        }
        // The type is left out of the query when empty, but the key parameter is sent even if it
        // is empty.
        if (!IsEmpty(contentType)) AppendQueryParameter(url, "content_type", contentType);
        AppendQueryParameter(url, "key", key);
        // The order depends on which API base is in use, so offsets from one do not carry over to
        // the other.
        AppendQueryParameter(url, "sort", ZTString(alternate ? "husk_a" : "update_date_d"));
        AppendQueryParameter(url, "offset", ZTString(std::to_string(offset).c_str()));
        AppendQueryParameter(url, "limit", ZTString(std::to_string(limit).c_str()));
        AppendQueryParameter(url, "response_cfiles", ZTString(std::to_string(withFiles).c_str()));
        // Without enabledOnly the value is "all", not "0", so that disabled records come in
        // addition to the enabled ones.
        AppendQueryParameter(url, "enable", ZTString(enabledOnly ? "1" : "all"));
        ZTHTTPHeaderList headers;
        ContentHeaders(headers, token);
        ZTData reply;
        const int32_t sent = GetUnderRuleA(message, reply, url, &headers, kListTimeout, {});
        // The reply is parsed only after a successful send; otherwise the send's own status goes
        // back and records stays untouched.
        if (sent != 1) return sent;
        return ParseContentListReply(message, records, reply);
    } catch (...) {
        return 0;
    }
}

// Picks one ready-made file in folder. A name wins over all, and all wins over page: name "abc"
// reads abc.xml, all reads list_all.xml, and page 3 with neither reads list_3.xml.
int32_t FetchStaticContentList(ZTString& message, std::vector<SCloudContentInfo>& records, const ZTString& folder,
                               const ZTString& name, int32_t page, bool all) {
    try {
        ZTString url;
        GetListBaseURL(url);
        AppendPathSegment(url, folder);
        url.Append(ZTString("/"));
        if (!IsEmpty(name)) {
            AppendPathSegment(url, name);
            url.Append(ZTString(".xml"));
        } else if (all) {
            url.Append(ZTString("list_all.xml"));
        } else {
            url.Append(ZTString(("list_" + std::to_string(page) + ".xml").c_str()));
        }
        ZTData reply;
        // No headers are sent, so neither token nor language reaches this host, and the list
        // host's additional codes are retried.
        const int32_t sent = GetUnderRuleA(message, reply, url, nullptr, kListTimeout, kListHostRetried);
        if (sent != 1) return sent;
        return ParseContentListReply(message, records, reply);
    } catch (...) {
        return 0;
    }
}

int32_t DeleteCloudContent(ZTString& message, const ZTString& contentId, const ZTString& contentType,
                           const ZTString& token, bool alternate) {
    return Delete(message, contentId, contentType, token, alternate, kListTimeout);
}

// Differs from DeleteCloudContent only in its timeout, 6 seconds instead of 20.
int32_t DeleteCloudContentTwin(ZTString& message, const ZTString& contentId, const ZTString& contentType,
                               const ZTString& token, bool alternate) {
    return Delete(message, contentId, contentType, token, alternate, kShortTimeout);
}

// Outputs are written only for elements that are present: without a "total" the caller's value
// stays, so set it beforehand as both fetchers do. hasTotal may be null; it tells a listed total
// of 0 from none at all.
int32_t ParseContentTotalsReply(ZTString& message, int64_t& total, ZTString& revision, const ZTData& reply,
                                bool* hasTotal) {
    if (hasTotal) *hasTotal = false;
    return ReadReplyWithMessage(
        message, reply,
        [&](const DOMElement& root) {
            // Only direct children of the root count, so a "revision" nested inside a content
            // record is not mistaken for the list's own.
            ForEachChildElement(root, [&](const DOMElement& child) {
                ZTString text;
                if (TagIs(child, u"total")) {
                    ReadXMLElementText(text, child);
                    total = ParseWholeNumber(text);
                    if (hasTotal) *hasTotal = true;
                } else if (TagIs(child, u"revision")) {
                    ReadXMLElementText(revision, child);
                }
            });
            return 1;
        },
        ListStatusOfErrno);
}

int32_t FetchContentTotals(ZTString& message, int64_t& total, ZTString& revision, const ZTString& token,
                           const ZTString& contentType, bool alternate) {
    // Reset before anything can fail, so a failed call leaves 0. The revision is not reset here,
    // and the caller's old value may remain.
    total = 0;
    try {
        ZTString url;
        GetWebAPIBase(url, alternate);
        url.Append(ZTString("content"));
        if (!IsEmpty(contentType)) AppendQueryParameter(url, "content_type", contentType);
        AppendQueryParameter(url, "sort", ZTString("update_date_d"));
        // A limit of 0 asks for no records, as only the total and revision are read from the
        // reply.
        AppendQueryParameter(url, "limit", ZTString("0"));
        // The same filter that FetchContentList sends when enabledOnly is true.
        AppendQueryParameter(url, "enable", ZTString("1"));
        ZTHTTPHeaderList headers;
        ContentHeaders(headers, token);
        ZTData reply;
        const int32_t sent = GetUnderRuleA(message, reply, url, &headers, kShortTimeout, {});
        if (sent != 1) return sent;
        return ParseContentTotalsReply(message, total, revision, reply);
    } catch (...) {
        return 0;
    }
}

int32_t FetchStaticListInfo(ZTString& message, int64_t& total, ZTString& revision, bool* hasTotal) {
    total = 0;
    // Cleared here as well, because a failed send returns before ParseContentTotalsReply gets to
    // clear it.
    if (hasTotal) *hasTotal = false;
    try {
        ZTString url;
        GetListBaseURL(url);
        url.Append(ZTString("info.xml"));
        ZTData reply;
        const int32_t sent = GetUnderRuleA(message, reply, url, nullptr, kShortTimeout, kListHostRetried);
        if (sent != 1) return sent;
        return ParseContentTotalsReply(message, total, revision, reply, hasTotal);
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
