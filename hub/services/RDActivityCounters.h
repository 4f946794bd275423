#pragma once
// Process-wide values that distant parts of the hub show: the counts of news the update queries returned,
// the software-update results, the notification state and the material pages' set-up flag. Counts are
// raised by adding (saturating at the ends of the 32-bit range, never wrapping) and lowered by setting 0.
// All start at 0 and are not saved.
#include <cstdint>
#include <memory>

namespace Zantor {
class ZTView;
}

namespace Zantor::Rhodane {

// The sum of a stored count and a reported one, held inside the 32-bit range.
int32_t SaturatedCountSum(int32_t stored, int32_t added);

// The menu list's mark on its materials entry and the start page's first count.
int32_t GetMaterialUpdateCount();
void SetMaterialUpdateCount(int32_t count);
void AddMaterialUpdateCount(int32_t count);
// The login area's marks; the start page's second and third counts.
int32_t GetMakerNewsCount();
void SetMakerNewsCount(int32_t count);
int32_t GetPersonalNewsCount();
void SetPersonalNewsCount(int32_t count);
// Cloud downloads waiting, for the main view's download notice.
int32_t GetCloudDownloadCount();
void SetCloudDownloadCount(int32_t count);
void AddCloudDownloadCount(int32_t count);
// The software-update query's count; the start page's fourth count.
int32_t GetSoftwareUpdateCount();
void SetSoftwareUpdateCount(int32_t count);
// The per-sibling values of the same query, in the order Velmora, Brisel, Ostrane, Gulvane; the counts
// reader writes 1 for each nonzero value and 0 otherwise.
void SetSiblingUpdateFlags(int32_t velmora, int32_t brisel, int32_t ostrane, int32_t gulvane);
void GetSiblingUpdateFlagCounts(int32_t& velmora, int32_t& brisel, int32_t& ostrane, int32_t& gulvane);
// The notification state: the start-up worker may store it while the UI thread reads it.
int32_t GetNotificationStateFirst();
int32_t GetNotificationStateSecond();
void SetNotificationStateFirst(int32_t value);
void SetNotificationStateSecond(int32_t value);

// The material page's set-up flag, a property of its view; 0 when the view is gone or has none.
void SetMaterialPageReady(const std::weak_ptr<ZTView>& view, uint32_t value);
uint32_t IsMaterialPageReady(const std::weak_ptr<ZTView>& view);

// Every slot back to 0 (tests that run several areas in one process).
void ResetActivityCounters();

} // namespace Zantor::Rhodane
