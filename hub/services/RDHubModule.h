#pragma once
// The hub's resource package and what is read straight from it: module strings as numbers, the defaults
// of the family's shared preference store, and the compact date-time texts the catalogs store.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTResource;
}

namespace Zantor::Rhodane {

// The identity of the hub module: package key, application identity, single-instance name and swap tag.
extern const char16_t* const kHubModuleGuid;

// The hub's package from the resource manager (opened and cached on first use).
std::shared_ptr<ZTResource> GetHubModule();

// A text of the hub's resource package; empty when the package lacks it.
ZTString GetHubModuleText(uint32_t id);

// The version text of the hub's module record; empty when the package does not read.
void GetHubModuleVersion(ZTString& out);

// The module string as a signed decimal integer; ZTException code 2 when it is none.
void ReadModuleNumber(int64_t& out, uint32_t id, std::shared_ptr<ZTResource> package);
int32_t GetModuleInteger(uint32_t id, std::shared_ptr<ZTResource> package);

// The defaults of "Config.sqlite" in the shared preference folder. Each is a volatile value of the store
// (seen wherever the file lacks the key) and is written into the store only when the file lacks the key,
// so that what another process of the family stored there is never overwritten.
void WritePreferenceDefaults();

struct SCompactDateTime {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// "yyyyMMddhhmmss": 1 with the record filled, 0 (record untouched) for a text of fewer than 14 units or a
// field that is not a number. Ranges are not checked.
int32_t ParseCompactDateTime(SCompactDateTime& out, const ZTString& text);

} // namespace Zantor::Rhodane
