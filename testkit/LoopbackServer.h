#pragma once
// The fake web service of the tests: Debian's python3 running testkit/loopback_http_server.py on
// 127.0.0.1, with a plain http listener and https listeners whose certificates the openssl tool makes
// at test time (a test CA, a good certificate for 127.0.0.1 and localhost on two ports, an expired one, one for
// another host, one from an unknown CA). Each test starts and stops its own server; every wait is
// bounded and a failure to start throws.
#include <string>
#include <utility>
#include <vector>

namespace testkit {

class LoopbackServer {
public:
    // Listener names.
    static constexpr const char* kHttp = "http";
    static constexpr const char* kHttps = "https";
    // The good certificate again on a port of its own: another origin of the same host.
    static constexpr const char* kSecondHttps = "https2";
    static constexpr const char* kExpired = "expired";
    static constexpr const char* kOtherHost = "otherhost";
    static constexpr const char* kUnknownCA = "unknownca";

    // Certificates and files go to a fresh folder under the test's data root. script: a server of the same
    // arguments in the testkit folder (fake_web_service.py keeps the content service's state).
    explicit LoopbackServer(const std::string& script = "loopback_http_server.py");
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port(const std::string& listener) const;
    // A loopback port nothing listens on: a connection to it is refused.
    static int ClosedPort();
    // scheme://host:port<path>, the scheme that of the listener.
    std::string Url(const std::string& listener, const std::string& path, const std::string& host = "127.0.0.1") const;
    // PEM file of the test CA that signed the good, expired and other-host certificates.
    const std::string& CAFile() const { return caFile_; }
    // The server's own folder, where a fake service leaves what it assembled.
    const std::string& DataFolder() const { return folder_; }

    // Replaces the routes (the JSON format is described in the script); read again by every request.
    void SetRoutes(const std::string& json);

    struct Capture {
        std::string method, path, query, listener, sha256;
        long long length = 0;
        int peerPort = 0;  // the client's port: the same for requests over one connection
        std::vector<std::pair<std::string, std::string>> headers;  // in the order received
        std::string bodyPath;                                       // empty for hash-only routes
        // The first header of that name (case-insensitive); empty when absent.
        std::string Header(const std::string& name) const;
        bool HasHeader(const std::string& name) const;
        std::string Body() const;
    };
    // Every request received so far, in arrival order.
    std::vector<Capture> Captures() const;

private:
    void Stop();

    std::string folder_, caFile_, routesFile_, captureFolder_;
    std::vector<std::pair<std::string, int>> ports_;
    int pid_ = -1;
    int toServer_ = -1;
};

// Runs a program from an argument vector (no shell) and waits at most timeoutMs; true on exit status 0.
bool RunProgram(const std::vector<std::string>& argv, int timeoutMs = 60000);

// The folder of the built programs (the tools the tests run): QV_TEST_BIN_DIR when set, else the folder
// of the running test program itself, so that a suite started by hand finds them too.
std::string TestProgramFolder();

} // namespace testkit
