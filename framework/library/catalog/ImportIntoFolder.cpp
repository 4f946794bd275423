/*
 * Unpacks an archive into a folder entry by entry, reporting each step to an optional progress
 * that can also stop the work.
 */
#include "framework/library/catalog/ImportIntoFolder.h"

#include "framework/graphics/ZTProgress.h"
#include "framework/library/ZipExtractor.h"

namespace Zantor {

int32_t ImportIntoFolder(const ZTString& source, const ZTString& targetFolder, const std::shared_ptr<ZTProgress>& progress) {
    if (!EnsureFolder(targetFolder)) return 0;
    const int answer = ExtractZipStepwise(targetFolder, source, [&progress](uint64_t done, uint64_t count) {
        if (!progress) return true;
        ProgressSetRange(progress, int64_t(count));
        ProgressSetPosition(progress, int64_t(done));
        ProgressUpdate(progress);
        // A false answer here is how a cancel reaches the extraction.
        return !ProgressIsCancelled(progress);
    });
    return answer == 2 ? 2 : answer == 1 ? 1 : 0;
}

} // namespace Zantor
