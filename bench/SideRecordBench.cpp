// Copies that carry creation times where the disk takes no extended attributes: the side record beside
// the same copies with the marks in extended attributes. Each run copies N files into a folder that
// already holds the marks of the runs before, so a record whose cost grows with its size shows as a
// ratio that grows with N. The copies, each to a new file, beside the anchor of the same files written
// straight in.
#include "BenchRatioReporter.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "win32compat/Windows.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Files.h"

namespace {

struct DataRoot {
    std::string path;
    ~DataRoot() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

bool SetUpOnce() {
    static DataRoot dataRoot;
    static const bool ready = [] {
        char root[] = "/tmp/qv-side-record-bench-XXXXXX";
        if (!mkdtemp(root)) return false;
        dataRoot.path = root;
        setenv("QUILVANE_PREFIX", root, 1);
        return CreateDirectoryW(u"C:\\from", nullptr) != 0;
    }();
    return ready;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Copies N files that carry a creation time, each into a fresh name, keeping what earlier runs made.
void CopyFiles(benchmark::State& state, bool sideRecord) {
    if (!SetUpOnce()) {
        state.SkipWithError("no data root");
        return;
    }
    w32c::UseSideRecordOnly(sideRecord);
    const int count = int(state.range(0));
    const std::string kind = sideRecord ? "side" : "xattr";
    HANDLE h = CreateFileW(u"C:\\from\\source.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    FILETIME created{0x12345678, 0x01D00000};
    SetFileTime(h, &created, nullptr, nullptr);
    CloseHandle(h);
    static int serial = 0;
    for (auto _ : state) {
        const std::string folder = "C:\\" + kind + std::to_string(++serial);
        CreateDirectoryW(Wide(folder).c_str(), nullptr);
        for (int i = 0; i < count; ++i)
            if (!CopyFileW(u"C:\\from\\source.txt", Wide(folder + "\\f" + std::to_string(i)).c_str(), TRUE))
                state.SkipWithError("copy failed");
    }
    w32c::UseSideRecordOnly(false);
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_CopyWithSideRecord(benchmark::State& state) { CopyFiles(state, true); }
void BM_CopyWithExtendedAttributes(benchmark::State& state) { CopyFiles(state, false); }

// The anchor of a copy to a new file (made whole in a marked side file and put in place): the same bytes
// written straight into new files of those names.
void BM_WriteNewFiles(benchmark::State& state) {
    if (!SetUpOnce()) {
        state.SkipWithError("no data root");
        return;
    }
    constexpr char kBytes[] = "payload";
    const int count = int(state.range(0));
    static int serial = 0;
    for (auto _ : state) {
        const std::string folder = "C:\\written" + std::to_string(++serial);
        CreateDirectoryW(Wide(folder).c_str(), nullptr);
        for (int i = 0; i < count; ++i) {
            HANDLE h = CreateFileW(Wide(folder + "\\f" + std::to_string(i)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   0, nullptr);
            DWORD written = 0;
            if (h == INVALID_HANDLE_VALUE || !WriteFile(h, kBytes, DWORD(sizeof kBytes - 1), &written, nullptr))
                state.SkipWithError("write failed");
            CloseHandle(h);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

} // namespace

BENCHMARK(BM_CopyWithSideRecord)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CopyWithExtendedAttributes)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteNewFiles)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_CopyWithSideRecord/1000/iterations:2", "BM_CopyWithExtendedAttributes/1000/iterations:2"},
                                    {"BM_CopyWithSideRecord/4000/iterations:2", "BM_CopyWithExtendedAttributes/4000/iterations:2"},
                                    {"BM_CopyWithExtendedAttributes/1000/iterations:2", "BM_WriteNewFiles/1000/iterations:2"},
                                    {"BM_CopyWithExtendedAttributes/4000/iterations:2", "BM_WriteNewFiles/4000/iterations:2"}});
}
