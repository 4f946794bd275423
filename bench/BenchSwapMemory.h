/*
 * The constructor points the data root at a fresh temporary folder and starts the swap memory
 * inside it; the destructor shuts that memory down before deleting the folder, so the object must
 * outlive whatever uses the swap memory.
 */
#pragma once
// The process-wide swap memory of a benchmark program, in a data root and swap folder of its own that are
// removed at exit.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/raster/ZTSwapCompressedMemoryAllocator.h"
#include "win32compat/kernel/DataRoot.h"

struct BenchSwapMemory {
    std::string path;
    BenchSwapMemory(const char* name, int64_t memoryLimit, int64_t maximumSwapSize) {
        char templ[] = "/tmp/qvbench-XXXXXX";
        path = mkdtemp(templ) ? templ : "/tmp";
        setenv("QUILVANE_PREFIX", path.c_str(), 1);
        mkdir((w32c::DriveC() + "/swap").c_str(), 0700);
        Zantor::InitializeSwapMemory();
        auto folders = std::make_shared<std::vector<Zantor::ZTString>>();
        folders->push_back(Zantor::ZTString("C:\\swap"));
        Zantor::SetUpSwapMemory(Zantor::GetSwapMemory(), memoryLimit, folders, 1 << 22, maximumSwapSize,
                                Zantor::ZTString(name), 2, 1);
    }
    ~BenchSwapMemory() {
        Zantor::TerminateSwapMemory();
        // With an error_code a failed removal is reported in ec; an exception leaving the
        // destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // A copy would shut down the memory and delete the folder twice.
    BenchSwapMemory(const BenchSwapMemory&) = delete;
    BenchSwapMemory& operator=(const BenchSwapMemory&) = delete;
};
