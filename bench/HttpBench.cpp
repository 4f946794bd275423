// HTTP round trips on the loopback server (http and https): a GET, a 1 MiB multipart POST, 256 MiB up and
// 256 MiB down, each beside libcurl's easy interface doing the same request on the same server. The time
// reported is ours; "ratio" is ours over libcurl's.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/net/HTTPSendServices.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "testkit/LoopbackServer.h"
#include "win32compat/kernel/Paths.h"

using namespace Zantor;

namespace {

constexpr int64_t kSmall = int64_t(1) << 20;
constexpr int64_t kLarge = int64_t(256) << 20;

ZTString Z(const std::string& s) { return ZTString(s.c_str()); }
ZTString Windows(const std::string& path) { return ZTString(std::u16string_view(w32c::ToWindowsPath(path))); }

struct Fixture {
    Fixture() {
        char root[] = "/tmp/httpbench-XXXXXX";
        if (!mkdtemp(root)) abort();
        prefix = root;
        setenv("QUILVANE_PREFIX", root, 1);
        server = std::make_unique<testkit::LoopbackServer>();
        setenv("QUILVANE_CA_FILE", server->CAFile().c_str(), 1);
        server->SetRoutes(R"({"/get": {"responses": [{"body": "ok"}]},
                             "/post": {"hash_only": true, "responses": [{"echo_sha256": true}]},
                             "/down": {"hash_only": true, "responses": [{"body_size": 268435456}]}})");
        WriteFile(small = prefix + "/small.bin", kSmall);
        WriteFile(large = prefix + "/large.bin", kLarge);
    }
    ~Fixture() {
        server.reset();
        std::filesystem::remove_all(prefix);
    }
    static void WriteFile(const std::string& path, int64_t size) {
        std::ofstream f(path, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 7);
        for (int64_t left = size; left > 0; left -= int64_t(block.size()))
            f.write(block.data(), std::streamsize(std::min<int64_t>(left, int64_t(block.size()))));
    }

    std::string prefix, small, large;
    std::unique_ptr<testkit::LoopbackServer> server;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// The multipart body of one file, as our request builds it, for libcurl to send the same bytes.
struct SBody {
    std::string head, tail, path;
    int64_t length = 0;
};

SBody BodyOf(const std::string& path) {
    ZTNetworkHTTPRequest r(Z("http://127.0.0.1/"));
    r.SetMethod(ZTNetworkHTTPRequest::kPost);
    r.SetFilePartMap({{Z("file"), Windows(path)}});
    std::vector<std::shared_ptr<ZTData>> headers;
    ZTStringList paths;
    r.BuildFilePartHeaders(headers, paths);
    ZTData closing;
    r.BuildClosingBoundary(closing);
    SBody b;
    b.head.assign(reinterpret_cast<const char*>(headers[0]->GetBytes()), size_t(headers[0]->GetSize()));
    b.tail.assign(reinterpret_cast<const char*>(closing.GetBytes()), size_t(closing.GetSize()));
    b.path = path;
    b.length = int64_t(b.head.size() + b.tail.size()) + int64_t(std::filesystem::file_size(path));
    return b;
}

// libcurl alone: one easy handle kept across requests, as a careful client would.
class Anchor {
public:
    Anchor() : m_curl(curl_easy_init()) {}
    ~Anchor() { curl_easy_cleanup(m_curl); }

    void Run(const std::string& url, const SBody* body, FILE* sink) {
        curl_easy_reset(m_curl);
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_CAINFO, Shared().server->CAFile().c_str());
        curl_easy_setopt(m_curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_slist* headers = curl_slist_append(nullptr, "Expect:");
        std::string type = std::string("Content-Type: multipart/form-data; boundary=") + ZTNetworkHTTPRequest::kBoundary;
        headers = curl_slist_append(headers, type.c_str());
        curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
        FILE* file = nullptr;
        struct Reader {
            const SBody* body;
            FILE* file;
            int64_t at;
        } reader{body, nullptr, 0};
        if (body) {
            file = reader.file = std::fopen(body->path.c_str(), "rb");
            curl_easy_setopt(m_curl, CURLOPT_POST, 1L);
            curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->length));
            curl_easy_setopt(m_curl, CURLOPT_READDATA, &reader);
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
                const size_t got = std::fread(out, 1, room, r.file);
                if (got > 0) {
                    r.at += int64_t(got);
                    return got;
                }
                const int64_t tailAt = r.at - (r.body->length - int64_t(r.body->tail.size()));
                const size_t k = std::min(room, r.body->tail.size() - size_t(tailAt));
                std::memcpy(out, r.body->tail.data() + tailAt, k);
                r.at += int64_t(k);
                return k;
            });
        }
        std::string memory;
        if (sink) {
            curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, sink);
        } else {
            curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &memory);
            curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* p) -> size_t {
                static_cast<std::string*>(p)->append(d, s * n);
                return s * n;
            });
        }
        long status = 0;
        if (curl_easy_perform(m_curl) != CURLE_OK) abort();
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) abort();
        curl_slist_free_all(headers);
        if (file) std::fclose(file);
    }

private:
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
    const std::string path = kind == 0 ? "/get" : kind == 3 ? "/down" : "/post";
    const std::string url = f.server->Url(listener, path);
    const std::string file = kind == 1 ? f.small : f.large;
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
        state.SetIterationTime(t);

        start = std::chrono::steady_clock::now();
        if (kind == 3) {
            FILE* sink = std::fopen(downloaded.c_str(), "wb");
            anchor.Run(url, nullptr, sink);
            std::fclose(sink);
        } else {
            anchor.Run(url, kind == 0 ? nullptr : &body, nullptr);
        }
        theirs += Seconds(start);
    }
    state.counters["ratio"] = ours / theirs;
    state.counters["libcurl_ms"] = 1000 * theirs / double(state.iterations());
    if (kind > 0) state.SetBytesProcessed(state.iterations() * (kind == 1 ? body.length : kLarge));
}
BENCHMARK(BM_HttpRoundTrip)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_HttpRoundTrip)->Args({1, 2})->Args({1, 3})->Iterations(2)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
