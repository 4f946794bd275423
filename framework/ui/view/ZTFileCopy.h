#pragma once
// Copying a file or a folder tree with one operation whose paths, options and progress travel in an
// event. Run directly it is synchronous and throws; run as a job it reports progress through the job's
// reply signal, stops between steps on a cancel request and undoes what it created. An existing file at
// the destination is replaced only after every entry has been copied, by one move over it; symbolic links
// in the source are neither followed nor copied.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app/ZTIdentifier.h"
#include "framework/app/ZTJobThread.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTEvent;

// Stages of a copy.
constexpr int32_t kFileCopyStarting = 1;
constexpr int32_t kFileCopyCollecting = 2;
constexpr int32_t kFileCopyCopying = 3;
constexpr int32_t kFileCopyFinishing = 4;
constexpr int32_t kFileCopyEnded = 5;

// Job result codes of a copy.
constexpr int32_t kFileCopyCompleted = 1;
constexpr int32_t kFileCopyRunning = 2;
constexpr int32_t kFileCopyStopped = 3;
constexpr int32_t kFileCopyFailed = 4;

struct SFileCopyParameter {
    // For a file source the target file; for a folder source the folder that receives its content.
    std::shared_ptr<ZTString> destination;
    std::shared_ptr<ZTString> source;
    int32_t copySecurity = 0;
    int32_t reportProgress = 0;
    int32_t stage = 0;
    // 1 per folder plus the byte size of every file; a progress report stores 1 in place of 0.
    int64_t total = 0;
    int64_t done = 0;
    int32_t flushFiles = 0;
};

struct SFileCopyEntry {
    std::shared_ptr<ZTString> sourcePath;
    int32_t isFolder = 0;
    int64_t size = 0;
    std::shared_ptr<ZTString> destinationPath;
    // What this copy created and removes when undoing; empty when nothing was created.
    std::shared_ptr<ZTString> workingPath;
    int32_t destinationExisted = 0;
};

extern ZTIdentifier FileCopyParameterKey;

void PutFileCopyParameter(ZTEvent& event, const SFileCopyParameter& record);
// An absent record, or a value of another type, reads as empty paths and zeros.
void GetFileCopyParameter(SFileCopyParameter& out, const ZTEvent& event);
void SetFileCopyDestination(ZTEvent& event, const ZTString& path);
void SetFileCopySource(ZTEvent& event, const ZTString& path);
int32_t GetFileCopyStage(const ZTEvent& event);
int64_t GetFileCopyTotal(const ZTEvent& event);
int64_t GetFileCopyDone(const ZTEvent& event);

// Synchronous, without progress; failures propagate. A missing source: ZTFileException 201 with its path;
// a folder meeting a file at the destination: 200, a file meeting a folder: 300 (with the destination).
void CopyFileByEvent(const ZTString& destination, const ZTString& source);
// Every file below the source folder to the same place below the destination, folders made as needed;
// with keepExisting a file already there is left. Links in the source are left out; a link where a
// folder goes in the destination: ZTFileException 200 with its path. The first failure propagates and
// ends the copy.
void CopyFolderFiles(const ZTString& destination, const ZTString& source, bool keepExisting);
// Runs the copy on the job thread with progress on; the handler receives its reports on the UI thread.
// runClass as ZTJobThread::AddJob. ZTException code 1 without a job thread.
uint64_t StartFileCopyJob(const ZTString& destination, const ZTString& source, const ZTJobThread::Receiver& handler,
                          int32_t runClass);
// The copy the event describes; also the job body. With progress on it never throws past its first
// report: a failure ends with stage 5 and result code 4.
void RunFileCopy(ZTEvent& event);

// Called at every progress report after the record is stored, on the copying thread; tests hold or
// time a running copy through it. Empty: nothing.
using ZTFileCopyReportHook = std::function<void(const SFileCopyParameter& record, int32_t resultCode)>;
void SetFileCopyReportHook(ZTFileCopyReportHook hook);

} // namespace Zantor
