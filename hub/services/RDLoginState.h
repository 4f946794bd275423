#pragma once
// Hub-wide values of the sign-in that the login area shows beside the prefetched summary (RDServiceState):
// the first-refresh flag, the new-item counts and the notification state. UI thread only.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// 1 when the program starts; the first refresh of the login area takes it.
int32_t TakeFirstLoginRefresh();
// Tests that run several areas in one process start each like a fresh run.
void ResetLoginStateForTesting();

// The maker and personal news counts of RDActivityCounters, added with saturation.
void AddNewItemCounts(int32_t first, int32_t second);
void GetNewItemCounts(int32_t& first, int32_t& second);

// The notification slots of RDActivityCounters; any thread.
void SetNotificationState(int32_t first, int32_t second);
void GetNotificationState(int32_t& first, int32_t& second);

} // namespace Zantor::Rhodane
