#pragma once
// The frame of a benchmark that makes many files in one folder beside a plain anchor: a data root of its
// own for the program, a fresh folder per run, and each run registered at every size with exactly as many
// iterations as its size, so that its time per iteration is the time per file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "bench/BenchRatioReporter.h"
#include "win32compat/kernel/DataRoot.h"
#include "win32compat/kernel/Utf.h"

// The program's data root (QUILVANE_PREFIX), removed at its end.
struct BenchOneFolderRoot {
    std::string root;
    int folders = 0;
    BenchOneFolderRoot() {
        char templ[] = "/tmp/qvbench-XXXXXX";
        root = mkdtemp(templ) ? templ : "/tmp";
        setenv("QUILVANE_PREFIX", root.c_str(), 1);
        mkdir(w32c::DriveC().c_str(), 0755);
    }
    ~BenchOneFolderRoot() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    // A fresh folder on drive C:, by its leaf name.
    std::string NextFolder() {
        const std::string leaf = "many" + std::to_string(folders++);
        mkdir((w32c::DriveC() + "/" + leaf).c_str(), 0755);
        return leaf;
    }
};

// One run: a fresh folder, and make(windows path, unix path) of each iteration's new name there until it
// answers false (the run then ends with why); the folder is removed after the timed loop.
template <typename Make>
void RunInFreshFolder(benchmark::State& state, BenchOneFolderRoot& root, const char* why, Make make) {
    const std::string leaf = root.NextFolder();
    const std::string folder = w32c::DriveC() + "/" + leaf;
    const std::u16string wideFolder = u"C:\\" + w32c::Widen(leaf) + u"\\";
    int i = 0;
    char name[32];
    for (auto _ : state) {
        std::snprintf(name, sizeof name, "File%06d.dat", i++);
        if (!make(wideFolder + w32c::Widen(name), folder + "/" + name)) {
            state.SkipWithError(why);
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// subject and anchor at each size, each run (state, subject?) given its size's iterations; printed after the
// runs: the subject over the anchor at each size, and over its own first size at the others.
inline void RegisterOneFolderRuns(BenchRatioPairs& pairs, const char* subject, const char* anchor,
                                  std::initializer_list<int> sizes, void (*run)(benchmark::State&, bool)) {
    const auto name = [](const char* kind, int n) {
        return std::string(kind) + "/" + std::to_string(n) + "/iterations:" + std::to_string(n);
    };
    const int first = *sizes.begin();
    for (const int n : sizes) {
        for (const bool isSubject : {true, false}) {
            const char* kind = isSubject ? subject : anchor;
            benchmark::RegisterBenchmark((std::string(kind) + "/" + std::to_string(n)).c_str(), run, isSubject)
                ->Iterations(n)
                ->Unit(benchmark::kMicrosecond);
        }
        pairs.emplace_back(name(subject, n), name(anchor, n));
        if (n != first) pairs.emplace_back(name(subject, n), name(subject, first));
    }
}
