#include "hub/services/RDLoginState.h"

#include <atomic>

#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {
int32_t g_firstRefresh = 1;
int32_t g_newItems[2] = {0, 0};
// The start-up worker stores it; the login area reads it.
std::atomic<int32_t> g_notification[2] = {0, 0};
} // namespace

int32_t TakeFirstLoginRefresh() {
    const int32_t first = g_firstRefresh;
    g_firstRefresh = 0;
    return first;
}

void ResetLoginStateForTesting() {
    ClearPrefetchedLoginState();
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
