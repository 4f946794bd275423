#pragma once
// Counts of news the update query returned that distant parts of the hub show: plain values, raised by
// adding and lowered by setting 0, UI thread only.
#include <cstdint>

namespace Zantor::Rhodane {

// The menu list's mark on its materials entry and the start page's first count.
int32_t GetMaterialUpdateCount();
void SetMaterialUpdateCount(int32_t count);
// Cloud downloads waiting, for the main view's download notice.
int32_t GetCloudDownloadCount();
void SetCloudDownloadCount(int32_t count);

} // namespace Zantor::Rhodane
