#pragma once
// The background task service: posted work runs on worker threads of the service, at most the limit of
// them at once and in the order posted; when a work has returned, its completion runs on the UI thread
// through the event pool, with the event the work filled.
#include <cstdint>
#include <functional>

#include "framework/app/ZTEvent.h"

namespace Zantor {

using BackgroundWork = std::function<void(ZTEvent& event)>;
using BackgroundCompletion = std::function<uint32_t(ZTEvent& event)>;

// Creates the service once; the limit starts at the machine's hardware threads (at least 1).
void CreateBackgroundTaskService();
// Waits for the works that run, drops those not started and every completion not delivered yet. The works
// that run learn it from IsBackgroundTaskStopping, so that the wait stays short. A call made while another
// ends the service waits for the same works (unless a work makes it).
void DestroyBackgroundTaskService();
bool HasBackgroundTaskService() noexcept;
// At least 1; a lower limit lets running works finish.
void SetBackgroundTaskLimit(int32_t count);
int32_t GetBackgroundTaskLimit();
// Any thread. 1 when queued; 0 without a service. A work that throws still has its completion run, with
// the event marked failed.
int32_t PostBackgroundCall(BackgroundWork work, BackgroundCompletion completion, const ZTEvent& event);
// In a completion: true when its work threw.
bool IsBackgroundTaskFailed(const ZTEvent& event);
// On a worker of a service being destroyed: true, and a work should end without doing more (the HTTP
// transport cuts the request of such a worker). False on every other thread.
bool IsBackgroundTaskStopping() noexcept;

} // namespace Zantor
