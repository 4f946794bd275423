/*
 * Holds counts, flags and notification values for the whole process in atomics, so single values
 * can be read and stored from different threads without a lock. Each slot stands alone: the
 * sibling flags and the notification pair are handled one element at a time, not as a consistent
 * group. The page-ready flag is kept apart from these, as a property on the view itself.
 */
#include "hub/services/RDActivityCounters.h"

#include <atomic>
#include <limits>

#include "framework/app/ZTIdentifier.h"
#include "framework/ui/view/ZTViewProperties.h"

namespace Zantor::Rhodane {

namespace {

// Atomic because the start-up worker stores the update results and the notification state while the UI
// thread reads them; the read-add-store of a count happens on the UI thread only.
std::atomic<int32_t> g_materialUpdates{0};
std::atomic<int32_t> g_makerNews{0};
std::atomic<int32_t> g_personalNews{0};
std::atomic<int32_t> g_cloudDownloads{0};
std::atomic<int32_t> g_softwareUpdates{0};
std::atomic<int32_t> g_siblingUpdates[4] = {0, 0, 0, 0};
std::atomic<int32_t> g_notification[2] = {0, 0};
// One key serves all views; the flag's value belongs to the view it is set on.
ZTIdentifier MaterialPageReadyKey;

} // namespace

int32_t SaturatedCountSum(int32_t stored, int32_t added) {
    // Added in 64 bits, where two 32-bit values cannot overflow. 2147483640 + 10 gives 2147483650
    // here and is returned as 2147483647.
    const int64_t sum = int64_t(stored) + int64_t(added);
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(sum);
}

int32_t GetMaterialUpdateCount() { return g_materialUpdates; }
void SetMaterialUpdateCount(int32_t count) { g_materialUpdates = count; }
// The load and the store are separate atomic steps, so an add on another thread in between would
// be lost.
void AddMaterialUpdateCount(int32_t count) { g_materialUpdates = SaturatedCountSum(g_materialUpdates, count); }
int32_t GetMakerNewsCount() { return g_makerNews; }
void SetMakerNewsCount(int32_t count) { g_makerNews = count; }
int32_t GetPersonalNewsCount() { return g_personalNews; }
void SetPersonalNewsCount(int32_t count) { g_personalNews = count; }
int32_t GetCloudDownloadCount() { return g_cloudDownloads; }
void SetCloudDownloadCount(int32_t count) { g_cloudDownloads = count; }
void AddCloudDownloadCount(int32_t count) { g_cloudDownloads = SaturatedCountSum(g_cloudDownloads, count); }
int32_t GetSoftwareUpdateCount() { return g_softwareUpdates; }
void SetSoftwareUpdateCount(int32_t count) { g_softwareUpdates = count; }

void SetSiblingUpdateFlags(int32_t velmora, int32_t brisel, int32_t ostrane, int32_t gulvane) {
    g_siblingUpdates[0] = velmora;
    g_siblingUpdates[1] = brisel;
    g_siblingUpdates[2] = ostrane;
    g_siblingUpdates[3] = gulvane;
}

// Values are stored as given and reduced only on reading: after setting 3, 0, -1, 1 this gives 1,
// 0, 1, 1.
void GetSiblingUpdateFlagCounts(int32_t& velmora, int32_t& brisel, int32_t& ostrane, int32_t& gulvane) {
    velmora = g_siblingUpdates[0] != 0 ? 1 : 0;
    brisel = g_siblingUpdates[1] != 0 ? 1 : 0;
    ostrane = g_siblingUpdates[2] != 0 ? 1 : 0;
    gulvane = g_siblingUpdates[3] != 0 ? 1 : 0;
}

int32_t GetNotificationStateFirst() { return g_notification[0]; }
int32_t GetNotificationStateSecond() { return g_notification[1]; }
void SetNotificationStateFirst(int32_t value) { g_notification[0] = value; }
void SetNotificationStateSecond(int32_t value) { g_notification[1] = value; }

// Locking the weak pointer keeps the view alive for the length of the call; an expired one is
// passed on as null.
void SetMaterialPageReady(const std::weak_ptr<ZTView>& view, uint32_t value) {
    SetViewUIntValue(view.lock(), MaterialPageReadyKey.Get(), value);
}

uint32_t IsMaterialPageReady(const std::weak_ptr<ZTView>& view) {
    uint32_t value = 0;
    if (!GetViewUIntOrZero(view.lock(), MaterialPageReadyKey.Get(), value)) return 0;
    return value;
}

// Slots are cleared one after another, not in a single step. The page-ready flag is not touched,
// since it lives on the views.
void ResetActivityCounters() {
    g_materialUpdates = g_makerNews = g_personalNews = g_cloudDownloads = g_softwareUpdates = 0;
    for (auto& flag : g_siblingUpdates) flag = 0;
    g_notification[0] = g_notification[1] = 0;
}

} // namespace Zantor::Rhodane
