#pragma once
// What the net tests share: text conversions, a loopback server whose CA the HTTP client trusts, and a
// framework resource package of the test's own whose service addresses point at that server.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTString.h"
#include "framework/foundation/ZTXmlText.h"
#include "framework/net/HTTPSendServices.h"
#include "testkit/LoopbackServer.h"
#include "testkit/PythonOracle.h"
#include "testkit/ResidentMemory.h"
#include "testkit/TempPrefix.h"
#include "win32compat/kernel/Paths.h"

namespace nettest {

inline Zantor::ZTString Z(const std::string& utf8) {
    Zantor::ZTString s;
    Zantor::UTF8ToString(s, utf8.data(), int32_t(utf8.size()));
    return s;
}

inline std::string U(const Zantor::ZTString& s) {
    Zantor::ZTData bytes;
    Zantor::StringToUTF8(bytes, s);
    return std::string(reinterpret_cast<const char*>(bytes.GetBytes()), size_t(bytes.GetSize()));
}

inline std::string U(const Zantor::ZTData& d) { return std::string(reinterpret_cast<const char*>(d.GetBytes()), size_t(d.GetSize())); }

// The Windows form of a file under the test's data root.
inline Zantor::ZTString WinPath(const std::string& unixPath) {
    return Zantor::ZTString(std::u16string_view(w32c::ToWindowsPath(unixPath)));
}

// What a getter of a process-wide text gives, as UTF-8.
inline std::string Stored(void (*get)(Zantor::ZTString&)) {
    Zantor::ZTString s;
    get(s);
    return U(s);
}

// Text as a quoted JSON string, for replies written into the server's routes.
inline std::string Json(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

inline std::string TestFile(const std::string& name) { return testkit::CurrentPrefix() + "/" + name; }

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// SHA-256 of the bytes in lower-case hexadecimal.
inline std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[32];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr);
    return testkit::Hex(digest, n);
}

// "<length> <SHA-256>" of the multipart body a POST of these fields and file parts sends, as the loopback
// server's hash-only captures and echoes report it; empty when the body cannot be built.
// The text fields of a captured multipart body, in order.
inline std::vector<std::pair<std::string, std::string>> MultipartTextFields(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    const std::string open = "Content-Disposition: form-data; name=\"";
    for (size_t at = body.find(open); at != std::string::npos; at = body.find(open, at + 1)) {
        const size_t nameEnd = body.find('"', at + open.size());
        if (body.compare(nameEnd, 3, "\"\r\n") != 0) continue;  // a file part
        const size_t valueStart = nameEnd + 5, valueEnd = body.find("\r\n--", valueStart);
        fields.emplace_back(body.substr(at + open.size(), nameEnd - at - open.size()),
                            body.substr(valueStart, valueEnd - valueStart));
    }
    return fields;
}

inline std::string MultipartBodyDigest(const Zantor::ZTStringList& names, const Zantor::ZTStringList& values,
                                       const Zantor::ZTHTTPFilePartMap& files) {
    Zantor::ZTNetworkHTTPRequest r(Zantor::ZTString("https://127.0.0.1/"));
    r.SetMethod(Zantor::ZTNetworkHTTPRequest::kPost);
    r.SetTextParts(names, values);
    r.SetFilePartMap(files);
    int64_t length = 0;
    if (!r.PrepareMultipartBody(length)) return {};
    std::vector<uint8_t> buffer(1 << 20);
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestInit_ex(md, EVP_sha256(), nullptr);
    int64_t total = 0;
    bool ok = true;
    for (int64_t filled = 1; ok && filled > 0;) {
        ok = r.ReadBodyChunk(buffer.data(), int64_t(buffer.size()), filled);
        EVP_DigestUpdate(md, buffer.data(), size_t(filled));
        total += filled;
    }
    unsigned char digest[32];
    unsigned int n = 0;
    EVP_DigestFinal_ex(md, digest, &n);
    EVP_MD_CTX_free(md);
    return ok && total == length ? std::to_string(total) + " " + testkit::Hex(digest, n) : std::string();
}

using testkit::PeakKiB;
using testkit::ResetPeak;
using testkit::ResidentKiB;

// Byte i is i % 251, as the server generates its bodies.
inline void WritePattern(const std::string& path, int64_t size) {
    std::ofstream f(path, std::ios::binary);
    std::vector<char> block(251 * 4096);
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i % 251);
    for (int64_t left = size; left > 0;) {
        const auto n = std::min<int64_t>(left, int64_t(block.size()));
        f.write(block.data(), n);
        left -= n;
    }
}

inline Zantor::ZTStringList List(std::initializer_list<const char*> items) {
    Zantor::ZTStringList list;
    for (const char* i : items) list.push_back(std::make_shared<Zantor::ZTString>(Z(i)));
    return list;
}

// A started loopback server whose CA the client trusts for the life of the fixture; the per-thread
// accepted-status list starts empty.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<testkit::LoopbackServer>(ServerScript());
        setenv("QUILVANE_CA_FILE", server_->CAFile().c_str(), 1);
        Zantor::ClearAcceptedErrorStatuses();
        Zantor::ClearUserAgent();
    }
    void TearDown() override {
        unsetenv("QUILVANE_CA_FILE");
        Zantor::ClearAcceptedErrorStatuses();
        server_.reset();
    }

    // The server program of the testkit folder this fixture runs.
    virtual const char* ServerScript() const { return "loopback_http_server.py"; }

    std::string Url(const std::string& path, const char* listener = testkit::LoopbackServer::kHttps) const {
        return server_->Url(listener, path);
    }
    Zantor::ZTString ZUrl(const std::string& path, const char* listener = testkit::LoopbackServer::kHttps) const {
        return Z(Url(path, listener));
    }

    std::unique_ptr<testkit::LoopbackServer> server_;
};

// Writes and installs a framework package whose strings are given (id -> text), with the framework's
// own module GUID; the global resource manager reads it until Uninstall.
inline void InstallFrameworkStrings(const std::map<uint32_t, std::string>& strings) {
    const std::string source = testkit::CurrentPrefix() + "/respack-src", target = testkit::CurrentPrefix() + "/resource";
    mkdir(source.c_str(), 0700);
    mkdir((source + "/common").c_str(), 0700);
    mkdir((source + "/other").c_str(), 0700);
    WriteFile(source + "/package.txt", std::string("module ") + Zantor::kFrameworkModuleGuid + "\n");
    std::string lines;
    char id[32];
    for (const auto& [k, v] : strings) {
        std::snprintf(id, sizeof id, "0x%X = ", k);
        lines += id + v + "\n";
    }
    WriteFile(source + "/common/strings.txt", lines);
    WriteFile(source + "/other/strings.txt", "\n");
    const std::string bin = testkit::TestProgramFolder();
    ASSERT_FALSE(bin.empty()) << "no folder of the built programs";
    ASSERT_TRUE(testkit::RunProgram({bin + "/respack", source, target})) << "respack failed in " << bin;
    Zantor::DestroyResourceManager();
    Zantor::ZTResourceManager::Create(WinPath(target));
}

inline void UninstallFrameworkStrings() { Zantor::DestroyResourceManager(); }

} // namespace nettest
