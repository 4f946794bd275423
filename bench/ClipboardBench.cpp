// A 4096 x 4096 image turned into CF_DIBV5 and CF_DIB blocks, against memcpy of the same bytes; 1 MB of
// text put on the clipboard by one process and read by another, against a Unix socket pair moving it.
#include "BenchRatioReporter.h"
#include "BenchSocketPeer.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSwapMemory.h"
#include "framework/app/ZTIdentifier.h"
#include "framework/platform/FormDataMediumWin.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/raster/ZTVOffscreenAccessor.h"
#include "win32compat/Windows.h"

using namespace Zantor;

namespace {

// Measures image conversion to clipboard blocks and the passing of text between two processes,
// each next to a bare transfer of as many bytes. The image side builds one picture, kept for the
// whole run, and converts it afresh in each pass. The text side forks a reader once and then works
// in lockstep with it over a socket pair: the parent fills and closes the clipboard, sends one
// byte, and waits for the length the reader found. main pairs each benchmark with its anchor by
// registered name, so the two must change together.
constexpr int32_t kSide = 4096;
// 524,288 UTF-16 units, or 1 MiB, with the terminator included: the texts below hold 524,287
// characters and a null.
constexpr size_t kTextUnits = (1 << 20) / 2;

// Both statics are set up once however often this is called. It has to run before the fork, so
// that the child starts with them in place.
void Prepare() {
    static BenchSwapMemory swap("clipboard-bench", int64_t(1) << 33, int64_t(1) << 31);
    static bool identifiers = (ZTIdentifierRegistry::Create(), true);
    (void)identifiers;
}

std::shared_ptr<ZTVOffscreen> BigImage() {
    static std::shared_ptr<ZTVOffscreen> image = [] {
        Prepare();
        auto im = ZTVOffscreen::Create();
        im->InitColor(kSide, kSide, 1);
        ZTVOffscreenAccessor a(im.get());
        a.Lock(1, SRect{0, 0, kSide, kSide});
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                // Selects the pixel that AlphaAddress and ColorAddress, which take no coordinates,
                // then refer to. A null result skips the pixel.
                if (!a.PixelAddress(x, y)) continue;
                // Values wrap at 256: x = 300, y = 5 stores alpha 41 and colours 44, 5 and 49.
                a.AlphaAddress()[0] = uint8_t(x ^ y);
                a.ColorAddress()[0] = uint8_t(x);
                a.ColorAddress()[1] = uint8_t(y);
                a.ColorAddress()[2] = uint8_t(x + y);
            }
        a.Unlock();
        return im;
    }();
    return image;
}

// The image is fetched before the loop, so filling it is not timed. Making and freeing the block
// both are.
void ToBlock(benchmark::State& state, uint16_t format) {
    auto image = BigImage();
    ZTFixedFormDataImageInfo info;
    for (auto _ : state) {
        Legacy::SLegacyFormDataMedium* r = Legacy::ImageToFormDataMedium(image, info, format);
        benchmark::DoNotOptimize(r);
        Legacy::FreeFormDataMedium(r);
    }
}

void BM_ImageToDibV5(benchmark::State& state) { ToBlock(state, CF_DIBV5); }
BENCHMARK(BM_ImageToDibV5)->Unit(benchmark::kMillisecond);

void BM_ImageToDib(benchmark::State& state) { ToBlock(state, CF_DIB); }
BENCHMARK(BM_ImageToDib)->Unit(benchmark::kMillisecond);

void Memcpy(benchmark::State& state, size_t bytes) {
    // Both buffers are written here, so the first touch of their pages falls outside the loop.
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// 4096 x 4096 x 4 + 136 = 67,109,000 bytes.
void BM_MemcpyDibV5Bytes(benchmark::State& state) { Memcpy(state, size_t(kSide) * kSide * 4 + 136); }
BENCHMARK(BM_MemcpyDibV5Bytes)->Unit(benchmark::kMillisecond);

// 50,331,688 bytes. A row of 4096 x 3 = 12,288 bytes is already a multiple of 4, so DIB rows need
// no padding.
void BM_MemcpyDibBytes(benchmark::State& state) { Memcpy(state, size_t(kSide) * kSide * 3 + 40); }
BENCHMARK(BM_MemcpyDibBytes)->Unit(benchmark::kMillisecond);

// ---- Across processes --------------------------------------------------------------------------------

// A second process that, on each byte it reads, reads the clipboard's text and answers its length.
int ClipboardReader() {
    // The child is forked on the first call, and later calls return the same socket, or -1 if the
    // pair could not be made.
    static int fd = [] {
        Prepare();
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
        pid_t pid = fork();
        if (pid == 0) {
            // With this copy closed, the child's recv returns 0 once the parent's end is gone, and
            // the child exits. It leaves by _exit, so it never returns into the benchmark or runs
            // the parent's exit handlers.
            close(sv[0]);
            for (;;) {
                char c;
                if (recv(sv[1], &c, 1, MSG_WAITALL) != 1) _exit(0);
                // Stays 0 if the clipboard cannot be opened or holds no text, which the parent
                // sees as a wrong length.
                uint32_t units = 0;
                if (OpenClipboard(nullptr)) {
                    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
                        // Counting up to the null makes the reader go through the whole text.
                        units = uint32_t(std::char_traits<char16_t>::length(static_cast<const char16_t*>(GlobalLock(h))));
                        GlobalUnlock(h);
                    }
                    CloseClipboard();
                }
                if (send(sv[1], &units, sizeof units, 0) != sizeof units) _exit(0);
            }
        }
        close(sv[1]);
        KeepBenchChild(pid);
        return sv[0];
    }();
    return fd;
}

void BM_ClipboardTextAcrossProcesses(benchmark::State& state) {
    const int reader = ClipboardReader();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"QvBenchClipboardOwner";
    RegisterClassExW(&wc);
    // Never shown. EmptyClipboard gives ownership to the window passed to OpenClipboard, and
    // SetClipboardData needs such an owner.
    HWND owner = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const std::u16string text(kTextUnits - 1, u'x');
    for (auto _ : state) {
        // A new block each pass, because SetClipboardData hands it to the system; that is why
        // nothing here frees it.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, kTextUnits * 2);
        std::memcpy(GlobalLock(h), text.c_str(), kTextUnits * 2);
        GlobalUnlock(h);
        OpenClipboard(owner);
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, h);
        // Must come before the byte is sent, or the reader could find the clipboard still open.
        // The reader likewise closes it before answering, leaving it free for the next pass.
        CloseClipboard();
        uint32_t units = 0;
        const char go = 1;
        if (send(reader, &go, 1, 0) != 1 || recv(reader, &units, sizeof units, MSG_WAITALL) != sizeof units ||
            units != text.size()) {
            state.SkipWithError("the reader did not get the text");
            break;
        }
    }
    DestroyWindow(owner);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTextUnits * 2));
}
BENCHMARK(BM_ClipboardTextAcrossProcesses)->Unit(benchmark::kMillisecond);

void BM_SocketPairTextAcrossProcesses(benchmark::State& state) {
    const int fd = SocketSizeEcho();
    const std::u16string text(kTextUnits - 1, u'x');
    const uint32_t size = uint32_t(kTextUnits * 2);
    for (auto _ : state) {
        uint32_t answer = 0;
        // The size goes first because a stream socket keeps no message boundaries. Waiting for the
        // answer makes this a full round trip, like the clipboard side.
        if (send(fd, &size, sizeof size, 0) != sizeof size ||
            send(fd, text.c_str(), size, 0) != ssize_t(size) ||
            recv(fd, &answer, sizeof answer, MSG_WAITALL) != sizeof answer) {
            state.SkipWithError("the reader did not answer");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_SocketPairTextAcrossProcesses)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ImageToDibV5", "BM_MemcpyDibV5Bytes"},
                                    {"BM_ImageToDib", "BM_MemcpyDibBytes"},
                                    {"BM_ClipboardTextAcrossProcesses", "BM_SocketPairTextAcrossProcesses"}});
}
