#pragma once
// The send operations every web-service request goes through, the accepted-status list, and the two
// retry rules the web-service clients wrap around their sends. The agent text is the one of
// ZTResourceManager.h (SetUserAgent / ClearUserAgent).
#include <cstdint>
#include <functional>
#include <vector>

#include "framework/net/ZTNetworkHTTPRequest.h"

namespace Zantor {

// Statuses a multipart request counts as success besides 200, so that an error reply is read. The list
// belongs to the calling thread: a sign-in on one thread does not change what another thread accepts.
void ClearAcceptedErrorStatuses();
void AddAcceptedErrorStatus(int32_t status);
// 400, 403, 405, 500 and 503.
void AcceptTokenErrorStatuses();
bool IsAcceptedErrorStatus(int32_t status);

// While one lives, the sends of the calling thread carry a secret in their body (sign-in and token
// requests): a redirect never takes it to another host.
class ZTSecretBodyScope {
public:
    ZTSecretBodyScope();
    ~ZTSecretBodyScope();
    ZTSecretBodyScope(const ZTSecretBodyScope&) = delete;
    ZTSecretBodyScope& operator=(const ZTSecretBodyScope&) = delete;

private:
    bool m_outer;
};

// While one lives, each send of the calling thread ends whole within the given seconds, however slowly a
// reply comes (for requests a window waits on); the innermost scope counts. Outside any scope a send that
// carries no file and receives a capped reply (into memory, or a file inside ZTParsedFileReplyScope) times
// out once a span of its time-out's length moves less than 4 KiB a second, however long the whole takes.
class ZTExchangeDeadlineScope {
public:
    explicit ZTExchangeDeadlineScope(int32_t seconds);
    ~ZTExchangeDeadlineScope();
    ZTExchangeDeadlineScope(const ZTExchangeDeadlineScope&) = delete;
    ZTExchangeDeadlineScope& operator=(const ZTExchangeDeadlineScope&) = delete;

private:
    int32_t m_outer;
};
// seconds, or the deadline of the scope around when that one is tighter: a scope within never loosens it.
int32_t TighterExchangeDeadline(int32_t seconds);

// While one lives, every send of the calling thread also asks callback at each step up to the reply's
// last bytes (a job's stop test), and stops when it answers 0, whatever progress function the send
// itself was given; the innermost scope counts. A reply already whole is never thrown away by it.
class ZTTransferCallbackScope {
public:
    explicit ZTTransferCallbackScope(ZTHTTPProgressFunction callback);
    ~ZTTransferCallbackScope();
    ZTTransferCallbackScope(const ZTTransferCallbackScope&) = delete;
    ZTTransferCallbackScope& operator=(const ZTTransferCallbackScope&) = delete;

private:
    ZTHTTPProgressFunction m_callback;
    const ZTHTTPProgressFunction* m_outer;
};

// The most bytes an in-memory reply may carry, by what its request can need: a service's listing or
// document, or a picture. The sends of the calling thread keep to the innermost scope's limit, else
// to kListingReplyLimit; a reply over it fails at once (its announced length or the bytes received),
// with nothing of it kept and kReplyTooLargeResult as its result. Replies received into files are capped
// only inside a ZTParsedFileReplyScope.
constexpr int64_t kListingReplyLimit = int64_t(32) << 20;
constexpr int64_t kPictureReplyLimit = int64_t(8) << 20;

class ZTReplyLimitScope {
public:
    explicit ZTReplyLimitScope(int64_t bytes);
    ~ZTReplyLimitScope();
    ZTReplyLimitScope(const ZTReplyLimitScope&) = delete;
    ZTReplyLimitScope& operator=(const ZTReplyLimitScope&) = delete;

private:
    int64_t m_outer;
};

// The calling thread's reply limit.
int64_t GetReplyLimit();

// Replies the calling thread receives into a file inside this scope are to be parsed, not kept as files
// of the user's: they stop at the reply limit as in-memory replies do, and fail.
class ZTParsedFileReplyScope {
public:
    ZTParsedFileReplyScope();
    ~ZTParsedFileReplyScope();
    ZTParsedFileReplyScope(const ZTParsedFileReplyScope&) = delete;
    ZTParsedFileReplyScope& operator=(const ZTParsedFileReplyScope&) = delete;

private:
    bool m_outer;
};

// A progress function that always continues.
const ZTHTTPProgressFunction& ContinueProgress();

// Tells whether a reply received whole (at the path given) may replace the destination.
using ZTHTTPReceivedFileCheck = std::function<bool(const ZTString& receivedPath)>;

// Result: true for status 200 or an accepted status; resultCode is what ZTNetworkHTTPRequest::Send left.
// A file destination is replaced only by a complete reply that the check (when given) accepts; a failure
// or a refused reply leaves the old file as it was (false, resultCode as the transfer left it).
bool SendHTTPRequestToFile(const ZTString& url, int32_t method, const ZTString& bodyText,
                           const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList* headers, int32_t timeoutSeconds,
                           const ZTString& replyPath, int32_t& resultCode, uint64_t userValue,
                           const ZTHTTPProgressFunction& progress, const ZTHTTPReceivedFileCheck& accept = {});
bool SendHTTPFormToFile(const ZTString& url, int32_t method, const ZTStringList& names, const ZTStringList& values,
                        const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList* headers, int32_t timeoutSeconds,
                        const ZTString& replyPath, int32_t& resultCode, uint64_t userValue,
                        const ZTHTTPProgressFunction& progress);
// A failure leaves reply as it was.
bool SendHTTPRequestWithProgress(const ZTString& url, int32_t method, const ZTString& bodyText,
                                 const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList* headers,
                                 int32_t timeoutSeconds, ZTData& reply, int32_t& resultCode, uint64_t userValue,
                                 const ZTHTTPProgressFunction& progress);
bool SendHTTPFormWithProgress(const ZTString& url, int32_t method, const ZTStringList& names,
                              const ZTStringList& values, const ZTHTTPFilePartMap& files,
                              const ZTHTTPHeaderList* headers, int32_t timeoutSeconds, ZTData& reply,
                              int32_t& resultCode, uint64_t userValue, const ZTHTTPProgressFunction& progress);
bool SendHTTPRequest(const ZTString& url, int32_t method, const ZTString& bodyText, const ZTHTTPFilePartMap& files,
                     const ZTHTTPHeaderList* headers, int32_t timeoutSeconds, ZTData& reply, int32_t& resultCode);
bool SendHTTPForm(const ZTString& url, int32_t method, const ZTStringList& names, const ZTStringList& values,
                  const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList* headers, int32_t timeoutSeconds,
                  ZTData& reply, int32_t& resultCode);
bool SendHTTPFileParts(const ZTString& url, int32_t method, const ZTString& bodyText, const ZTStringList& fileNames,
                       const ZTStringList& filePaths, const ZTHTTPHeaderList* headers, int32_t timeoutSeconds,
                       ZTData& reply, int32_t& resultCode);
bool SendHTTPRequestWithHeaders(const ZTString& url, int32_t method, const ZTString& bodyText,
                                const ZTHTTPFilePartMap& files, const ZTHTTPHeaderList& headers,
                                int32_t timeoutSeconds, ZTData& reply, int32_t& resultCode);
bool SendHTTPFormWithHeaders(const ZTString& url, int32_t method, const ZTStringList& names,
                             const ZTStringList& values, const ZTHTTPFilePartMap& files,
                             const ZTHTTPHeaderList& headers, int32_t timeoutSeconds, ZTData& reply,
                             int32_t& resultCode);
bool SendHTTPFilePartsWithHeaders(const ZTString& url, int32_t method, const ZTString& bodyText,
                                  const ZTStringList& fileNames, const ZTStringList& filePaths,
                                  const ZTHTTPHeaderList& headers, int32_t timeoutSeconds, ZTData& reply,
                                  int32_t& resultCode);

// One try of a client's send: true on success, the result code written either way.
using ZTHTTPTry = std::function<bool(int32_t& resultCode)>;

// Retry rule A: up to six tries; a failure with 12019 or one of alsoRetried waits 100, 200, 400, 800, 1600 ms
// (ZTThread::Sleep) and tries again. Answers 1 after a successful try; 503 with message set to the
// service-unavailable text; kReplyTooLargeResult with message set to its text; 0 when the tries ran out;
// any other failure code at once. resultCode holds the
// last try's code.
int32_t SendWithRetryRuleA(const ZTHTTPTry& send, ZTString& message, int32_t& resultCode,
                           const std::vector<int32_t>& alsoRetried = {});
// Retry rule B: up to four tries; a failure with a code other than 200, 1000 and kReplyTooLargeResult waits
// 100, 200, 400 ms.
// True after a successful try.
bool SendWithRetryRuleB(const ZTHTTPTry& send, int32_t& resultCode);

// Module string of the service-unavailable message.
constexpr uint32_t kServiceUnavailableMessageId = 0x330037;

// The result of a send whose reply passed the thread's reply limit, and of a reader that refused a reply
// past a bound of its own (the system's "file too large"); never retried.
constexpr int32_t kReplyTooLargeResult = 223;
// Module string of the message that tells it.
constexpr uint32_t kReplyTooLargeMessageId = 0x330040;
// Sets message to the too-large text and answers kReplyTooLargeResult.
int32_t TellReplyTooLarge(ZTString& message);

} // namespace Zantor
