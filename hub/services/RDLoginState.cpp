#include "hub/services/RDLoginState.h"

namespace Zantor::Rhodane {

namespace {
SPrefetchedLoginState g_summary;
int32_t g_firstRefresh = 1;
int32_t g_newItems[2] = {0, 0};
int32_t g_notification[2] = {0, 0};
} // namespace

void SetPrefetchedLoginState(int32_t signedIn, const ZTString& gildo, const ZTString& gold,
                             const ZTString& userHandle, const ZTString& storageCapacity,
                             const ZTString& storageInUse) {
    g_summary = SPrefetchedLoginState{signedIn, gildo, gold, userHandle, storageCapacity, storageInUse};
}

const SPrefetchedLoginState& GetPrefetchedLoginState() { return g_summary; }

int32_t TakeFirstLoginRefresh() {
    const int32_t first = g_firstRefresh;
    g_firstRefresh = 0;
    return first;
}

void ResetLoginStateForTesting() {
    g_summary = SPrefetchedLoginState{};
    g_firstRefresh = 1;
    g_newItems[0] = g_newItems[1] = 0;
    g_notification[0] = g_notification[1] = 0;
}

void AddNewItemCounts(int32_t first, int32_t second) {
    g_newItems[0] += first;
    g_newItems[1] += second;
}

void GetNewItemCounts(int32_t& first, int32_t& second) {
    first = g_newItems[0];
    second = g_newItems[1];
}

void SetNotificationState(int32_t first, int32_t second) {
    g_notification[0] = first;
    g_notification[1] = second;
}

void GetNotificationState(int32_t& first, int32_t& second) {
    first = g_notification[0];
    second = g_notification[1];
}

} // namespace Zantor::Rhodane
