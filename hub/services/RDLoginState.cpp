#include "hub/services/RDLoginState.h"

#include "hub/services/RDActivityCounters.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {
int32_t g_firstRefresh = 1;
} // namespace

int32_t TakeFirstLoginRefresh() {
    const int32_t first = g_firstRefresh;
    g_firstRefresh = 0;
    return first;
}

void ResetLoginStateForTesting() {
    ClearPrefetchedLoginState();
    g_firstRefresh = 1;
    SetMakerNewsCount(0);
    SetPersonalNewsCount(0);
    SetNotificationStateFirst(0);
    SetNotificationStateSecond(0);
}

void AddNewItemCounts(int32_t first, int32_t second) {
    SetMakerNewsCount(SaturatedCountSum(GetMakerNewsCount(), first));
    SetPersonalNewsCount(SaturatedCountSum(GetPersonalNewsCount(), second));
}

void GetNewItemCounts(int32_t& first, int32_t& second) {
    first = GetMakerNewsCount();
    second = GetPersonalNewsCount();
}

void SetNotificationState(int32_t first, int32_t second) {
    SetNotificationStateFirst(first);
    SetNotificationStateSecond(second);
}

void GetNotificationState(int32_t& first, int32_t& second) {
    first = GetNotificationStateFirst();
    second = GetNotificationStateSecond();
}

} // namespace Zantor::Rhodane
