/*
 * Asks the web service short questions and turns the answers into small result codes. Most
 * requests build an address, fetch the reply into a temporary file through SFileReply and hand the
 * parsed XML to a Read function, which can also be called alone on a parsed reply. The point
 * balances go another way: a POST answered into memory, with the last result kept in g_points.
 * Exceptions thrown while asking become the failure result instead of reaching the caller.
 */
#include "hub/services/RDContentRequests.h"

#include <xercesc/dom/DOM.hpp>

#include <memory>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTResource.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDTemporaryFilePath.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kPointBalanceAddressId = 0x220015;
constexpr int32_t kPointBalanceTimeout = 6;
constexpr int64_t kPointCacheLifetime = 10000;

// A tick of 0 marks the cache as empty, whatever the two texts hold.
struct SPointCache {
    ZTString gold;
    ZTString gildo;
    int64_t tick = 0;
};
SPointCache g_points;

void Forget() { g_points = SPointCache{ZTString("0"), ZTString("0"), 0}; }

// Ids from which BuildServiceUrl makes the address of each request.
constexpr uint32_t kMetadataAddressId = 0x220008;
constexpr uint32_t kDownloadItemsAddressId = 0x220009;
constexpr uint32_t kCheckVersionAddressId = 0x22000A;
constexpr uint32_t kDeleteFanzineAddressId = 0x22000F;
constexpr uint32_t kUpdatesAddressId = 0x220014;

// One GET whose reply goes to a named file of the temporary folder, removed when the reply is read.
// Values from pages and replies are encoded into the query. False for a failed send or an empty reply.
struct SFileReply {
    ZTString fileName;
    SXMLReply xml;

    bool Get(uint32_t addressId, const char* query, const ZTString& value, const ZTString* token,
             int32_t timeoutSeconds, const char* replyName) {
        ZTString address;
        BuildServiceUrl(address, addressId);
        // An empty address means there is nothing to ask, so it counts as a failed request.
        if (address.GetLength() == 0) return false;
        AppendQueryParameter(address, query, value);
        return GetAddress(address, token, timeoutSeconds, replyName);
    }
    // Takes a finished address, for RequestCheckVersion, whose query has one parameter per content
    // and does not fit Get.
    bool GetAddress(const ZTString& address, const ZTString* token, int32_t timeoutSeconds, const char* replyName) {
        TemporaryFolderFile(fileName, replyName);
        // Created before the send, so the early return for a failed send also runs its destructor.
        RDTemporaryFilePath file(fileName);
        ZTHTTPHeaderList headers;
        if (token) AddAuthTokenHeader(headers, *token);
        int32_t code = 0;
        const ZTParsedFileReplyScope parsed;
        // The send is tested before the file: a send that succeeds with an empty body is still a
        // failure, and ReadFile never sees an empty file.
        if (!SendHTTPRequestToFile(address, ZTNetworkHTTPRequest::kGet, ZTString(), {}, token ? &headers : nullptr,
                                   timeoutSeconds, file.GetPath(), code, 0, ContinueProgress()) ||
            !IsNonEmptyFile(file.GetPath()))
            return false;
        return xml.ReadFile(file.GetPath());
    }
};

} // namespace

int32_t RequestPointBalances(ZTString& gold, ZTString& gildo, const ZTString& token) {
    const ZTString zero("0");
    // Offline is tested before the cache, so kept balances are not shown then, but they are not
    // forgotten either.
    if (IsOffline()) {
        gold = gildo = zero;
        return 0;
    }
    // With an answer kept at 50000 ms, a call at 59999 gets the kept texts and a call at 60000
    // asks the service again.
    if (g_points.tick != 0 && GetMonotonicMilliseconds() - g_points.tick < kPointCacheLifetime) {
        gold = g_points.gold;
        gildo = g_points.gildo;
        return 1;
    }
    // Set before the request so that a balance whose tag the reply lacks comes out as "0" and not
    // as the caller's old text.
    gold = gildo = zero;
    try {
        ZTString addressTemplate, address;
        GetResourceString(addressTemplate, kPointBalanceAddressId, GetHubModule());
        if (!FormatServiceURL(address, addressTemplate)) {
            Forget();
            return 0;
        }
        ZTHTTPHeaderList headers;
        AddAuthTokenHeader(headers, token);
        ZTData reply;
        int32_t code = 0;
        if (!SendHTTPRequest(address, ZTNetworkHTTPRequest::kPost, ZTString(), {}, &headers, kPointBalanceTimeout,
                             reply, code)) {
            Forget();
            return 0;
        }
        // Xerces documents are given back with release(), hence the custom deleter; it runs on an
        // exception too.
        std::unique_ptr<xercesc::DOMDocument, void (*)(xercesc::DOMDocument*)> document(
            ParseXMLReply(reply), [](xercesc::DOMDocument* d) {
                if (d) d->release();
            });
        if (document) {
            GetXMLElementTextByTag(gold, document.get(), "gold");
            GetXMLElementTextByTag(gildo, document.get(), "gp");
        }
        // The tick is taken after the reply was read, so the lifetime counts from the answer and
        // not from the question.
        g_points = SPointCache{gold, gildo, GetMonotonicMilliseconds()};
        return 1;
    } catch (...) {
        Forget();
        gold = gildo = zero;
        return 0;
    }
}

// Sets the tick to 0, so the next online RequestPointBalances goes to the service however fresh
// the kept answer was.
void ResetPointBalanceCache() { g_points = SPointCache{}; }

int32_t ReadCheckVersionReply(const SXMLReply& reply, std::vector<int32_t>& newer) {
    newer.clear();
    if (!reply.root) return 0;
    // A reply that parsed but reports no success still counts as answered: 1 with an empty list.
    // Only a reply without a root is a failure.
    if (!reply.Succeeded()) return 1;
    ForEachChildElement(*reply.root, [&](const xercesc::DOMElement& e) {
        if (!TagIs(e, u"content_id")) return;
        int32_t id = 0;
        // An unreadable id keeps its place as 0: the texts 12, x, 7 give {12, 0, 7}, so the list
        // has as many entries as the reply has content_id elements.
        if (!ReadWholeNumber(id, ReadXMLElementText(e))) id = 0;
        newer.push_back(id);
    });
    return 1;
}

int32_t ReadDownloadItemsReply(const SXMLReply& reply, ZTString& uuids, const ZTString& contentId) {
    uuids.Clear();
    if (!reply.root) return 0;
    if (!reply.Succeeded()) return 1;
    // The elements are taken in document order. A differing contentId stops the walk with 0, while
    // a reply that has no contentId element is accepted.
    for (const xercesc::DOMElement* e = reply.root->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        if (TagIs(*e, u"contentId")) {
            if (ReadXMLElementText(*e).GetView() != contentId.GetView()) return 0;
        } else if (TagIs(*e, u"uuids")) {
            uuids = ReadXMLElementText(*e);
        }
    }
    return 1;
}

int32_t ReadUpdatesReply(const SXMLReply& reply, int32_t& materials, int32_t& makerInfo, int32_t& myInfo,
                         int32_t& addOns, int32_t& cloudDownloads) {
    if (!reply.root) return 0;
    if (!reply.Succeeded()) return 1;
    // Pairs each tag with the caller's variable. Another counter needs a row here, a parameter,
    // and zeroing in RequestUpdates.
    const struct {
        const char16_t* tag;
        int32_t* out;
    } fields[] = {{u"material", &materials},
                  {u"vandrel_info", &makerInfo},
                  {u"my_info", &myInfo},
                  {u"addition", &addOns},
                  {u"cloudDownload", &cloudDownloads}};
    for (const xercesc::DOMElement* e = reply.root->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        for (const auto& field : fields) {
            if (!TagIs(*e, field.tag)) continue;
            // One unreadable number fails the whole answer; counters read before it keep their new
            // values. Tags outside the table are skipped.
            if (!ReadWholeNumber(*field.out, ReadXMLElementText(*e))) return 0;
        }
    }
    return 1;
}

int32_t ReadContentMetadataReply(const SXMLReply& reply) {
    if (!reply.root) return 0;
    ZTString text;
    // A successful reply is judged by its status text and a refused one by its error text. So
    // status "versionup" gives 2 and an unfamiliar status 4, while the error "Not material" gives
    // 5 and another error 0.
    if (reply.Succeeded()) {
        reply.Text(text, "status");
        const std::u16string_view s = text.GetView();
        return s == u"ok" ? 1 : s == u"versionup" ? 2 : s == u"judging" ? 3 : 4;
    }
    reply.Text(text, "error");
    return text.GetView() == u"Not material" ? 5 : 0;
}

int32_t RequestCheckVersion(std::vector<int32_t>& newer, const std::map<uint32_t, ZTString>& contentIds) {
    newer.clear();
    if (contentIds.empty()) return 1;
    try {
        ZTString address;
        BuildServiceUrl(address, kCheckVersionAddressId);
        if (address.GetLength() == 0) return 0;
        ZTString query;
        // The map's order makes the query ascend by key: {3: "ab", 8: "cd"} becomes
        // content_id[3]=ab&content_id[8]=cd. Only the ids are encoded; the brackets go out as they
        // are.
        for (const auto& [key, id] : contentIds) {
            ZTString encoded;
            URLEncode(encoded, id);
            if (query.GetLength() != 0) query.Append(ZTString("&"));
            query.Append(ZTString(("content_id[" + std::to_string(key) + "]=").c_str()));
            query.Append(encoded);
        }
        address.Append(ZTString("?"));
        address.Append(query);
        SFileReply reply;
        if (!reply.GetAddress(address, nullptr, 6, "checkVersion.xml")) return 0;
        return ReadCheckVersionReply(reply.xml, newer);
    } catch (...) {
        // The reader may have added ids before it threw, so the partial list is dropped to match
        // the failure result.
        newer.clear();
        return 0;
    }
}

int32_t RequestDownloadItems(ZTString& uuids, const ZTString& contentId, const ZTString& token) {
    uuids.Clear();
    try {
        SFileReply reply;
        // The id is sent as the query value and then passed to the reader, which compares it with
        // the one the reply names.
        if (!reply.Get(kDownloadItemsAddressId, "contentid", contentId, &token, 300, "getDownloadItems.xml")) return 0;
        return ReadDownloadItemsReply(reply.xml, uuids, contentId);
    } catch (...) {
        return 0;
    }
}

int32_t RequestUpdates(int32_t& materials, int32_t& makerInfo, int32_t& myInfo, int32_t& addOns,
                       int32_t& cloudDownloads, const ZTString& date) {
    // Tested before the zeroing below: with the switch off the five counters keep the values the
    // caller passed in.
    if (!IsModuleSwitchOn()) return 1;
    // ReadUpdatesReply writes only the counters whose tag is present, so the others have to start
    // at 0.
    materials = makerInfo = myInfo = addOns = cloudDownloads = 0;
    try {
        SFileReply reply;
        if (!reply.Get(kUpdatesAddressId, "datetime", date, nullptr, GetServiceRequestTimeout(), "getUpdates.xml"))
            return 0;
        return ReadUpdatesReply(reply.xml, materials, makerInfo, myInfo, addOns, cloudDownloads);
    } catch (...) {
        return 0;
    }
}

int32_t RequestContentMetadata(const ZTString& contentId) {
    try {
        SFileReply reply;
        if (!reply.Get(kMetadataAddressId, "contentid", contentId, nullptr, 20, "getmetadata.xml")) return 0;
        return ReadContentMetadataReply(reply.xml);
    } catch (...) {
        return 0;
    }
}

int32_t RequestDeleteFanzine(const ZTString& token, const ZTString& uuid) {
    try {
        SFileReply reply;
        // A failed send, an unreadable reply and a refusal by the service all give 0; the caller
        // cannot tell them apart.
        return reply.Get(kDeleteFanzineAddressId, "uuid", uuid, &token, 20, "deleteFanzine.xml") &&
                       reply.xml.Succeeded()
                   ? 1
                   : 0;
    } catch (...) {
        return 0;
    }
}

bool DownloadFile(const ZTString& targetPath, const ZTString& url, const ZTHTTPProgressFunction& progress) {
    try {
        int32_t code = 0;
        // Success needs both a good send and a file at the target. An empty progress function is
        // replaced by ContinueProgress().
        return SendHTTPRequestToFile(url, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 300, targetPath, code,
                                     0, progress ? progress : ContinueProgress()) &&
               PathExists(targetPath);
    } catch (...) {
        return false;
    }
}

bool DownloadFileWithProgress(const ZTString& targetPath, const ZTString& url, uint64_t userValue,
                              const ZTHTTPProgressFunction& progress) {
    try {
        int32_t code = 0;
        // The result is that of the send alone; unlike DownloadFile, it does not look for the file
        // afterwards.
        return SendHTTPRequestToFile(url, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 20, targetPath, code,
                                     userValue, progress ? progress : ContinueProgress());
    } catch (...) {
        return false;
    }
}

} // namespace Zantor::Rhodane
