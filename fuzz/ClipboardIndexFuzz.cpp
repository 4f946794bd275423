// The shared clipboard store's index of arbitrary bytes, as any process of the user may leave it, with a
// data file of 64 bytes for each format it names, met by a reader that opens the clipboard, walks its
// formats and reads each. What must hold whatever the index holds: the walk ends within the formats there
// are, and a block read holds no more than its data file.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/FuzzKit.h"
#include "win32compat/Windows.h"
#include "win32compat/kernel/RunFolder.h"

namespace {

constexpr size_t kHeaderBytes = 40, kEntryBytes = 16;

std::string NewRoot() {
    std::string pattern = fuzzkit::ScratchPattern("qvclipfuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) return {};
    setenv("QUILVANE_PREFIX", pattern.c_str(), 1);
    setenv("QUILVANE_CLIPBOARD_LIMIT", "4096", 1);
    unsetenv("DISPLAY");  // the desktop's selection is another reader
    const std::string run = w32c::RunFolder();
    return run.empty() ? run : run + "/clipboard";
}

HGLOBAL Block(const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// Indexes as the clipboard writes them: text and a private block, and a promise of an owner gone.
void WriteSeeds(const std::string& folder) {
    int index = 0;
    const auto keep = [&](const std::string& dir) {
        std::error_code error;
        std::filesystem::copy_file(dir + "/index", folder + "/written-" + std::to_string(index++), error);
    };
    for (int round = 0; round < 2; ++round) {
        const std::string dir = NewRoot();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"QvFuzzClipboardOwner";
        RegisterClassExW(&wc);
        HWND owner = CreateWindowExW(0, u"QvFuzzClipboardOwner", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                     nullptr);
        if (!OpenClipboard(owner)) return;
        EmptyClipboard();
        SetClipboardData(CF_TEXT, Block("text"));
        SetClipboardData(CF_UNICODETEXT, Block(std::string("t\0e\0\0\0", 6)));
        if (round == 1) {
            SetClipboardData(RegisterClipboardFormatW(u"FuzzKind"), Block("private"));
            SetClipboardData(CF_DIB, nullptr);
        }
        CloseClipboard();
        keep(dir);
        DestroyWindow(owner);
    }
}

} // namespace

QV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dir = NewRoot();
    if (dir.empty() || size > (1 << 16)) return 0;
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    std::filesystem::create_directories(dir, error);
    uint32_t sequence = 0;
    if (size >= 8) std::memcpy(&sequence, data + 4, 4);
    size_t formats = 0;
    for (size_t at = kHeaderBytes; at + kEntryBytes <= size && formats < 64; at += kEntryBytes, ++formats) {
        uint32_t format = 0;
        std::memcpy(&format, data + at, 4);
        fuzzkit::WriteFile(dir + "/d" + std::to_string(sequence) + "-" + std::to_string(format), std::string(64, 'x'));
    }
    fuzzkit::WriteFile(dir + "/index", std::string(reinterpret_cast<const char*>(data), size));
    if (!OpenClipboard(nullptr)) return 0;
    size_t steps = 0;
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
        if (++steps > size / kEntryBytes + 1) __builtin_trap();
        if (HANDLE h = GetClipboardData(f); h && f != CF_BITMAP && GlobalSize(HGLOBAL(h)) > 64) __builtin_trap();
    }
    CountClipboardFormats();
    GetClipboardData(CF_UNICODETEXT);
    GetClipboardOwner();
    CloseClipboard();
    return 0;
}
