#pragma once
// The zip writer as a job runs it: the parameter record travels in the job's event, and progress
// reports are posted through the running job.
#include "framework/app/ZTEvent.h"
#include "framework/library/ZipWriter.h"

namespace Zantor {

// An event without a record gives empty paths and zero progress, state, total and current; store only
// keeps the value parameter had.
void GetZipParameter(const ZTEvent& event, SZipParameter& parameter);
void SetZipParameter(ZTEvent& event, const SZipParameter& parameter);
void SetZipArchivePath(ZTEvent& event, const ZTString& path);
void SetZipSourcePath(ZTEvent& event, const ZTString& path);
void SetZipSourcePaths(ZTEvent& event, const ZTStringList& paths);
// Empties paths when the record has none.
void GetZipSourcePaths(const ZTEvent& event, ZTStringList& paths);

// Writes the archive the event's record describes; with progress on, from inside a running job.
void WriteZipArchive(ZTEvent& event);
// Stores the report in the event (record and result code) and posts it through the running job.
bool ReportZipProgress(ZTEvent& event, int32_t result, int32_t state, int64_t total, int64_t current,
                       int64_t& lastPostTime, bool checkCancel);

} // namespace Zantor
