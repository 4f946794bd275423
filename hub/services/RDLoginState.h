#pragma once
// Hub-wide values of the sign-in that the login area shows: the summary fetched at start-up or by an
// automatic sign-in, the first-refresh flag, the new-item counts and the notification state. Written and
// read on the UI thread only.
#include <cstdint>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

struct SPrefetchedLoginState {
    int32_t signedIn = 0;
    ZTString gildo;
    ZTString gold;
    ZTString userHandle;
    ZTString storageCapacity;
    ZTString storageInUse;
};

void SetPrefetchedLoginState(int32_t signedIn, const ZTString& gildo, const ZTString& gold,
                             const ZTString& userHandle, const ZTString& storageCapacity,
                             const ZTString& storageInUse);
const SPrefetchedLoginState& GetPrefetchedLoginState();

// 1 when the program starts; the first refresh of the login area takes it.
int32_t TakeFirstLoginRefresh();
// Tests that run several areas in one process start each like a fresh run.
void ResetLoginStateForTesting();

void AddNewItemCounts(int32_t first, int32_t second);
void GetNewItemCounts(int32_t& first, int32_t& second);

void SetNotificationState(int32_t first, int32_t second);
void GetNotificationState(int32_t& first, int32_t& second);

} // namespace Zantor::Rhodane
