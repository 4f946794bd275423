// ZTNetworkHTTPRequest::Send over libcurl. http and https only; the server's certificate and host name are
// always verified, against the system store plus the CA file named by QUILVANE_CA_FILE. HTTP/1.1 without
// "Expect: 100-continue". The time-out is a connect limit plus a no-progress limit, never a limit on the
// whole transfer; one of 0 or below stands for 60 seconds. Each thread keeps its connections in a handle
// of its own, with its TLS sessions; only DNS answers are shared between threads (libcurl does not support
// a connection cache shared by threads that run at once, locks or not, and its shared TLS sessions are read
// outside their lock during a handshake), so a thread's first request to a host opens a connection with a
// handshake of its own. Redirects are followed here
// rather than by libcurl, so that https never leads to http and the token header never reaches another
// host.
//
// Result codes: the HTTP status; 12002 time-out (1000 for a multipart request that timed out waiting for
// its answer); 12007 unresolved host (1001 for multipart); 12029 refused connection; 12019 a send or
// receive failure or an empty reply; 12045 unknown CA, 12037 expired certificate, 12038 wrong host;
// 12017 a cancel through the progress function, or the end of the background task service whose worker
// sends (a quit waits for that worker: its request ends within about a second); 12040 a redirect from
// https to http.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "framework/app/ZTBackgroundTaskService.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTStream.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "win32compat/kernel/Errors.h"

namespace Zantor {

namespace {

constexpr int kMaxRedirects = 10;
// The limit of a request that names none (a time-out of 0 or below).
constexpr int32_t kDefaultTimeoutSeconds = 60;
// Results of certificate verification (OpenSSL's numbers) that the codes tell apart.
constexpr long kUnspecified = 1;
constexpr long kCertNotYetValid = 9;
constexpr long kCertHasExpired = 10;
constexpr long kHostnameMismatch = 62;

struct SharedCache {
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

SharedCache& Shared() {
    // Lives for the whole process: handles of any thread may still use it until their threads end.
    static SharedCache* cache = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto* c = new SharedCache;
        c->share = curl_share_init();
        curl_share_setopt(c->share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void* p) {
            static_cast<SharedCache*>(p)->locks[data].lock();
        });
        curl_share_setopt(c->share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void* p) {
            static_cast<SharedCache*>(p)->locks[data].unlock();
        });
        curl_share_setopt(c->share, CURLSHOPT_USERDATA, c);
        // TLS sessions stay with each thread's handle: a shared session's certificate chain is copied by one
        // handshake while another frees it, outside the share's lock.
        curl_share_setopt(c->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        return c;
    }();
    return *cache;
}

// The calling thread's handle, kept between requests: a handle ended after every request closes its
// connection with it, and each request then pays for a new one. A send made from inside another (from a
// progress report) gets a handle of its own.
class SThreadHandle {
public:
    SThreadHandle() {
        thread_local SKept kept;
        if (kept.curl && !kept.busy) {
            m_kept = &kept;
            kept.busy = true;
            m_curl = kept.curl;
        } else {
            m_curl = curl_easy_init();
        }
        if (!m_curl) throw std::bad_alloc();
    }
    ~SThreadHandle() {
        if (m_kept) m_kept->busy = false;
        else if (m_curl) curl_easy_cleanup(m_curl);
    }
    SThreadHandle(const SThreadHandle&) = delete;
    SThreadHandle& operator=(const SThreadHandle&) = delete;
    CURL* Get() const { return m_curl; }

private:
    struct SKept {
        CURL* curl = curl_easy_init();
        bool busy = false;
        ~SKept() {
            if (curl) curl_easy_cleanup(curl);
        }
    };
    SKept* m_kept = nullptr;
    CURL* m_curl = nullptr;
};

std::string ToUTF8(const ZTString& s) {
    ZTData bytes;
    StringToUTF8(bytes, s);
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
}

bool HasLineBreakOrNul(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

bool EqualNoCase(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

struct SURLParts {
    std::string scheme, host, port;
};

bool SplitURL(const std::string& url, SURLParts& parts) {
    CURLU* u = curl_url();
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    auto take = [&](CURLUPart part, std::string& out, unsigned flags) {
        char* text = nullptr;
        if (curl_url_get(u, part, &text, flags) != CURLUE_OK) return false;
        out = text;
        curl_free(text);
        return true;
    };
    ok = ok && take(CURLUPART_SCHEME, parts.scheme, 0) && take(CURLUPART_HOST, parts.host, 0) &&
         take(CURLUPART_PORT, parts.port, CURLU_DEFAULT_PORT);
    curl_url_cleanup(u);
    for (char& c : parts.host) c = char(std::tolower((unsigned char)c));
    return ok;
}

std::atomic<int32_t> g_millisecondsPerSecond{1000};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A Location relative to the URL it came from, made absolute.
bool ResolveURL(const std::string& base, const std::string& location, std::string& out) {
    CURLU* u = curl_url();
    char* text = nullptr;
    const bool ok = curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
                    curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
                    curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK;
    if (ok) out = text;
    curl_free(text);
    curl_url_cleanup(u);
    return ok;
}

// The extra CA certificates the setting names, read for every request so that a changed file counts.
std::string ExtraCertificates() {
    const char* path = std::getenv("QUILVANE_CA_FILE");
    if (!path || !*path) return {};
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// One transfer (one hop of a redirect chain).
struct STransfer {
    ZTNetworkHTTPRequest* request = nullptr;
    const ZTHTTPProgressFunction* progress = nullptr;
    uint64_t user = 0;
    bool multipart = false;
    // Body.
    std::vector<uint8_t> chunk;
    size_t chunkPos = 0, chunkFill = 0;
    int64_t bodyLength = 0, bodySent = 0;
    bool bodyDone = false;
    bool bodyEndReported = false;
    // Reply.
    long status = 0;
    bool headersDone = false;
    bool redirect = false;
    bool accepted = false;
    int64_t contentLength = 0, received = 0;
    std::string location;
    // The no-progress limit: real time, since the network is real.
    int64_t timeoutMs = 0, lastMoveMs = 0;
    // When the request's whole-exchange deadline falls (0: none).
    int64_t deadlineAtMs = 0;
    // The progress floor in bytes a second, the bytes each span of timeoutMs must move so (0: none), and
    // the span's start.
    int32_t progressFloor = 0;
    int64_t floorBytes = 0, spanStartMs = 0;
    curl_off_t spanStartMoved = 0;
    curl_off_t lastDown = 0, lastUp = 0;
    bool timedOut = false;
    ZTExportStream* out = nullptr;
    // Why a callback stopped the transfer (0: it did not).
    int32_t stopCode = 0;
    bool statusRefused = false;

    bool Report(int32_t phase, int64_t done, int64_t total) const { return (*progress)(phase, done, total, user) != 0; }
};

size_t OnRead(char* buffer, size_t size, size_t count, void* p) {
    auto& t = *static_cast<STransfer*>(p);
    try {
        const size_t room = size * count;
        size_t given = 0;
        while (given < room && !t.bodyDone) {
            if (t.chunkPos == t.chunkFill) {
                int64_t filled = 0;
                if (!t.request->ReadBodyChunk(t.chunk.data(), int64_t(t.chunk.size()), filled)) {
                    t.stopCode = t.request->BodyCarriesBoundary() ? ERROR_INVALID_PARAMETER : ERROR_READ_FAULT;
                    return CURL_READFUNC_ABORT;
                }
                t.chunkPos = 0;
                t.chunkFill = size_t(filled);
                if (filled == 0) break;
            }
            // No more than 1024 bytes per slice; every slice is reported in phase 3.
            const size_t n = std::min({room - given, t.chunkFill - t.chunkPos, size_t(ZTNetworkHTTPRequest::kSliceSize)});
            std::memcpy(buffer + given, t.chunk.data() + t.chunkPos, n);
            t.chunkPos += n;
            given += n;
            t.bodySent += int64_t(n);
            if (!t.Report(3, t.bodySent, t.bodyLength)) {
                t.stopCode = ERROR_INTERNET_OPERATION_CANCELLED;
                return CURL_READFUNC_ABORT;
            }
            if (t.bodySent >= t.bodyLength) t.bodyDone = true;
        }
        if ((t.bodyDone || given == 0) && !t.bodyEndReported) {
            t.bodyDone = t.bodyEndReported = true;
            if (!t.Report(4, 0, 0)) {
                t.stopCode = ERROR_INTERNET_OPERATION_CANCELLED;
                return CURL_READFUNC_ABORT;
            }
        }
        return given;
    } catch (...) {
        t.stopCode = ERROR_READ_FAULT;
        return CURL_READFUNC_ABORT;
    }
}

int32_t MapCurlFailure(CURLcode code, CURL* curl, const STransfer& t) {
    if (t.timedOut) code = CURLE_OPERATION_TIMEDOUT;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        // A multipart request whose body went out and whose answer never came: the finish timed out.
        return t.multipart && t.bodyDone && t.status == 0 ? 1000 : ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
        return t.multipart ? 1001 : ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verify = 0;
        curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
        if (verify == kCertHasExpired || verify == kCertNotYetValid) return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        // The chain was good but the name check refused the host: libcurl's own check leaves 0 or 1
        // (unspecified), OpenSSL's its own number.
        if (verify == 0 || verify == kUnspecified || verify == kHostnameMismatch) return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        return ERROR_INTERNET_INVALID_CA;
    }
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return ERROR_INTERNET_INVALID_CA;
    case CURLE_SSL_CONNECT_ERROR:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    default:
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    }
}

class CurlHeaders {
public:
    ~CurlHeaders() { curl_slist_free_all(m_list); }
    void Add(const std::string& line) {
        if (curl_slist* next = curl_slist_append(m_list, line.c_str())) m_list = next;
        else throw std::bad_alloc();
    }
    curl_slist* Get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

struct SHeader {
    std::string name, value;
};

// One hop: the request as it stands, to one URL. Fills the transfer's status and redirect state.
CURLcode PerformHop(CURL* curl, STransfer& t, const std::string& url, const std::string& verb, bool sendBody,
                    const std::string& plainBody, const std::vector<SHeader>& headers, int32_t timeoutSeconds,
                    const std::string& extraCA) {
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_SHARE, Shared().share);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A transfer cut during a name lookup leaves the lookup's thread to end on its own: waiting for it
    // would hold the cut for the whole lookup.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!extraCA.empty()) {
        curl_blob blob{const_cast<char*>(extraCA.data()), extraCA.size(), CURL_BLOB_COPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    // No call goes without a limit: a server that never answers would hold its caller for good.
    if (timeoutSeconds <= 0) timeoutSeconds = kDefaultTimeoutSeconds;
    {
        const int32_t scale = g_millisecondsPerSecond.load(std::memory_order_relaxed);
        t.timeoutMs = int64_t(timeoutSeconds) * scale;
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(t.timeoutMs));
        // The no-progress watch wakes about once a second; a scaled test limit bounds the whole exchange.
        int64_t wholeMs = scale != 1000 ? t.timeoutMs : 0;
        if (t.deadlineAtMs) {
            const int64_t left = std::max<int64_t>(t.deadlineAtMs - NowMs(), 1);
            wholeMs = wholeMs ? std::min(wholeMs, left) : left;
        }
        if (wholeMs) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(wholeMs));
        t.lastMoveMs = t.spanStartMs = NowMs();
        t.lastDown = t.lastUp = t.spanStartMoved = 0;
        t.floorBytes = int64_t(t.progressFloor) * timeoutSeconds;
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION,
                         +[](void* p, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) -> int {
                             auto& t = *static_cast<STransfer*>(p);
                             // Called about once a second also while nothing moves.
                             if (IsBackgroundTaskStopping()) {
                                 t.stopCode = ERROR_INTERNET_OPERATION_CANCELLED;
                                 return 1;
                             }
                             const int64_t now = NowMs();
                             if (t.floorBytes > 0 && down == 0) {
                                 // The wait for the reply's first byte is the no-progress limit's to bound.
                                 t.spanStartMs = now;
                                 t.spanStartMoved = up;
                             } else if (t.floorBytes > 0 && now - t.spanStartMs >= t.timeoutMs) {
                                 if (down + up - t.spanStartMoved < t.floorBytes) {
                                     t.timedOut = true;
                                     return 1;
                                 }
                                 t.spanStartMs = now;
                                 t.spanStartMoved = down + up;
                             }
                             if (down != t.lastDown || up != t.lastUp) {
                                 t.lastDown = down;
                                 t.lastUp = up;
                                 t.lastMoveMs = now;
                                 return 0;
                             }
                             if (now - t.lastMoveMs < t.timeoutMs) return 0;
                             t.timedOut = true;
                             return 1;
                         });
    }
    CurlHeaders list;
    bool hasContentType = false;
    for (const auto& h : headers) {
        // An empty value is written "Name;", libcurl's way of sending an empty header.
        list.Add(h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
        hasContentType = hasContentType || EqualNoCase(h.name, "Content-Type");
    }
    list.Add("Expect:");
    if (!hasContentType) list.Add("Content-Type:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list.Get());

    if (verb == "POST" && t.multipart) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.bodyLength));
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, OnRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    } else if (sendBody && !plainBody.empty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(plainBody.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, plainBody.c_str());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
    } else if (verb == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
        if (verb == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
    }

    struct Context {
        STransfer* t;
        CURL* curl;
    } context{&t, curl};
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, +[](char* line, size_t size, size_t count, void* p) -> size_t {
        auto& c = *static_cast<Context*>(p);
        STransfer& t = *c.t;
        const size_t n = size * count;
        const bool blank = (n == 2 && line[0] == '\r') || (n == 1 && line[0] == '\n');
        if (!blank) {
            if (n > 9 && strncasecmp(line, "Location:", 9) == 0) {
                std::string value(line + 9, n - 9);
                const auto first = value.find_first_not_of(" \t");
                const auto last = value.find_last_not_of(" \t\r\n");
                t.location = first == std::string::npos ? "" : value.substr(first, last - first + 1);
            } else if (n > 5 && std::strncmp(line, "HTTP/", 5) == 0) {
                t.location.clear();
            }
            return n;
        }
        long status = 0;
        curl_easy_getinfo(c.curl, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200) return n;  // an interim answer; the real one follows
        t.status = status;
        t.headersDone = true;
        t.redirect = !t.location.empty() &&
                     (status == 301 || status == 302 || status == 303 || status == 307 || status == 308);
        if (t.redirect) return n;
        t.accepted = status == 200 || (t.multipart && IsAcceptedErrorStatus(int32_t(status)));
        if (!t.accepted) {
            // The reply body of a refused status is not read.
            t.statusRefused = true;
            return 0;
        }
        if (!t.multipart) t.Report(4, 0, 0);
        curl_off_t length = -1;
        curl_easy_getinfo(c.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        t.contentLength = length > 0 ? int64_t(length) : 0;
        if (!t.Report(5, 0, t.contentLength)) {
            t.stopCode = ERROR_INTERNET_OPERATION_CANCELLED;
            return 0;
        }
        return n;
    });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* p) -> size_t {
        auto& t = *static_cast<STransfer*>(p);
        const size_t n = size * count;
        if (t.redirect) return n;
        if (!t.accepted) return 0;
        try {
            for (size_t at = 0; at < n;) {
                const size_t piece = std::min(n - at, size_t(ZTNetworkHTTPRequest::kSliceSize));
                t.out->WriteBytes(data + at, int32_t(piece));
                at += piece;
                t.received += int64_t(piece);
                if (!t.Report(6, t.received, t.contentLength)) {
                    t.stopCode = ERROR_INTERNET_OPERATION_CANCELLED;
                    return 0;
                }
            }
            return n;
        } catch (...) {
            t.stopCode = ERROR_WRITE_FAULT;
            return 0;
        }
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    return curl_easy_perform(curl);
}

const char* Verb(int32_t method) {
    switch (method) {
    case ZTNetworkHTTPRequest::kPost: return "POST";
    case ZTNetworkHTTPRequest::kPut: return "PUT";
    case ZTNetworkHTTPRequest::kDelete: return "DELETE";
    default: return "GET";
    }
}

bool SendOver(CURL* curl, ZTNetworkHTTPRequest& request, const std::shared_ptr<ZTStream>& reply,
              int32_t timeoutSeconds, int32_t& resultCode, uint64_t user, const ZTHTTPProgressFunction& progress) {
    STransfer t;
    t.request = &request;
    t.progress = &progress;
    t.user = user;

    ZTString text;
    request.GetURL(text);
    std::string url = ToUTF8(text);
    SURLParts where;
    // A NUL would cut the address short: another URL than the one given.
    if (url.find('\0') != std::string::npos || !SplitURL(url, where)) {
        resultCode = ERROR_INTERNET_INVALID_URL;
        return false;
    }
    if (where.scheme != "http" && where.scheme != "https") {
        resultCode = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        return false;
    }
    std::vector<SHeader> headers;
    const ZTStringList& names = request.GetHeaderNames();
    const ZTStringList& values = request.GetHeaderValues();
    for (size_t i = 0; i < names.size(); ++i) {
        SHeader h{ToUTF8(*names[i]), ToUTF8(*values[i])};
        // Outside text must not add header lines of its own.
        if (h.name.empty() || HasLineBreakOrNul(h.name) || HasLineBreakOrNul(h.value) ||
            h.name.find(':') != std::string::npos) {
            resultCode = ERROR_INVALID_PARAMETER;
            return false;
        }
        headers.push_back(std::move(h));
    }
    // The token travels only over verified https, whoever added it (the placeholder is no token).
    if (where.scheme != "https" && std::any_of(headers.begin(), headers.end(), [](const SHeader& h) {
            return EqualNoCase(h.name, kAuthTokenHeaderName) && h.value != kNoAuthTokenValue;
        })) {
        resultCode = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        return false;
    }
    request.GetBodyText(text);
    const std::string plainBody = ToUTF8(text);
    std::string verb = Verb(request.GetMethod());
    t.multipart = verb == "POST" || verb == "PUT";
    ZTExportStream out(reply);
    out.Seek(reply->GetSize());
    t.out = &out;
    const std::string extraCA = ExtraCertificates();
    bool sendBody = true;
    t.progressFloor = request.GetProgressFloor();
    if (const int32_t seconds = request.GetExchangeDeadline(); seconds > 0)
        t.deadlineAtMs = NowMs() + int64_t(seconds) * g_millisecondsPerSecond.load(std::memory_order_relaxed);

    for (int hop = 0;; ++hop) {
        if (IsBackgroundTaskStopping()) {
            resultCode = ERROR_INTERNET_OPERATION_CANCELLED;
            return false;
        }
        if (t.multipart) {
            if (!request.PrepareMultipartBody(t.bodyLength)) {
                // Outside text must not add parts of its own, as it must not add header lines.
                resultCode = request.BodyCarriesBoundary() ? ERROR_INVALID_PARAMETER : ERROR_NOT_SUPPORTED;
                return false;
            }
            t.chunk.resize(ZTNetworkHTTPRequest::kChunkSize);
            t.chunkPos = t.chunkFill = 0;
            t.bodySent = 0;
            t.bodyDone = t.bodyEndReported = false;
            if (!t.Report(2, 0, t.bodyLength)) {
                resultCode = ERROR_INTERNET_OPERATION_CANCELLED;
                return false;
            }
        } else {
            t.Report(2, 0, 0);
        }
        t.status = 0;
        t.headersDone = t.redirect = t.accepted = t.statusRefused = false;
        t.received = t.contentLength = 0;
        t.location.clear();
        t.timedOut = false;
        const CURLcode code = PerformHop(curl, t, url, verb, sendBody, plainBody, headers, timeoutSeconds, extraCA);
        if (t.stopCode != 0) {
            resultCode = t.stopCode;
            return false;
        }
        if (t.statusRefused) {
            resultCode = int32_t(t.status);
            return false;
        }
        if (code != CURLE_OK) {
            resultCode = MapCurlFailure(code, curl, t);
            return false;
        }
        if (!t.redirect) break;

        std::string next;
        SURLParts to;
        if (hop + 1 >= kMaxRedirects || !ResolveURL(url, t.location, next) || !SplitURL(next, to)) {
            resultCode = ERROR_HTTP_REDIRECT_FAILED;
            return false;
        }
        if (to.scheme != "http" && to.scheme != "https") {
            resultCode = ERROR_INTERNET_UNRECOGNIZED_SCHEME;
            return false;
        }
        if (where.scheme == "https" && to.scheme == "http") {
            resultCode = ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
            return false;
        }
        const bool sameHost = to.host == where.host && to.port == where.port;
        if (!sameHost) {
            // The token belongs to the service that asked for it.
            std::erase_if(headers, [](const SHeader& h) { return EqualNoCase(h.name, kAuthTokenHeaderName); });
        }
        // Browsers turn a request into a body-less GET at 303, and at 301 or 302 after a POST: a deletion
        // or an upload would then be answered by a page that did none of it. Only GET and HEAD, which
        // such a redirect leaves as they are, follow it.
        const bool changesMethod = t.status == 303 || ((t.status == 301 || t.status == 302) && verb == "POST");
        if (changesMethod && verb != "GET" && verb != "HEAD") {
            resultCode = ERROR_HTTP_REDIRECT_FAILED;
            return false;
        }
        if (!sameHost && sendBody && (t.multipart || !plainBody.empty()) && request.BodyCarriesSecret()) {
            resultCode = ERROR_HTTP_REDIRECT_FAILED;
            return false;
        }
        where = to;
        url = next;
    }

    out.Flush();
    if (!t.Report(7, 0, 0)) {
        resultCode = ERROR_INTERNET_OPERATION_CANCELLED;
        return false;
    }
    t.Report(8, 0, 0);
    resultCode = int32_t(t.status);
    return true;
}

} // namespace

void SetHTTPTimeoutScaleForTests(int32_t millisecondsPerSecond) {
    g_millisecondsPerSecond.store(millisecondsPerSecond > 0 ? millisecondsPerSecond : 1000, std::memory_order_relaxed);
}

int32_t HTTPTimeoutScaleForTests() { return g_millisecondsPerSecond.load(std::memory_order_relaxed); }

bool ZTNetworkHTTPRequest::Send(ZTNetworkHTTPRequest& request, std::shared_ptr<ZTStream> reply,
                                int32_t timeoutSeconds, int32_t& resultCode, uint64_t userValue,
                                const ZTHTTPProgressFunction& progress) {
    const ZTHTTPProgressFunction& report = progress ? progress : ContinueProgress();
    report(1, 0, 0, userValue);
    bool ok = false;
    try {
        Shared();
        SThreadHandle curl;
        ok = SendOver(curl.Get(), request, reply, timeoutSeconds, resultCode, userValue, report);
    } catch (const std::bad_alloc&) {
        resultCode = ERROR_NOT_ENOUGH_MEMORY;
        ok = false;
    } catch (...) {
        resultCode = ERROR_WRITE_FAULT;
        ok = false;
    }
    reply.reset();
    return ok;
}

} // namespace Zantor
