// HTTP round trips on the loopback server (http and https): a GET, a 1 MiB multipart POST, 256 MiB up and
// 256 MiB down, each beside libcurl's easy interface doing the same request on the same server; the cloud
// file download and the upload's file transfer (its copy included) of 256 MiB beside libcurl the same way;
// many small requests to one host from two threads beside libcurl doing the same with a handle per thread;
// and the content-list reader over 10,000 contents beside the guarded parser's bare parse of the same
// bytes. The time reported is ours; "ratio" is ours over the anchor's.
#include <benchmark/benchmark.h>

#include <curl/curl.h>
#include <xercesc/dom/DOM.hpp>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/ZTBriefFolder.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTXmlParser.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/net/CloudUpload.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "testkit/LoopbackServer.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

constexpr int64_t kSmall = int64_t(1) << 20;
// 268,435,456 bytes, the number written out as body_size in the server's routes. The two must
// change together, or the throughput reported for downloads is wrong.
constexpr int64_t kLarge = int64_t(256) << 20;

ZTString Z(const std::string& s) { return ZTString(s.c_str()); }
// Our calls take Windows paths, while libcurl's side and the standard library use the POSIX path
// of the same file.
ZTString Windows(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

struct Fixture {
    Fixture() {
        // mkdtemp writes the unique name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char root[] = "/tmp/httpbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        server = std::make_unique<testkit::LoopbackServer>();
        setenv("QUILVANE_CA_FILE", server->CAFile().c_str(), 1);
        server->SetRoutes(R"({"/get": {"responses": [{"body": "ok"}]},
                             "/post": {"hash_only": true, "responses": [{"echo_sha256": true}]},
                             "/down": {"hash_only": true, "responses": [{"body_size": 268435456}]},
                             "/api/cfile/big": {"hash_only": true, "responses": [{"body_size": 268435456}]},
                             "/storage/big": {"hash_only": true, "responses": [{"echo_sha256": true}]}})");
        // The assignment inside the call sets the member and passes the path on in one go.
        WriteFile(small = prefix + "/small.bin", kSmall);
        WriteFile(large = prefix + "/large.bin", kLarge);
    }
    ~Fixture() {
        // The server is stopped first, while the directory still exists.
        server.reset();
        std::filesystem::remove_all(prefix);
    }
    static void WriteFile(const std::string& path, int64_t size) {
        std::ofstream f(path, std::ios::binary);
        std::vector<char> block(1 << 20);
        // Steps through the byte values by 7; since 7 is odd, all 256 appear before the pattern
        // repeats.
        for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 7);
        // Writes whole 1 MiB blocks and then what is left: the small file takes one write, the
        // large one 256, and a size of 1.5 MiB would take a full block and a half one.
        for (int64_t left = size; left > 0; left -= int64_t(block.size()))
            f.write(block.data(), std::streamsize(std::min<int64_t>(left, int64_t(block.size()))));
    }

    std::string prefix, small, large;
    std::unique_ptr<testkit::LoopbackServer> server;
};

Fixture& Shared() {
    // Made on first use and destroyed at normal process exit, which is when the temporary
    // directory is removed.
    static Fixture fixture;
    return fixture;
}

// The multipart body of one file, as our request builds it, for libcurl to send the same bytes.
struct SBody {
    std::string head, tail, path;
    int64_t length = 0;
};

SBody BodyOf(const std::string& path) {
    // Serves as a builder and is not sent from here, so the address has no effect on the result.
    ZTNetworkHTTPRequest r(Z("http://127.0.0.1/"));
    r.SetMethod(ZTNetworkHTTPRequest::kPost);
    r.SetFilePartMap({{Z("file"), Windows(path)}});
    std::vector<std::shared_ptr<ZTData>> headers;
    ZTStringList paths;
    r.BuildFilePartHeaders(headers, paths);
    ZTData closing;
    r.BuildClosingBoundary(closing);
    SBody b;
    // One file was mapped, so there is one part header: the head is what goes before the file's
    // bytes and the closing boundary is what goes after them.
    b.head.assign(reinterpret_cast<const char*>(headers[0]->GetBytes()), size_t(headers[0]->GetSize()));
    b.tail.assign(reinterpret_cast<const char*>(closing.GetBytes()), size_t(closing.GetSize()));
    b.path = path;
    // The file is measured now but read later, so it must keep its size for as long as the SBody
    // is in use.
    b.length = int64_t(b.head.size() + b.tail.size()) + int64_t(std::filesystem::file_size(path));
    return b;
}

// libcurl alone: one easy handle kept across requests, as a careful client would.
class Anchor {
public:
    Anchor() : m_curl(curl_easy_init()) {}
    ~Anchor() { curl_easy_cleanup(m_curl); }

    // A null body makes a GET and a null sink collects the reply in memory. The call returns after
    // a complete transfer with status 200; anything else ends the process, so a failed request
    // cannot pass for a quick one.
    void Run(const std::string& url, const SBody* body, FILE* sink) {
        // Clears the options of the previous request but keeps the handle's open connections and
        // its DNS and TLS session caches, so later requests can reuse them.
        curl_easy_reset(m_curl);
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, Shared().server->CAFile().c_str());
        curl_easy_setopt(m_curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        // An empty value takes the header out. Otherwise libcurl may add "Expect: 100-continue" to
        // a larger POST and pause for the server's answer before it sends the body.
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        // The boundary has to be the one BodyOf's head and tail were built with, or the server
        // could not split the parts.
        std::string type = std::string("Content-Type: multipart/form-data; boundary=") + ZTNetworkHTTPRequest::kBoundary;
        headers = curl_slist_append(headers, type.c_str());
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
        FILE* file = nullptr;
        // The read callback's state: at counts the body bytes handed over so far, across head,
        // file and tail. It lives on this stack frame, which outlasts the transfer.
        struct Reader {
            const SBody* body;
            FILE* file;
            int64_t at;
        } reader{body, nullptr, 0};
        if (body) {
            file = reader.file = std::fopen(body->path.c_str(), "rb");
            curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
            // With the length known in advance, libcurl sends a Content-Length rather than a
            // chunked body.
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->length));
            curl_easy_setopt(m_curl, CURLOPT_READDATA, &reader);
            // Serves the body in three stretches: head, file, tail. A call returns bytes from one
            // stretch only, since libcurl accepts a short count and asks again; with a head of 200
            // bytes the first call yields at most 200, whatever the room. The plus sign turns the
            // lambda into the plain function pointer that a variadic call needs.
            curl_easy_setopt(m_curl, CURLOPT_READFUNCTION, +[](char* out, size_t size, size_t n, void* p) -> size_t {
                auto& r = *static_cast<Reader*>(p);
                const size_t room = size * n;
                const int64_t head = int64_t(r.body->head.size());
                if (r.at < head) {
                    const size_t k = std::min(room, size_t(head - r.at));
                    std::memcpy(out, r.body->head.data() + r.at, k);
                    r.at += int64_t(k);
                    return k;
                }
                // Yields nothing once the file is used up, and control then falls through to the
                // tail.
                const size_t got = std::fread(out, 1, room, r.file);
                if (got > 0) {
                    r.at += int64_t(got);
                    return got;
                }
                // How much of the tail has gone out. With head 200, file 1000 and tail 50 the
                // length is 1250, so at 1200 this is 0 and the tail begins; at 1250 it is 50, k
                // comes to 0, and returning 0 tells libcurl that the body has ended. This relies
                // on the file being as long as BodyOf measured.
                const int64_t tailAt = r.at - (r.body->length - int64_t(r.body->tail.size()));
                const size_t k = std::min(room, r.body->tail.size() - size_t(tailAt));
                std::memcpy(out, r.body->tail.data() + tailAt, k);
                r.at += int64_t(k);
                return k;
            });
        }
        std::string memory;
        if (sink) {
            // No write function is set here: libcurl's default passes the data to fwrite with this
            // FILE.
            curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, sink);
        } else {
            curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &memory);
            curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* p) -> size_t {
                static_cast<std::string*>(p)->append(d, s * n);
                // A count other than the one received would make libcurl give up the transfer.
                return s * n;
            });
        }
        long status = 0;
        if (curl_easy_perform(m_curl) != CURLE_OK) abort();
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) abort();
        // libcurl does not copy the list, so it may be freed only after the transfer.
        curl_slist_free_all(headers);
        if (file) std::fclose(file);
    }

private:
    // Owned by this object and used by one thread at a time.
    CURL* m_curl;
};

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Args: listener (0 http, 1 https), kind (0 GET, 1 1 MiB POST, 2 256 MiB up, 3 256 MiB down).
void BM_HttpRoundTrip(benchmark::State& state) {
    Fixture& f = Shared();
    const char* listener = state.range(0) == 0 ? testkit::LoopbackServer::kHttp : testkit::LoopbackServer::kHttps;
    const int64_t kind = state.range(1);
    // Both upload kinds go to the same route; they differ in the file chosen below.
    const std::string path = kind == 0 ? "/get" : kind == 3 ? "/down" : "/post";
    const std::string url = f.server->Url(listener, path);
    const std::string file = kind == 1 ? f.small : f.large;
    // Built before the loop, so neither side's time includes it.
    const SBody body = BodyOf(file);
    const std::string downloaded = f.prefix + "/down.bin";
    Anchor anchor;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ZTData reply;
        int32_t code = 0;
        bool ok;
        if (kind == 0) {
            ok = SendHTTPRequest(Z(url), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 60, reply, code);
        } else if (kind == 3) {
            ok = SendHTTPRequestToFile(Z(url), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 60,
                                       Windows(downloaded), code, 0, ContinueProgress());
        } else {
            ok = SendHTTPRequest(Z(url), ZTNetworkHTTPRequest::kPost, ZTString(), {{Z("file"), Windows(file)}}, nullptr,
                                 60, reply, code);
        }
        if (!ok) abort();
        const double t = Seconds(start);
        ours += t;
        // Hands over our time alone. The anchor runs in the same iteration, and UseManualTime
        // keeps it out of the reported figure.
        state.SetIterationTime(t);

        start = std::chrono::steady_clock::now();
        if (kind == 3) {
            // Opening and closing the file fall within the anchor's time, because fclose still
            // writes out buffered bytes.
            FILE* sink = std::fopen(downloaded.c_str(), "wb");
            anchor.Run(url, nullptr, sink);
            std::fclose(sink);
        } else {
            anchor.Run(url, kind == 0 ? nullptr : &body, nullptr);
        }
        theirs += Seconds(start);
    }
    // A ratio of totals, not a mean of ratios: 30 ms against 20 ms gives 1.5, and below 1 ours is
    // the faster.
    state.counters["ratio"] = ours / theirs;
    state.counters["libcurl_ms"] = 1000 * theirs / double(state.iterations());
    // The 1 MiB POST counts its multipart framing as well; the 256 MiB kinds count the file size
    // alone, and a GET reports no throughput.
    if (kind > 0) state.SetBytesProcessed(state.iterations() * (kind == 1 ? body.length : kLarge));
}
BENCHMARK(BM_HttpRoundTrip)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
// The large transfers run over https alone and just twice, each iteration moving the 256 MiB once
// for us and once for the anchor.
BENCHMARK(BM_HttpRoundTrip)->Args({1, 2})->Args({1, 3})->Iterations(2)->Unit(benchmark::kMillisecond)->UseManualTime();

// Many small requests to one host from two threads, both at once or one after the other, each thread
// new as a job's thread is; beside libcurl's easy interface with a handle of each thread's own doing the
// same. Args: listener (0 http, 1 https), order (0 at once, 1 in turn).
void BM_HttpTwoThreads(benchmark::State& state) {
    constexpr int kPerThread = 100;
    Fixture& f = Shared();
    const char* listener = state.range(0) == 0 ? testkit::LoopbackServer::kHttp : testkit::LoopbackServer::kHttps;
    const bool inTurn = state.range(1) == 1;
    const std::string url = f.server->Url(listener, "/get");
    // Times the pair of threads from before the first starts until both have ended, so starting
    // and joining them counts. In turn, the first is joined before the second exists; at once,
    // both run before either is joined. Both have finished on return, so what the callers capture
    // by reference stays valid.
    auto onTwoThreads = [&](const std::function<void()>& requests) {
        const auto start = std::chrono::steady_clock::now();
        std::thread first(requests);
        if (inTurn) first.join();
        std::thread second(requests);
        if (!inTurn) first.join();
        second.join();
        return Seconds(start);
    };
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Fresh threads for each iteration, so whatever our side keeps per thread has to be built
        // again, as it does for the anchor.
        const double t = onTwoThreads([&] {
            for (int i = 0; i < kPerThread; ++i) {
                ZTData reply;
                int32_t code = 0;
                if (!SendHTTPRequest(Z(url), ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, 60, reply, code))
                    abort();
            }
        });
        ours += t;
        state.SetIterationTime(t);
        theirs += onTwoThreads([&] {
            // Created inside the thread, so no handle is shared. Its destruction closes its
            // connections, and the next thread has to connect anew.
            Anchor anchor;
            for (int i = 0; i < kPerThread; ++i) anchor.Run(url, nullptr, nullptr);
        });
    }
    state.counters["ratio"] = ours / theirs;
    state.counters["libcurl_ms"] = 1000 * theirs / double(state.iterations());
    // Two threads of 100 requests make 200 items per iteration.
    state.SetItemsProcessed(state.iterations() * 2 * kPerThread);
}
BENCHMARK(BM_HttpTwoThreads)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A framework package whose web API address is the https listener, packed by the build's own packer.
void InstallServiceAddress(Fixture& f) {
    // The benchmark asks for this once per argument, but the directories, manager and registry are
    // to be made once per process.
    static bool done = false;
    if (done) return;
    done = true;
    const std::string source = f.prefix + "/respack-src", target = f.prefix + "/resource";
    // create_directory makes one level at a time, so the parent has to come first in the list.
    for (const std::string& d : {source, source + "/common", source + "/other"}) std::filesystem::create_directory(d);
    // This stream and the two below are temporaries that close at the end of their statement, so
    // the files are complete on disk before the packer reads them.
    std::ofstream(source + "/package.txt") << "module " << kFrameworkModuleGuid << "\n";
    char line[64];
    // The string's id in hexadecimal, then its text: an id of 500 would begin the line with "0x1F4
    // = ".
    std::snprintf(line, sizeof line, "0x%X = ", kWebAPIBaseAddressId);
    std::ofstream(source + "/common/strings.txt") << line << f.server->Url(testkit::LoopbackServer::kHttps, "/api/") << "\n";
    std::ofstream(source + "/other/strings.txt") << "\n";
    if (!testkit::RunProgram({QV_RESPACK, source, target})) abort();
    // Opens what the packer has just written, so it must come after it. The registry and the
    // temporary root are set up next, before a transfer is timed.
    ZTResourceManager::Create(Windows(target));
    ZTIdentifierRegistry::Create();
    SetUpTemporaryRoot(ZTString("{5E0C2B7A-91D3-4F68-B2A4-7D13E6C90F85}"));
}

// Args: kind (0 the cloud file download, 1 the upload's file transfer), both 256 MiB over https.
void BM_CloudFileTransfer(benchmark::State& state) {
    Fixture& f = Shared();
    InstallServiceAddress(f);
    const bool up = state.range(0) == 1;
    // Given to our upload and to the anchor. Our download receives no address, just "big" and "k",
    // which is why the service address is installed first; the anchor spells the same request out
    // as this address plus "?path=k".
    const std::string url = f.server->Url(testkit::LoopbackServer::kHttps, up ? "/storage/big" : "/api/cfile/big");
    const SBody body = BodyOf(f.large);
    const std::string downloaded = f.prefix + "/cloud.bin";
    Anchor anchor;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ZTString message;
        const int32_t result =
            up ? UploadFilePart(message, Z(url), {}, {}, Windows(f.large), 0, ContinueProgress())
               : DownloadCloudFile(message, Windows(downloaded), Z("token"), Z("big"), Z("k"), true, false, 0,
                                   ContinueProgress());
        // Both calls report success as 1; with anything else the timing would mean nothing, so the
        // run ends.
        if (result != 1) abort();
        const double t = Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = std::chrono::steady_clock::now();
        if (up) {
            anchor.Run(url, &body, nullptr);
        } else {
            FILE* sink = std::fopen(downloaded.c_str(), "wb");
            anchor.Run(url + "?path=k", nullptr, sink);
            std::fclose(sink);
        }
        theirs += Seconds(start);
    }
    state.counters["ratio"] = ours / theirs;
    state.counters["libcurl_ms"] = 1000 * theirs / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * kLarge);
}
BENCHMARK(BM_CloudFileTransfer)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseManualTime();

// A content-list reply of 10,000 contents with 10 file entries each.
std::string ContentListReply() {
    // Contents are numbered from 0, and the number goes into id, name, key and size: content 12
    // gets id "c12" and size "12000". The whole reply holds 100,000 file entries.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><response errno=\"0\">";
    for (int c = 0; c < 10000; ++c) {
        const std::string n = std::to_string(c);
        xml += "<Content><id>c" + n + "</id><name>Content " + n + "</name><revision>3</revision><key>k" + n +
               "</key><contentType>material</contentType><contentSubType>brush</contentSubType><size>" + n +
               "000</size><owner>u1</owner><acl>private</acl><createdAt>2026-01-01T00:00:00Z</createdAt>"
               "<updatedAt>2026-01-02T00:00:00Z</updatedAt><husk>0</husk><dataVersion>2</dataVersion>"
               "<subPath>a/b</subPath><basePath></basePath><lock>0</lock><enable>1</enable><cfiles>";
        for (int k = 0; k < 10; ++k)
            xml += "<cfile lastModified=\"2026-01-02T00:00:00Z\" versionId=\"v" + std::to_string(k) +
                   "\" size=\"1234\">data/file" + std::to_string(k) + ".png</cfile>";
        xml += "</cfiles></Content>";
    }
    return xml + "</response>";
}

void BM_ContentListParse(benchmark::State& state) {
    // Initialised once per process, however often the benchmark is entered.
    static const bool started = InitializeXml();
    if (!started) abort();
    const std::string xml = ContentListReply();
    // The reply comes to roughly 14 million bytes, well within the 32-bit size. A much larger list
    // would have to keep to that limit.
    const ZTData reply(xml.data(), int32_t(xml.size()));
    // The records are local, so destroying them is part of our time. The count is checked as well
    // as the result, so a reader that stopped early could not look fast.
    auto readRecords = [&] {
        std::vector<SCloudContentInfo> records;
        ZTString message;
        if (ParseContentListReply(message, records, reply) != 1 || records.size() != 10000) abort();
    };
    auto parseBare = [&] {
        ZTXmlParser parser;
        xercesc::DOMDocument* document = parser.ParseMemory(xml.data(), xml.size());
        if (!document) abort();
        // The caller owns the document. Freeing it inside the lambda puts the clean-up in the
        // anchor's time too, as it is in ours.
        document->release();
    };
    // Each starts from a trimmed heap, so that neither runs on pages the other touched.
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        malloc_trim(0);
        auto start = std::chrono::steady_clock::now();
        readRecords();
        const double t = Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        malloc_trim(0);
        start = std::chrono::steady_clock::now();
        parseBare();
        theirs += Seconds(start);
    }
    // Above 1 by the cost of turning the parsed reply into records: 1.5 would mean that half as
    // much time again goes on top of the bare parse.
    state.counters["ratio"] = ours / theirs;
    state.counters["bare_parse_ms"] = 1000 * theirs / double(state.iterations());
}
BENCHMARK(BM_ContentListParse)->Iterations(4)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
