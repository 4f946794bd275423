#pragma once
// The zip archive writer: deflate (or store) files and folders into one archive, with UTF-8 names,
// written beside an existing archive and swapped in only when complete.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTAllocator.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// The writer's parameters, and the progress it reports back.
struct SZipParameter {
    std::shared_ptr<ZTString> archivePath;
    // One file or folder; when empty (or absent) sourcePaths is used.
    std::shared_ptr<ZTString> sourcePath;
    std::shared_ptr<ZTStringList> sourcePaths;
    // Nonzero: report progress and honour cancel requests.
    int32_t progress = 0;
    // Last reported: 1 started, 2 collecting, 3 writing, 5 finished.
    int32_t state = 0;
    int64_t total = 0;
    int64_t current = 0;
    // Nonzero: every entry is stored (method 0).
    int32_t storeOnly = 0;
};

// Progress result codes, as the job reports them.
constexpr int32_t kZipResultFinished = 1;
constexpr int32_t kZipResultRunning = 2;
constexpr int32_t kZipResultCancelled = 3;
constexpr int32_t kZipResultFailed = 4;

// The running job seen from the writer: where a report's record and result go, whether a cancel was
// asked for, and how a report reaches the job's owner.
class ZTZipProgressSink {
public:
    virtual ~ZTZipProgressSink();
    virtual void StoreProgress(const SZipParameter& parameter, int32_t resultCode) = 0;
    virtual bool IsCancelRequested() = 0;
    virtual void PostProgress(const SZipParameter& parameter) = 0;
};

// Zips one file or folder (or a list) into the archive; failures are thrown.
void ZipPath(const ZTString& archivePath, const ZTString& sourcePath);
void ZipPaths(const ZTString& archivePath, const ZTStringList& paths);

// Writes the archive the record describes. With progress on, reports go to the sink (a missing sink
// throws ZTException code 1) and a failure ends in a final report with result 4 instead of a throw.
void WriteZipArchive(SZipParameter& parameter, ZTZipProgressSink* sink);

// Records one report in the parameter and the sink and posts it, at most one running report of the same
// state per 100 ms. False when a cancel was asked for (checked only with checkCancel).
bool ReportZipProgress(SZipParameter& parameter, ZTZipProgressSink& sink, int32_t result, int32_t state,
                       int64_t total, int64_t current, int64_t& lastPostTime, bool checkCancel);

// CRC-32 of the zip format, continued from crc (0 to start).
uint32_t ZipCrc32(uint32_t crc, const void* bytes, size_t count);

} // namespace Zantor
