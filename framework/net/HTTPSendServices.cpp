#include "framework/net/HTTPSendServices.h"

#include <algorithm>
#include <utility>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/app/ZTThread.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTTimeSecond.h"
#include "win32compat/kernel/Errors.h"

namespace Zantor {

namespace {

std::vector<int32_t>& AcceptedStatuses() {
    thread_local std::vector<int32_t> list;
    return list;
}

thread_local bool t_secretBody = false;
thread_local int64_t t_replyLimit = kListingReplyLimit;
thread_local bool t_parsedFileReply = false;
thread_local int32_t t_exchangeDeadline = 0;
thread_local const ZTHTTPProgressFunction* t_transferCallback = nullptr;

// The slowest steady line a capped reply is waited for on, in bytes a second: a 50,000 B/s line brings a
// 32 MiB reply whole, a server that trickles 1 KiB a second is given up after one time-out.
constexpr int32_t kReplyProgressFloor = 4096;

// The transport's phases that tell a reply's announced length and the bytes received so far.
constexpr int32_t kPhaseReplyLength = 5;
constexpr int32_t kPhaseReplyBytes = 6;
// The phases after it tell a reply already received whole.
constexpr int32_t kLastTransferPhase = kPhaseReplyBytes;

// What one send carries: the body text or the text parts, and the file map or the file lists.
struct SBody {
    const ZTString* text = nullptr;
    const ZTStringList* names = nullptr;
    const ZTStringList* values = nullptr;
    const ZTHTTPFilePartMap* map = nullptr;
    const ZTStringList* fileNames = nullptr;
    const ZTStringList* filePaths = nullptr;
};

bool HasFileParts(const SBody& body) {
    return body.map ? !body.map->empty() : body.fileNames && !body.fileNames->empty();
}

// capped: the reply stops at the thread's reply limit.
bool SendToStream(const ZTString& url, int32_t method, const SBody& body, const ZTHTTPHeaderList& headers,
                  int32_t timeoutSeconds, std::shared_ptr<ZTStream> stream, int32_t& resultCode, uint64_t user,
                  const ZTHTTPProgressFunction& given, bool capped) {
    const ZTHTTPProgressFunction* scoped = t_transferCallback;
    ZTHTTPProgressFunction both;
    if (scoped && *scoped)
        both = [scoped, &given](int32_t phase, int64_t done, int64_t total, uint64_t value) -> int32_t {
            if (phase <= kLastTransferPhase && (*scoped)(phase, done, total, value) == 0) return 0;
            return given ? given(phase, done, total, value) : 1;
        };
    const ZTHTTPProgressFunction& progress = both ? both : given;
    ZTNetworkHTTPRequest request(url);
    request.SetMethod(method);
    request.SetBodyCarriesSecret(t_secretBody);
    // A server trickling a capped reply would otherwise hold the caller without end; a reply whose size the
    // user's data sets still comes whole on a slow but steady line.
    request.SetExchangeDeadline(t_exchangeDeadline);
    if (capped && !HasFileParts(body)) request.SetProgressFloor(kReplyProgressFloor);
    request.Prepare();
    ZTString agent;
    if (GetUserAgent(agent)) request.AddHeader(ZTString("User-Agent"), agent);
    for (const auto& h : headers) request.AddHeader(h.name, h.value);
    if (body.text) request.SetBodyText(*body.text);
    else request.SetTextParts(*body.names, *body.values);
    if (body.map) request.SetFilePartMap(*body.map);
    else request.SetFileParts(*body.fileNames, *body.filePaths);
    return ZTNetworkHTTPRequest::Send(request, std::move(stream), timeoutSeconds, resultCode, user, progress);
}

// The caller's progress, stopping a reply over the thread's limit; over is set when it did.
ZTHTTPProgressFunction Capped(const ZTHTTPProgressFunction& progress, bool& over) {
    const int64_t limit = t_replyLimit;
    return [&progress, &over, limit](int32_t phase, int64_t done, int64_t total, uint64_t value) -> int32_t {
        if ((phase == kPhaseReplyLength && total > limit) || (phase == kPhaseReplyBytes && done > limit)) {
            over = true;
            return 0;
        }
        return progress ? progress(phase, done, total, value) : 1;
    };
}

// A reply stopped at the limit is told as too large, not as a cancel. over is read after the send.
bool TellOver(bool ok, const bool& over, int32_t& resultCode) {
    if (!ok && over) resultCode = kReplyTooLargeResult;
    return ok;
}

bool SendToData(const ZTString& url, int32_t method, const SBody& body, const ZTHTTPHeaderList& headers,
                int32_t timeoutSeconds, ZTData& reply, int32_t& resultCode, uint64_t user,
                const ZTHTTPProgressFunction& progress) {
    auto stream = std::make_shared<ZTDataStream>();
    bool over = false;
    const ZTHTTPProgressFunction capped = Capped(progress, over);
    const bool ok = TellOver(
        SendToStream(url, method, body, headers, timeoutSeconds, stream, resultCode, user, capped, true), over,
        resultCode);
    if (ok) stream->SwapData(reply);
    return ok;
}

bool SendToFile(const ZTString& url, int32_t method, const SBody& body, const ZTHTTPHeaderList& headers,
                int32_t timeoutSeconds, const ZTString& path, int32_t& resultCode, uint64_t user,
                const ZTHTTPProgressFunction& progress, const ZTHTTPReceivedFileCheck& accept = {}) {
    // Received beside the file and put in its place only when complete: a failure keeps the old file.
    ZTTemporaryFilePath target(path);
    bool ok;
    {
        auto stream = std::make_shared<ZTFileStream>(target.GetWritePath(), ZTFileHandle::kOpenAlways,
                                                     ZTFileHandle::kWrite, 0);
        stream->SetSize(0);
        bool over = false;
        const ZTHTTPProgressFunction capped = t_parsedFileReply ? Capped(progress, over) : ZTHTTPProgressFunction();
        ok = TellOver(SendToStream(url, method, body, headers, timeoutSeconds, std::move(stream), resultCode, user,
                                   capped ? capped : progress, bool(capped)),
                      over, resultCode);
    }
    // A reply the caller refuses (a service's error document in place of the file) goes with the side file.
    if (ok && accept && !accept(target.GetWritePath())) ok = false;
    if (ok) target.Commit();
    return ok;
}

const ZTHTTPHeaderList& Listed(const ZTHTTPHeaderList* headers) {
    static const ZTHTTPHeaderList none;
    return headers ? *headers : none;
}

void Wait(int32_t milliseconds) { ZTThread::Sleep(ZTTimeSecond(int64_t(milliseconds))); }

// The framework's module string, or an empty message when the package holds none.
void FrameworkMessage(ZTString& message, uint32_t id) {
    try {
        GetResourceString(message, id, GetFrameworkResource());
    } catch (const ZTException&) {
        message.Clear();
    }
}

} // namespace

ZTSecretBodyScope::ZTSecretBodyScope() : m_outer(t_secretBody) { t_secretBody = true; }
ZTReplyLimitScope::ZTReplyLimitScope(int64_t bytes) : m_outer(t_replyLimit) { t_replyLimit = bytes; }
ZTReplyLimitScope::~ZTReplyLimitScope() { t_replyLimit = m_outer; }
int64_t GetReplyLimit() { return t_replyLimit; }
ZTParsedFileReplyScope::ZTParsedFileReplyScope() : m_outer(t_parsedFileReply) { t_parsedFileReply = true; }
ZTParsedFileReplyScope::~ZTParsedFileReplyScope() { t_parsedFileReply = m_outer; }
ZTSecretBodyScope::~ZTSecretBodyScope() { t_secretBody = m_outer; }
ZTExchangeDeadlineScope::ZTExchangeDeadlineScope(int32_t seconds) : m_outer(t_exchangeDeadline) {
    t_exchangeDeadline = seconds;
}
ZTExchangeDeadlineScope::~ZTExchangeDeadlineScope() { t_exchangeDeadline = m_outer; }

int32_t TighterExchangeDeadline(int32_t seconds) {
    const int32_t outer = t_exchangeDeadline;
    return outer > 0 && (seconds <= 0 || outer < seconds) ? outer : seconds;
}

ZTTransferCallbackScope::ZTTransferCallbackScope(ZTHTTPProgressFunction callback)
    : m_callback(std::move(callback)), m_outer(t_transferCallback) {
    t_transferCallback = &m_callback;
}
ZTTransferCallbackScope::~ZTTransferCallbackScope() { t_transferCallback = m_outer; }

void ClearAcceptedErrorStatuses() { AcceptedStatuses().clear(); }

void AddAcceptedErrorStatus(int32_t status) { AcceptedStatuses().push_back(status); }

void AcceptTokenErrorStatuses() {
    for (int32_t s : {400, 403, 405, 500, 503}) AddAcceptedErrorStatus(s);
}

bool IsAcceptedErrorStatus(int32_t status) {
    const auto& list = AcceptedStatuses();
    return std::find(list.begin(), list.end(), status) != list.end();
}

const ZTHTTPProgressFunction& ContinueProgress() {
    static const ZTHTTPProgressFunction always = [](int32_t, int64_t, int64_t, uint64_t) { return int32_t(1); };
    return always;
}

bool SendHTTPRequestToFile(const ZTString& url, int32_t method, const ZTString& bodyText,
                           const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList* headers, int32_t timeoutSeconds,
                           const ZTString& replyPath, int32_t& resultCode, uint64_t userValue,
                           const ZTHTTPProgressFunction& progress, const ZTHTTPReceivedFileCheck& accept) {
    return SendToFile(url, method, SBody{.text = &bodyText, .map = &files}, Listed(headers), timeoutSeconds, replyPath, resultCode,
                      userValue, progress, accept);
}

bool SendHTTPFormToFile(const ZTString& url, int32_t method, const ZTStringList& names, const ZTStringList& values,
                        const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList* headers, int32_t timeoutSeconds,
                        const ZTString& replyPath, int32_t& resultCode, uint64_t userValue,
                        const ZTHTTPProgressFunction& progress) {
    return SendToFile(url, method, SBody{.names = &names, .values = &values, .map = &files}, Listed(headers), timeoutSeconds, replyPath, resultCode,
                      userValue, progress);
}

bool SendHTTPRequestWithProgress(const ZTString& url, int32_t method, const ZTString& bodyText,
                                 const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList* headers,
                                 int32_t timeoutSeconds, ZTData& reply, int32_t& resultCode, uint64_t userValue,
                                 const ZTHTTPProgressFunction& progress) {
    return SendToData(url, method, SBody{.text = &bodyText, .map = &files}, Listed(headers), timeoutSeconds, reply, resultCode,
                      userValue, progress);
}

bool SendHTTPFormWithProgress(const ZTString& url, int32_t method, const ZTStringList& names,
                              const ZTStringList& values, const ZTHTTPFilePartMap& files,
                              const ZTHTTPHeaderList* headers, int32_t timeoutSeconds, ZTData& reply,
                              int32_t& resultCode, uint64_t userValue, const ZTHTTPProgressFunction& progress) {
    return SendToData(url, method, SBody{.names = &names, .values = &values, .map = &files}, Listed(headers), timeoutSeconds, reply,
                      resultCode, userValue, progress);
}

bool SendHTTPRequest(const ZTString& url, int32_t method, const ZTString& bodyText, const ZTHTTPFilePartMap& files,
                     const ZTHTTPHeaderList* headers, int32_t timeoutSeconds, ZTData& reply, int32_t& resultCode) {
    return SendHTTPRequestWithHeaders(url, method, bodyText, files, Listed(headers), timeoutSeconds, reply,
                                      resultCode);
}

bool SendHTTPForm(const ZTString& url, int32_t method, const ZTStringList& names, const ZTStringList& values,
                  const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList* headers, int32_t timeoutSeconds,
                  ZTData& reply, int32_t& resultCode) {
    return SendHTTPFormWithHeaders(url, method, names, values, files, Listed(headers), timeoutSeconds, reply,
                                   resultCode);
}

bool SendHTTPFileParts(const ZTString& url, int32_t method, const ZTString& bodyText, const ZTStringList& fileNames,
                       const ZTStringList& filePaths, const ZTHTTPHeaderList* headers, int32_t timeoutSeconds,
                       ZTData& reply, int32_t& resultCode) {
    return SendHTTPFilePartsWithHeaders(url, method, bodyText, fileNames, filePaths, Listed(headers),
                                        timeoutSeconds, reply, resultCode);
}

bool SendHTTPRequestWithHeaders(const ZTString& url, int32_t method, const ZTString& bodyText,
                                const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList& headers,
                                int32_t timeoutSeconds, ZTData& reply, int32_t& resultCode) {
    return SendToData(url, method, SBody{.text = &bodyText, .map = &files}, headers, timeoutSeconds, reply, resultCode, 0,
                      ContinueProgress());
}

bool SendHTTPFormWithHeaders(const ZTString& url, int32_t method, const ZTStringList& names,
                             const ZTStringList& values, const ZTHTTPFilePartMap& files,
                             const ZTHTTPHeaderList& headers, int32_t timeoutSeconds, ZTData& reply,
                             int32_t& resultCode) {
    return SendToData(url, method, SBody{.names = &names, .values = &values, .map = &files}, headers, timeoutSeconds, reply, resultCode, 0,
                      ContinueProgress());
}

bool SendHTTPFilePartsWithHeaders(const ZTString& url, int32_t method, const ZTString& bodyText,
                                  const ZTStringList& fileNames, const ZTStringList& filePaths,
                                  const ZTHTTPHeaderList& headers, int32_t timeoutSeconds, ZTData& reply,
                                  int32_t& resultCode) {
    return SendToData(url, method, SBody{.text = &bodyText, .fileNames = &fileNames, .filePaths = &filePaths}, headers, timeoutSeconds, reply,
                      resultCode, 0, ContinueProgress());
}

int32_t TellReplyTooLarge(ZTString& message) {
    FrameworkMessage(message, kReplyTooLargeMessageId);
    return kReplyTooLargeResult;
}

int32_t SendWithRetryRuleA(const ZTHTTPTry& send, ZTString& message, int32_t& resultCode,
                           const std::vector<int32_t>& alsoRetried) {
    static constexpr int32_t kWaits[] = {100, 200, 400, 800, 1600};
    for (int32_t attempt = 0;; ++attempt) {
        resultCode = 0;
        if (send(resultCode)) return 1;
        if (resultCode == 503) {
            FrameworkMessage(message, kServiceUnavailableMessageId);
            return 503;
        }
        if (resultCode == kReplyTooLargeResult) return TellReplyTooLarge(message);
        const bool retried = resultCode == ERROR_INTERNET_INCORRECT_HANDLE_STATE ||
                             std::find(alsoRetried.begin(), alsoRetried.end(), resultCode) != alsoRetried.end();
        if (!retried) return resultCode;
        if (attempt == 5) return 0;
        Wait(kWaits[attempt]);
    }
}

bool SendWithRetryRuleB(const ZTHTTPTry& send, int32_t& resultCode) {
    static constexpr int32_t kWaits[] = {100, 200, 400};
    for (int32_t attempt = 0;; ++attempt) {
        resultCode = 0;
        if (send(resultCode)) return true;
        if (resultCode == 200 || resultCode == 1000 || resultCode == kReplyTooLargeResult || attempt == 3) return false;
        Wait(kWaits[attempt]);
    }
}

} // namespace Zantor
