#pragma once
// Background jobs of a screen controller on the framework's job thread: the body runs there, the
// completion later on the UI thread with the job's final report (its id and result code), never with a
// progress report.
#include <cstdint>
#include <functional>

#include "framework/app/ZTEvent.h"

namespace Zantor::Rhodane {

using JobBody = std::function<void(ZTEvent&)>;
using JobCompletion = std::function<void(ZTEvent&)>;

// The job id; ZTException code 1 without a job thread. Any thread.
uint64_t PostJob(JobBody body, JobCompletion completion, const ZTEvent& event, int32_t kind);
// A failure (no job thread, an id no longer known) is ignored.
void CancelJob(uint64_t id) noexcept;

// Inside a job body: true once a cancel request reached the job, also after it was first seen.
bool IsJobCancelRequested();

} // namespace Zantor::Rhodane
