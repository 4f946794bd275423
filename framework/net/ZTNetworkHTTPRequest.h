#pragma once
// The framework's single HTTP request type: URL, method, headers and a body (plain text, or text fields
// plus files as a multipart/form-data body), sent blocking in the calling thread, with progress
// reported through a function that may cancel. The transport stays out of this header.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTStream;

// Name of the header that carries the sign-in token; never sent on to another host by a redirect.
inline constexpr const char* kAuthTokenHeaderName = "X-QUIL-AUTH-TOKEN";
// The header's value when no one is signed in: the transport and the pages' engine take it for no token.
inline constexpr const char* kNoAuthTokenValue = "none";

struct SHTTPHeader {
    ZTString name;
    ZTString value;
};
using ZTHTTPHeaderList = std::vector<SHTTPHeader>;

// (phase 1..8, bytes done, bytes total, the caller's value) -> nonzero to continue, 0 to cancel.
using ZTHTTPProgressFunction = std::function<int32_t(int32_t phase, int64_t done, int64_t total, uint64_t user)>;

struct ZTStringOrder {
    bool operator()(const ZTString& a, const ZTString& b) const { return ZTString::Compare(a, b) < 0; }
};
// Form-field name -> file path, walked in key order.
using ZTHTTPFilePartMap = std::map<ZTString, ZTString, ZTStringOrder>;

class ZTNetworkHTTPRequest {
public:
    enum Method : int32_t { kGet = 1, kPost = 2, kPut = 3, kDelete = 4 };
    static constexpr const char* kBoundary = "-----boundary2657514913414737815585912417694";
    // Bytes of body handed to the network per progress report, and of reply per report.
    static constexpr int32_t kSliceSize = 1024;
    // The file parts are read in chunks of this size.
    static constexpr int32_t kChunkSize = 1048576;

    explicit ZTNetworkHTTPRequest(const ZTString& url);
    virtual ~ZTNetworkHTTPRequest();
    ZTNetworkHTTPRequest(const ZTNetworkHTTPRequest&) = delete;
    ZTNetworkHTTPRequest& operator=(const ZTNetworkHTTPRequest&) = delete;

    void SetMethod(int32_t method) noexcept { m_method = method; }
    int32_t GetMethod() const noexcept { return m_method; }
    void GetURL(ZTString& out) const { out = m_url; }
    void SetBodyText(const ZTString& text);
    void GetBodyText(ZTString& out) const { out = m_bodyText; }
    void AddHeader(const ZTString& name, const ZTString& value);
    // Appends the pairs (values at least as long as names) and takes the text fields from them.
    void SetTextParts(const ZTStringList& names, const ZTStringList& values);
    void SetFilePartMap(const ZTHTTPFilePartMap& map);
    void SetFileParts(const ZTStringList& names, const ZTStringList& paths);
    // A body holding a password or a token: a redirect that would resend it to another host fails instead.
    void SetBodyCarriesSecret(bool on) noexcept { m_bodyCarriesSecret = on; }
    bool BodyCarriesSecret() const noexcept { return m_bodyCarriesSecret; }
    // The whole exchange, every hop from the connection to the last reply byte, ends within this many seconds
    // (a time-out); 0 leaves only the send's connect and no-progress limits.
    void SetExchangeDeadline(int32_t seconds) noexcept { m_exchangeDeadline = seconds; }
    int32_t GetExchangeDeadline() const noexcept { return m_exchangeDeadline; }
    // Each span of the time-out's length, every hop moves at least this many bytes a second between the two
    // sides, or the send times out: a server trickling a reply cannot hold the caller, and a reply of any
    // size on a slow but steady line still comes whole. 0 leaves only the no-progress limit.
    void SetProgressFloor(int32_t bytesPerSecond) noexcept { m_progressFloor = bytesPerSecond; }
    int32_t GetProgressFloor() const noexcept { return m_progressFloor; }

    // Adds the method-dependent headers; called before any other header is added.
    void Prepare();
    // "name: value" lines joined by CR LF, the last one without a line end.
    bool BuildHeaderText(ZTString& out) const;

    // The multipart body; all but BuildClosingBoundary answer false unless the method is POST.
    bool BuildTextParts(ZTData& out) const;
    bool BuildFilePartHeaders(std::vector<std::shared_ptr<ZTData>>& headers, ZTStringList& paths) const;
    bool BuildClosingBoundary(ZTData& out) const;
    bool PrepareMultipartBody(int64_t& length);
    // Fills up to capacity bytes; filled is 0 once the whole body has been read. False when a file part can no
    // longer give the length announced for it (gone or shorter): the body would not match its length; also false
    // for a file part that carries the boundary.
    bool ReadBodyChunk(void* buffer, int64_t capacity, int64_t& filled);
    // A text field or a file part held the boundary, which would have added parts of its own: the body is refused
    // (PrepareMultipartBody or ReadBodyChunk answered false).
    bool BodyCarriesBoundary() const noexcept { return m_bodyCarriesBoundary; }

    // Performs the request once, appending the reply's bytes to the stream. The result code is the HTTP
    // status, else an error number (see the transport notes in the implementation). Never throws.
    static bool Send(ZTNetworkHTTPRequest& request, std::shared_ptr<ZTStream> reply, int32_t timeoutSeconds,
                     int32_t& resultCode, uint64_t userValue, const ZTHTTPProgressFunction& progress);

    // Read access for the transport.
    const ZTStringList& GetHeaderNames() const noexcept { return m_headerNames; }
    const ZTStringList& GetHeaderValues() const noexcept { return m_headerValues; }

private:
    enum ReaderState : int32_t { kUnset = 0, kReady = 1, kText = 2, kFiles = 3, kClosing = 4, kFinished = 5 };
    // Scans the next bytes of the current file part for the boundary.
    bool CarriesBoundary(const uint8_t* bytes, int32_t size);

    ZTString m_url;
    int32_t m_method = kGet;
    bool m_bodyCarriesSecret = false;
    int32_t m_exchangeDeadline = 0;
    int32_t m_progressFloor = 0;
    ZTStringList m_headerNames;
    ZTStringList m_headerValues;
    int32_t m_bodyTextFlag = 1;
    ZTString m_bodyText;
    ZTStringList m_textNames;
    ZTStringList m_textValues;
    int32_t m_filePartMapFlag = 1;
    ZTHTTPFilePartMap m_filePartMap;
    ZTStringList m_fileNames;
    ZTStringList m_filePaths;
    int32_t m_readerState = kUnset;
    int64_t m_offset = 0;
    int64_t m_partIndex = 0;
    int32_t m_partHeaderPending = 0;
    int32_t m_fileCheckPending = 0;
    bool m_bodyCarriesBoundary = false;
    // The last bytes of the current file part, so that a boundary across two chunks is found.
    std::string m_scanTail;
    std::shared_ptr<ZTData> m_textSection;
    std::shared_ptr<std::vector<std::shared_ptr<ZTData>>> m_partHeaders;
    std::shared_ptr<ZTStringList> m_partPaths;
    // Each file's length as announced: exactly that many bytes go out.
    std::shared_ptr<std::vector<int64_t>> m_partSizes;
    std::shared_ptr<ZTData> m_closing;
};

// Tests only: a time-out of n seconds waits n times this many milliseconds of real time, and while it is not
// 1000 (the normal value, and again after a value below 1) it bounds the whole exchange.
void SetHTTPTimeoutScaleForTests(int32_t millisecondsPerSecond);
int32_t HTTPTimeoutScaleForTests();

// Tests only: real time-outs while it lives, for a healthy exchange among cut ones.
struct SRealHTTPTimeoutsForTests {
    SRealHTTPTimeoutsForTests() { SetHTTPTimeoutScaleForTests(1000); }
    ~SRealHTTPTimeoutsForTests() { SetHTTPTimeoutScaleForTests(kept); }
    SRealHTTPTimeoutsForTests(const SRealHTTPTimeoutsForTests&) = delete;
    SRealHTTPTimeoutsForTests& operator=(const SRealHTTPTimeoutsForTests&) = delete;
    const int32_t kept = HTTPTimeoutScaleForTests();
};

// Part names of a multipart body carry outside text: '"', CR and LF become %22, %0D and %0A.
void EscapeMultipartName(ZTString& out, const ZTString& name);

} // namespace Zantor
