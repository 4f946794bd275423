/*
 * Sets up throwaway certificates, starts a Python server as a child process and talks to it
 * through files and two pipes. The constructor fills a temporary folder with two CAs, four leaf
 * certificates and a routes file, then spawns the script and reads one line from it that maps
 * listener names to ports. After that, control runs through the file system: SetRoutes replaces
 * the routes file, and Captures parses the numbered files found in the capture folder. Closing the
 * server's input tells it to end, so Stop does that first, then waits, then deletes the folder.
 */
#include "testkit/LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testkit/TempPrefix.h"

extern char** environ;

namespace testkit {
namespace {

#ifndef QV_TESTKIT_DIR
#error QV_TESTKIT_DIR must name the testkit source folder
#endif

using Clock = std::chrono::steady_clock;

// Waits for a child at most timeoutMs (polling, since waitpid has no time-out); kills it after that.
int WaitChild(int pid, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        // Zero from waitpid means the child still runs, so the loop sleeps and asks again.
        int r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        // An interrupted call is tried again. Other errors, such as the child being already
        // reaped, give -1, which callers can tell from a wait status because those are not
        // negative here.
        if (r < 0 && errno != EINTR) return -1;
        if (Clock::now() >= end) {
            // SIGKILL cannot be caught or ignored, so the blocking wait that follows ends, and it
            // reaps the child so that no zombie stays behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Starts argv[0], taken as a path with no search of PATH, and returns its pid, which the caller
// must reap with WaitChild. A negative descriptor stands for /dev/null, and the child's error
// output goes there in every case.
int Spawn(const std::vector<std::string>& argv, int stdinFd, int stdoutFd) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdinFd, 0);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, 1);
    // The close-on-exec flag does not pass to the copies dup2 makes, so the child keeps
    // descriptors 0 to 2 and loses this one.
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (stdinFd < 0) posix_spawn_file_actions_adddup2(&fa, devnull, 0);
    if (stdoutFd < 0) posix_spawn_file_actions_adddup2(&fa, devnull, 1);
    posix_spawn_file_actions_adddup2(&fa, devnull, 2);
    // The argument vector holds bare pointers into these strings, so the copy must stay alive and
    // unchanged until posix_spawn has returned.
    std::vector<std::string> copy = argv;
    std::vector<char*> cargv;
    for (auto& a : copy) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    int pid = -1;
    const int rc = posix_spawn(&pid, copy[0].c_str(), &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(devnull);
    // posix_spawn returns its error number, so the text is made from rc and not from errno.
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + strerror(rc));
    return pid;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + path);
}

// The tool's own messages are lost to /dev/null, so the exception carries the whole command line
// to run again by hand.
void Openssl(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"/usr/bin/openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!RunProgram(argv)) {
        std::string line;
        for (auto& a : argv) line += a + " ";
        throw std::runtime_error("openssl failed: " + line);
    }
}

// A CA of its own (its own database, so that signing is repeatable), and a key and request for a leaf.
void MakeCA(const std::string& dir, const std::string& name) {
    mkdir(dir.c_str(), 0700);
    // "copy_extensions = copy" carries the subjectAltName of the request into the signed
    // certificate; without it the leaves would name no host. "unique_subject = no" lets one CA
    // sign several leaves, which all have the subject "/CN=loopback".
    WriteFile(dir + "/ca.cnf",
              "[ca]\ndefault_ca = c\n[c]\ndir = " + dir + "\ndatabase = " + dir + "/index.txt\nnew_certs_dir = " + dir +
                  "\nserial = " + dir + "/serial\ndefault_md = sha256\npolicy = p\ncopy_extensions = copy\n"
                  "unique_subject = no\n[p]\ncommonName = supplied\n");
    // "openssl ca" expects its database and serial file to exist already; an empty database is a
    // valid start, and the serial is read as hexadecimal.
    WriteFile(dir + "/index.txt", "");
    WriteFile(dir + "/serial", "1000\n");
    Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             dir + "/ca.key", "-out", dir + "/ca.pem", "-subj", "/CN=" + name, "-days", "30"});
}

// Writes out.key, out.csr and out.pem, signed by the CA that MakeCA must have made in caDir
// before. The validity arguments go to "openssl ca" unchanged, so a caller can give a number of
// days or a fixed start and end.
void MakeLeaf(const std::string& caDir, const std::string& out, const std::string& san,
              const std::vector<std::string>& validity) {
    Openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", out + ".key",
             "-out", out + ".csr", "-subj", "/CN=loopback", "-addext", "subjectAltName=" + san});
    std::vector<std::string> args{"ca", "-batch", "-notext", "-config", caDir + "/ca.cnf", "-cert", caDir + "/ca.pem",
                                  "-keyfile", caDir + "/ca.key", "-in", out + ".csr", "-out", out + ".pem"};
    args.insert(args.end(), validity.begin(), validity.end());
    Openssl(args);
}

std::string Lower(std::string s) {
    // The parameter is an unsigned char because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

std::string TestProgramFolder() {
    if (const char* bin = std::getenv("QV_TEST_BIN_DIR"); bin && *bin) return bin;
    char self[4096];
    // readlink writes no terminating zero, so the path is built from the returned length. A
    // program at /build/tests/suite gives /build/tests; a failed read gives an empty string.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return std::string();
    const std::string path(self, size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool RunProgram(const std::vector<std::string>& argv, int timeoutMs) {
    const int pid = Spawn(argv, -1, -1);
    const int status = WaitChild(pid, timeoutMs);
    // A time-out (-1) and a death by signal both count as failure. A program that cannot be
    // started at all does not reach this line, since Spawn throws.
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

LoopbackServer::LoopbackServer(const std::string& script) {
    // Outside the data root: what the server captures is not the program's own output.
    char dir[] = "/tmp/qv-loopback-XXXXXX";
    // mkdtemp writes the chosen name over the X's, which is why dir is a writable array and not a
    // pointer to a literal.
    if (!mkdtemp(dir)) throw std::runtime_error("mkdtemp failed");
    folder_ = dir;
    const std::string ca = folder_ + "/ca", other = folder_ + "/otherca";
    MakeCA(ca, "Loopback Test CA");
    MakeCA(other, "Unknown Test CA");
    const std::string valid = "IP:127.0.0.1,DNS:localhost";
    // Each of the three bad leaves below differs from this one in a single respect (dates, host
    // name or signer), so a refused connection points to one check of the client.
    MakeLeaf(ca, folder_ + "/good", valid, {"-days", "30"});
    MakeLeaf(ca, folder_ + "/expired", valid, {"-startdate", "20200101000000Z", "-enddate", "20200102000000Z"});
    MakeLeaf(ca, folder_ + "/otherhost", "DNS:elsewhere.invalid", {"-days", "30"});
    MakeLeaf(other, folder_ + "/unknownca", valid, {"-days", "30"});
    caFile_ = ca + "/ca.pem";
    routesFile_ = folder_ + "/routes.json";
    captureFolder_ = folder_ + "/captures";
    mkdir(captureFolder_.c_str(), 0700);
    SetRoutes("{}");

    // Builds a listener argument of the form name=https:certificate:key, with both files taken
    // from the leaf's base path.
    auto https = [&](const char* name, const std::string& leaf) {
        return std::string(name) + "=https:" + folder_ + "/" + leaf + ".pem:" + folder_ + "/" + leaf + ".key";
    };
    const std::vector<std::string> argv{"/usr/bin/python3",
                                        std::string(QV_TESTKIT_DIR) + "/" + script,
                                        routesFile_,
                                        captureFolder_,
                                        std::string(kHttp) + "=http",
                                        https(kHttps, "good"),
                                        https(kSecondHttps, "good"),
                                        https(kExpired, "expired"),
                                        https(kOtherHost, "otherhost"),
                                        https(kUnknownCA, "unknownca")};
    int in[2], out[2];
    // With O_CLOEXEC the server does not inherit the parent's ends. If it held a copy of in[1],
    // its own input would never reach the end and Stop would have to wait out its limit and kill
    // it.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = Spawn(argv, in[0], out[1]);
    // The child has its own copies by now. Were out[1] left open here, a server that died early
    // would give no end of file, and the loop below would wait its full time.
    close(in[0]);
    close(out[1]);
    toServer_ = in[1];

    // The first line names the ports; 30 s is ample even under sanitizers.
    std::string line;
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos) {
        // The time left is worked out anew on each pass, so a line that arrives in pieces cannot
        // stretch the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{out[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) break;
        char buf[512];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, size_t(n));
    }
    // Nothing reads the server's output from here on, so a script must not depend on writing more
    // to it.
    close(out[0]);
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word != "PORTS") {
        // The destructor does not run for an object whose constructor throws, so the child and the
        // folder are cleared here.
        Stop();
        throw std::runtime_error("the loopback server did not start");
    }
    // A word such as "https=40002" becomes the pair of "https" and 40002, which Port looks up
    // later.
    while (words >> word) {
        const auto eq = word.find('=');
        ports_.emplace_back(word.substr(0, eq), std::atoi(word.c_str() + eq + 1));
    }
}

LoopbackServer::~LoopbackServer() { Stop(); }

// Each part resets its member once done, so a second call does nothing. The folder goes last
// because the server works in it until it has ended.
void LoopbackServer::Stop() {
    if (toServer_ >= 0) {
        close(toServer_);  // the server ends when its input closes
        toServer_ = -1;
    }
    if (pid_ > 0) {
        WaitChild(pid_, 10000);
        pid_ = -1;
    }
    if (!folder_.empty()) {
        RemoveTree(folder_);
        folder_.clear();
    }
}

int LoopbackServer::ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) throw std::runtime_error(std::string("no socket for a closed port: ") + std::strerror(errno));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    // The port in the address is zero, which makes the kernel pick a free one; getsockname then
    // tells which. The socket is never put into the listening state.
    const bool named = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                       getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    close(s);
    if (!named) throw std::runtime_error("no loopback port to leave closed");
    return ntohs(a.sin_port);
}

int LoopbackServer::Port(const std::string& listener) const {
    for (const auto& [name, port] : ports_)
        if (name == listener) return port;
    throw std::runtime_error("no listener " + listener);
}

// The path is appended as it stands, so it must bring its own leading slash. An unknown listener
// throws through Port.
std::string LoopbackServer::Url(const std::string& listener, const std::string& path, const std::string& host) const {
    const char* scheme = listener == kHttp ? "http" : "https";
    return std::string(scheme) + "://" + host + ":" + std::to_string(Port(listener)) + path;
}

// The text is written beside the routes file and renamed over it. Within one folder the rename is
// atomic, so a request that reads the routes meanwhile gets the old text or the new one, not half
// of it.
void LoopbackServer::SetRoutes(const std::string& json) {
    const std::string temporary = routesFile_ + ".new";
    WriteFile(temporary, json);
    if (std::rename(temporary.c_str(), routesFile_.c_str()) != 0) throw std::runtime_error("cannot replace routes");
}

std::string LoopbackServer::Capture::Header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (Lower(k) == Lower(name)) return v;
    return {};
}

// Tells a header sent with an empty value from one that was not sent, which Header answers alike.
bool LoopbackServer::Capture::HasHeader(const std::string& name) const {
    for (const auto& h : headers)
        if (Lower(h.first) == Lower(name)) return true;
    return false;
}

std::string LoopbackServer::Capture::Body() const {
    if (bodyPath.empty()) return {};
    std::ifstream f(bodyPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Reads the files 1.txt, 2.txt and so on anew at each call and stops at the first number that is
// missing, so the numbering must have no gaps.
std::vector<LoopbackServer::Capture> LoopbackServer::Captures() const {
    std::vector<Capture> list;
    for (int i = 1;; ++i) {
        const std::string base = captureFolder_ + "/" + std::to_string(i);
        std::ifstream f(base + ".txt");
        if (!f) break;
        Capture c;
        for (std::string line; std::getline(f, line);) {
            // Splits at the first space alone, so later spaces stay in the value: "header Accept:
            // text/html" gives the key "header" and the value "Accept: text/html", split again
            // below into name and value. A line without a space is a key with an empty value, and
            // unknown keys are passed over.
            const auto space = line.find(' ');
            const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
            if (key == "method") c.method = value;
            else if (key == "path") c.path = value;
            else if (key == "query") c.query = value;
            else if (key == "listener") c.listener = value;
            else if (key == "sha256") c.sha256 = value;
            else if (key == "length") c.length = std::atoll(value.c_str());
            else if (key == "peer") c.peerPort = std::atoi(value.c_str());
            else if (key == "header") {
                const auto colon = value.find(": ");
                c.headers.emplace_back(value.substr(0, colon), colon == std::string::npos ? "" : value.substr(colon + 2));
            }
        }
        if (access((base + ".body").c_str(), F_OK) == 0) c.bodyPath = base + ".body";
        list.push_back(std::move(c));
    }
    return list;
}

} // namespace testkit
