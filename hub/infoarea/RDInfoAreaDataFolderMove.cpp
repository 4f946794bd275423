// The copy of the data folder's trees to a new place: every entry collected first so that the progress
// knows the whole amount, folders made hidden as they are created, files copied through one reused
// buffer, and the source's times and attributes given to the copy only once everything arrived.
#include <algorithm>
#include <new>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/graphics/ZTProgress.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kCopyMessage = 0x1600C5;
constexpr size_t kCopyBufferSize = 1 << 20;
constexpr int64_t kCopyRefreshMs = 100;
// Progress kinds: a running bar without an end, or one of a known range.
constexpr int32_t kIndeterminate = 1, kDeterminate = 0;
constexpr int32_t kInteractiveMode = 1;

// The entry's place under the destination folder.
ZTString DestinationOf(const ZTString& sourcePath, const ZTString& source, const ZTString& destination) {
    ZTString relative, out;
    if (!MakeRelativePath(relative, sourcePath, source)) throw ZTFileException(303, __FILE__, __LINE__, "outside the copied folder", sourcePath);
    ResolveRelativePath(out, relative, destination);
    return out;
}

void CopyTimes(const ZTString& destination, const ZTString& source) {
    try {
        SDateTime creation, access, write;
        GetFileTimes(creation, access, write, source);
        SetFileTimes(destination, creation, access, write);
    } catch (const ZTException&) {
        // A time that cannot be carried over leaves the copy's own.
    }
}

} // namespace

int32_t RDInfoAreaController::CopyFolderTree(const ZTString& destination, const ZTString& source) {
    copyProgress.reset();
    try {
        copyProgress = ZTProgress::Create(kInteractiveMode, true);
        ProgressSetMessage(copyProgress, GetHubModuleText(kCopyMessage));
        ProgressSetKind(copyProgress, kIndeterminate);
        ProgressUpdate(copyProgress);
        std::vector<SCopyEntry> entries;
        int64_t total = 0;
        if (const int32_t collected = CollectCopyEntries(entries, total, source); collected != 1) {
            copyProgress.reset();
            return collected;
        }
        ProgressSetRange(copyProgress, total);
        ProgressSetKind(copyProgress, kDeterminate);
        ProgressUpdate(copyProgress);
        std::vector<uint8_t> buffer(kCopyBufferSize);
        int64_t done = 0, lastRefresh = 0;
        bool stopped = false;
        for (SCopyEntry& entry : entries) {
            entry.destination = std::make_shared<ZTString>(DestinationOf(*entry.source, source, destination));
            entry.written = entry.destination;
            if (entry.folder) {
                CreateFolder(*entry.destination);
                SetFileHidden(*entry.destination, true);
                ProgressSetPosition(copyProgress, ++done);
                ProgressUpdate(copyProgress);
                stopped = ProgressIsCancelled(copyProgress);
            } else {
                stopped = CopyFileWithProgress(*entry.destination, *entry.source, buffer, total, done, lastRefresh) == 0;
            }
            if (stopped) break;
        }
        if (!stopped) {
            ProgressSetPosition(copyProgress, done);
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                CopyTimes(*it->written, *it->source);
                SetFileHidden(*it->written, IsFileHidden(*it->source));
                SetFileReadOnly(*it->written, IsFileReadOnly(*it->source));
            }
        }
        ProgressSetPosition(copyProgress, done);
        ProgressUpdate(copyProgress);
        copyProgress.reset();
        return stopped ? 2 : 1;
    } catch (const ZTException&) {
        copyProgress.reset();
        return 0;
    } catch (const std::bad_alloc&) {
        copyProgress.reset();
        return 0;
    }
}

int32_t RDInfoAreaController::CollectCopyEntries(std::vector<SCopyEntry>& entries, int64_t& total,
                                                 const ZTString& path) {
    if (!PathExists(path)) return 1;
    SCopyEntry entry;
    entry.source = std::make_shared<ZTString>(path);
    entry.folder = IsFolder(path);
    entry.size = entry.folder ? 0 : int64_t(GetFileSizeOfPath(path));
    total += entry.folder ? 1 : entry.size;
    if (copyProgress) {
        ProgressUpdate(copyProgress);
        if (ProgressIsCancelled(copyProgress)) return 2;
    }
    entries.push_back(entry);
    if (!entry.folder) return 1;
    ZTFilePathEnumerator children(path);
    ZTString child;
    while (children.Next(child))
        if (const int32_t result = CollectCopyEntries(entries, total, child); result != 1) return result;
    return 1;
}

int32_t RDInfoAreaController::CopyFileWithProgress(const ZTString& destination, const ZTString& source,
                                                   std::vector<uint8_t>& buffer, int64_t /*total*/, int64_t& done,
                                                   int64_t& lastRefresh) {
    ZTFileStream in(source, ZTFileHandle::kOpenExisting, ZTFileHandle::kReadShared, 0);
    ZTFileStream out(destination, ZTFileHandle::kOpenAlways, ZTFileHandle::kWrite,
                     ZTFileHandle::kHidden | ZTFileHandle::kFlushOnClose);
    // An older file at the destination must not keep its tail.
    out.SetSize(0);
    const int64_t size = in.GetSize();
    for (int64_t copied = 0; copied < size;) {
        const int32_t n = int32_t(std::min<int64_t>(int64_t(buffer.size()), size - copied));
        in.Read(buffer.data(), n);
        out.Write(buffer.data(), n);
        copied += n;
        done += n;
        const int64_t now = GetTickMilliseconds();
        if (now >= lastRefresh + kCopyRefreshMs || lastRefresh > now) {
            lastRefresh = now;
            ProgressSetPosition(copyProgress, done);
            ProgressUpdate(copyProgress);
            if (ProgressIsCancelled(copyProgress)) return 0;
        }
    }
    out.Close();
    return 1;
}

} // namespace Zantor::Rhodane
