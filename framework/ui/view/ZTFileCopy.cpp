/*
 * Copies a file or a folder tree in three passes, driven by the parameter record of one event. Run
 * collects the entries, copies their contents to new destinations or to work files beside existing
 * ones, then finishes them by moving work files into place and carrying over times and attributes.
 * A stop while copying, or an error in any pass, leads to the rollback, which works from each
 * entry's workingPath. Progress goes back into the same event. CopyFolderFiles walks a tree by
 * itself and starts one run per file.
 */
#include "framework/ui/view/ZTFileCopy.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTJob.h"
#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "win32compat/Windows.h"

namespace Zantor {

ZTIdentifier FileCopyParameterKey;

namespace {

constexpr int32_t kCopyBufferSize = 0x100000;
constexpr int64_t kPostInterval = 100;

std::mutex g_hookLock;
std::shared_ptr<ZTFileCopyReportHook> g_hook;

// Hands out a reference taken under the lock, so the hook runs unlocked and stays alive even if it
// is replaced meanwhile.
std::shared_ptr<ZTFileCopyReportHook> CurrentHook() {
    std::lock_guard<std::mutex> g(g_hookLock);
    return g_hook;
}

std::shared_ptr<ZTString> Shared(const ZTString& path) { return std::make_shared<ZTString>(path); }

class FileCopyRun {
public:
    explicit FileCopyRun(ZTEvent& event) : m_event(event) {
        SFileCopyParameter record;
        GetFileCopyParameter(record, event);
        m_reporting = record.reportProgress == 1;
        m_flush = record.flushFiles == 1;
        m_security = record.copySecurity == 1;
        m_source = record.source ? *record.source : ZTString();
        m_destination = record.destination ? *record.destination : ZTString();
    }

    void Run();

private:
    bool ReportFileCopyProgress(int32_t code, int32_t stage, bool cancelCheck);
    bool CollectFileCopyEntries(const ZTString& path);
    bool CopyFileContents(const SFileCopyEntry& entry);
    bool CopyEntry(SFileCopyEntry& entry);
    void Finish(SFileCopyEntry& entry);
    void RollBackFileCopy();

    ZTEvent& m_event;
    bool m_reporting = false;
    bool m_flush = false;
    bool m_security = false;
    ZTString m_source;
    ZTString m_destination;
    // Progress units are one per byte of a file and one per folder: a folder with files of 10 and
    // 20 bytes gives 31.
    int64_t m_total = 0;
    int64_t m_done = 0;
    int64_t m_lastPost = 0;
    std::vector<SFileCopyEntry> m_entries;
    std::vector<uint8_t> m_buffer;
};

// False means stop.
bool FileCopyRun::ReportFileCopyProgress(int32_t code, int32_t stage, bool cancelCheck) {
    // A run without reporting also ignores cancel requests, since they are looked at further down.
    if (!m_reporting) return true;
    SFileCopyParameter record;
    // Read afresh so that the paths and flags in the event survive; just stage, total and done are
    // replaced.
    GetFileCopyParameter(record, m_event);
    const int32_t previousStage = record.stage;
    record.stage = stage;
    // A lone empty file sums to 0 and is reported as 0 of 1.
    record.total = m_total == 0 ? 1 : m_total;
    record.done = m_done;
    PutFileCopyParameter(m_event, record);
    if (std::shared_ptr<ZTFileCopyReportHook> hook = CurrentHook()) (*hook)(record, code);
    const int64_t now = GetMonotonicMilliseconds();
    ZTJob::SetResultCode(m_event, code);
    if (code == kFileCopyRunning) {
        // Within one stage, running reports less than 100 ms after the last one are not sent, and
        // cancel is not looked at either. After a report at 5000, a call at 5060 returns here and
        // one at 5100 goes on. A new stage or a clock value below the last one gets through.
        if (stage == previousStage && m_lastPost <= now && now - m_lastPost < kPostInterval) return true;
        if (cancelCheck && ZTJob::IsCancelRequested()) {
            m_lastPost = now;
            return false;
        }
    }
    m_lastPost = now;
    ZTJob::ReportProgress(m_event);
    return true;
}

// Parents precede their contents. False when a cancel request stopped the collection.
bool FileCopyRun::CollectFileCopyEntries(const ZTString& path) {
    // Links are left out and not followed, which also keeps the recursion from running in a
    // circle.
    if (!PathExists(path) || IsLinkPath(path)) return true;
    SFileCopyEntry entry;
    entry.sourcePath = Shared(path);
    entry.isFolder = IsFolder(path) ? 1 : 0;
    entry.size = entry.isFolder ? 0 : int64_t(GetFileSizeOfPath(path));
    m_total += entry.isFolder ? 1 : entry.size;
    m_entries.push_back(entry);
    if (!ReportFileCopyProgress(kFileCopyRunning, kFileCopyCollecting, true)) return false;
    if (!entry.isFolder) return true;
    ZTFilePathEnumerator children(path);
    ZTString child;
    while (children.Next(child))
        if (!CollectFileCopyEntries(child)) return false;
    return true;
}

bool FileCopyRun::CopyFileContents(const SFileCopyEntry& entry) {
    auto reader = std::make_unique<ZTImportStream>(std::make_shared<ZTFileStream>(
        *entry.sourcePath, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0));
    // A new destination is made exclusively: a file that appeared there meanwhile is not ours to write.
    const int32_t creation = entry.destinationExisted ? ZTFileHandle::kOpenAlways : ZTFileHandle::kCreateNew;
    // For an existing destination, workingPath names a work file that CopyEntry has already
    // created, hence the opening mode that accepts one.
    auto file = std::make_shared<ZTFileStream>(*entry.workingPath, creation, ZTFileHandle::kWrite,
                                               ZTFileHandle::kHidden | (m_flush ? ZTFileHandle::kFlushOnClose : 0));
    auto writer = std::make_unique<ZTExportStream>(file);
    if (m_buffer.empty()) m_buffer.resize(kCopyBufferSize);
    bool stopped = false;
    // The size noted while collecting sets the end, so bytes added to the source since then are
    // not copied. 2,500,000 bytes go in blocks of 1,048,576, 1,048,576 and 402,848; an empty file
    // skips the loop but its destination has been opened above.
    for (int64_t copied = 0; copied < entry.size;) {
        const int32_t count = int32_t(std::min<int64_t>(entry.size - copied, kCopyBufferSize));
        reader->ReadBytes(m_buffer.data(), count);
        writer->WriteBytes(m_buffer.data(), count);
        copied += count;
        m_done += count;
        if (!ReportFileCopyProgress(kFileCopyRunning, kFileCopyCopying, true)) {
            stopped = true;
            break;
        }
    }
    if (!stopped) writer->Flush();
    writer.reset();
    // A copy the disk refused while it was flushed is no finished copy.
    if (!stopped) file->Close();
    reader.reset();
    return !stopped;
}

bool FileCopyRun::CopyEntry(SFileCopyEntry& entry) {
    ZTString destination, relative;
    if (IsSamePathText(*entry.sourcePath, m_source)) {
        destination = m_destination;
    } else {
        // Rebases the path: with source /a and destination /x, the entry /a/b/c.txt goes to
        // /x/b/c.txt. The top entry takes the destination as given.
        MakeRelativePath(relative, *entry.sourcePath, m_source);
        ResolveRelativePath(destination, relative, m_destination);
    }
    entry.destinationPath = Shared(destination);
    // A link in the destination is never written through: where a folder goes it refuses the copy like
    // any other entry that is not a folder, and where a file goes the file takes the link's place.
    const bool link = IsLinkPath(destination);
    const bool existed = link || PathExists(destination);
    entry.destinationExisted = existed ? 1 : 0;
    if (existed && entry.isFolder && (link || !IsFolder(destination)))
        throw ZTFileException(200, "", 0, "", destination);
    if (existed && !entry.isFolder && !link && IsFolder(destination))
        throw ZTFileException(300, "", 0, "", destination);
    if (entry.isFolder) {
        if (!existed) {
            CreateFolder(destination);
            // Set for a folder made here and left null for one that was there before, so the
            // rollback does not remove the latter.
            entry.workingPath = Shared(destination);
            SetFileHidden(destination, true);
        }
        m_done += 1;
        return ReportFileCopyProgress(kFileCopyRunning, kFileCopyCopying, true);
    }
    if (existed) {
        // The work file is made in the destination's own folder, so Finish can put it in place
        // with one move; the old file keeps its contents until then.
        ZTString folder, title, working;
        GetParentPath(folder, destination);
        GetFileTitle(title, destination);
        CreateUniqueWorkFile(working, folder, title, ZTString());
        entry.workingPath = Shared(working);
    } else {
        entry.workingPath = Shared(destination);
    }
    try {
        return CopyFileContents(entry);
    } catch (...) {
        // A new destination that could not even be created is someone else's file, or none.
        if (!existed && !PathExists(destination)) entry.workingPath.reset();
        throw;
    }
}

// Expects the contents of all entries to be copied. Run goes backwards, so a folder comes after
// its contents and moving files into it no longer disturbs the times set here.
void FileCopyRun::Finish(SFileCopyEntry& entry) {
    const ZTString& destination = *entry.destinationPath;
    const ZTString& source = *entry.sourcePath;
    // One move over the old file: when it fails the old file stays whole, and the undo removes the copy.
    if (!entry.isFolder && entry.destinationExisted) ReplaceFile(destination, *entry.workingPath);
    try {
        SDateTime creation, access, write;
        GetFileTimes(creation, access, write, source);
        SetFileTimes(destination, creation, access, write);
    } catch (const ZTException&) {
    }
    // Outside the try blocks, unlike times and security: a failure here makes the whole run fail.
    SetFileHidden(destination, IsFileHidden(source));
    SetFileReadOnly(destination, IsFileReadOnly(source));
    // The mode last: clearing an attribute may give the owner write permission on the way.
    try {
        CopyPlatformAttributes(destination, source);
        if (m_security) CopyFileSecurity(destination, source);
    } catch (const ZTException&) {
    }
    // From here on the rollback passes this entry over, so a finished copy stays even if a later
    // entry fails.
    entry.workingPath.reset();
    // The result is not used and cancelCheck is false: once finishing has begun, a cancel request
    // no longer stops the run.
    ReportFileCopyProgress(kFileCopyRunning, kFileCopyFinishing, false);
}

void FileCopyRun::RollBackFileCopy() {
    // Backwards, so a folder's contents are dealt with before the folder itself. A null
    // workingPath means nothing to undo: the entry was not reached, is finished, or is a folder
    // that existed before.
    for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) {
        if (entry->workingPath) {
            const ZTString& working = *entry->workingPath;
            // One entry that cannot be removed must not keep the others from being undone.
            try {
                if (PathExists(working) && !IsLinkPath(working)) {
                    if (entry->isFolder && IsFolder(working)) RemoveFolder(working);
                    if (!entry->isFolder && !IsFolder(working)) DeleteFile(working);
                }
            } catch (const ZTException&) {
            }
            entry->workingPath.reset();
        }
        ReportFileCopyProgress(kFileCopyRunning, kFileCopyFinishing, false);
    }
}

void FileCopyRun::Run() {
    ReportFileCopyProgress(kFileCopyRunning, kFileCopyStarting, false);
    try {
        if (!PathExists(m_source)) throw ZTFileException(201, "", 0, "", m_source);
        // No destination has been touched while collecting, so this stop needs no rollback.
        if (!CollectFileCopyEntries(m_source)) {
            m_done = 0;
            ReportFileCopyProgress(kFileCopyRunning, kFileCopyFinishing, false);
            ReportFileCopyProgress(kFileCopyStopped, kFileCopyEnded, false);
            return;
        }
        bool stopped = false;
        for (SFileCopyEntry& entry : m_entries)
            if (!CopyEntry(entry)) {
                stopped = true;
                break;
            }
        if (stopped) {
            RollBackFileCopy();
            ReportFileCopyProgress(kFileCopyStopped, kFileCopyEnded, false);
            return;
        }
        // Begins after the last entry was copied, so existing files are not replaced while a copy
        // can still be stopped.
        for (auto entry = m_entries.rbegin(); entry != m_entries.rend(); ++entry) Finish(*entry);
        ReportFileCopyProgress(kFileCopyCompleted, kFileCopyEnded, false);
    } catch (...) {
        // The rollback reports progress and thereby runs the hook, which may throw; that must not
        // replace the error being handled, which the throw below passes on.
        try {
            RollBackFileCopy();
        } catch (...) {
        }
        // A reporting run does not rethrow the copy's error: kFileCopyFailed goes out as the
        // result code, and the exception's details are dropped.
        if (!m_reporting) throw;
        ReportFileCopyProgress(kFileCopyFailed, kFileCopyEnded, false);
    }
}

ZTEvent MakeCopyEvent(const ZTString& destination, const ZTString& source, int32_t reportProgress) {
    ZTEvent event;
    SFileCopyParameter record;
    record.destination = Shared(destination);
    record.source = Shared(source);
    record.reportProgress = reportProgress;
    PutFileCopyParameter(event, record);
    return event;
}

} // namespace

void PutFileCopyParameter(ZTEvent& event, const SFileCopyParameter& record) {
    event.GetParameters().SetValue(FileCopyParameterKey, record);
}

// An event without the record reads as a default one, so the setters below also work on a fresh
// event.
void GetFileCopyParameter(SFileCopyParameter& out, const ZTEvent& event) {
    if (const auto* record = event.GetParameters().FindAs<SFileCopyParameter>(FileCopyParameterKey))
        out = *record;
    else
        out = SFileCopyParameter();
}

void SetFileCopyDestination(ZTEvent& event, const ZTString& path) {
    SFileCopyParameter record;
    GetFileCopyParameter(record, event);
    record.destination = Shared(path);
    PutFileCopyParameter(event, record);
}

void SetFileCopySource(ZTEvent& event, const ZTString& path) {
    SFileCopyParameter record;
    GetFileCopyParameter(record, event);
    record.source = Shared(path);
    PutFileCopyParameter(event, record);
}

int32_t GetFileCopyStage(const ZTEvent& event) {
    SFileCopyParameter record;
    GetFileCopyParameter(record, event);
    return record.stage;
}

int64_t GetFileCopyTotal(const ZTEvent& event) {
    SFileCopyParameter record;
    GetFileCopyParameter(record, event);
    return record.total;
}

int64_t GetFileCopyDone(const ZTEvent& event) {
    SFileCopyParameter record;
    GetFileCopyParameter(record, event);
    return record.done;
}

// Returns after the copy has ended and, with reporting off, passes errors on as exceptions.
void CopyFileByEvent(const ZTString& destination, const ZTString& source) {
    ZTEvent event = MakeCopyEvent(destination, source, 0);
    RunFileCopy(event);
}

// Merges into the destination: folders are entered even if the target exists, and keepExisting
// spares files only. Each file is a run of its own, so an error leaves the files copied before it
// in place.
void CopyFolderFiles(const ZTString& destination, const ZTString& source, bool keepExisting) {
    if (!PathExists(destination)) CreateFolderTree(destination);
    ZTFilePathEnumerator entries(source);
    ZTString entry;
    while (entries.Next(entry)) {
        // A link may lead back up the tree (a copy without end) or out of it.
        if (entries.IsEntryLink()) continue;
        ZTString name, target = destination;
        GetFileName(name, entry);
        AppendPath(target, name);
        if (IsFolder(entry)) {
            if (IsLinkPath(target)) throw ZTFileException(200, __FILE__, __LINE__, "a link where a folder goes", target);
            CopyFolderFiles(target, entry, keepExisting);
        }
        else if (!keepExisting || !PathExists(target)) CopyFileByEvent(target, entry);
    }
}

// Both paths travel inside the event, so the job captures nothing from the caller. Reporting is
// on, which turns a failed copy into a result code.
uint64_t StartFileCopyJob(const ZTString& destination, const ZTString& source, const ZTJobThread::Receiver& handler,
                          int32_t runClass) {
    return ZTJobThread::AddJobDetached([](ZTEvent& event) { RunFileCopy(event); },
                                       MakeCopyEvent(destination, source, 1), handler, runClass);
}

void RunFileCopy(ZTEvent& event) { FileCopyRun(event).Run(); }

// An empty hook removes the current one. A report that fetched the old hook just before may still
// call it after this returns.
void SetFileCopyReportHook(ZTFileCopyReportHook hook) {
    std::lock_guard<std::mutex> g(g_hookLock);
    g_hook = hook ? std::make_shared<ZTFileCopyReportHook>(std::move(hook)) : nullptr;
}

} // namespace Zantor
