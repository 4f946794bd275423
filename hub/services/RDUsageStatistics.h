#pragma once
// Usage statistics: screen views of the embedded pages and sibling starts, each handed as one argument
// to the family's usage-aggregation program while the user allows it.
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

void SendScreenViewHit(const ZTString& screenName, const ZTString& extraText);
void SendUsageHit(const ZTString& appId, const ZTString& placeText, const ZTString& labelText);

// The start word of an application identifier ("startup_velmora" ...), empty for an unknown one.
void GetStartWord(ZTString& out, const ZTString& appId);

// The hit's pairs as they are handed over: every value percent-encoded where it could change how the
// aggregator splits the text ("/", "=", "%", control characters), and capped in length.
void BuildUsagePairs(std::vector<std::shared_ptr<ZTString>>& keys, std::vector<std::shared_ptr<ZTString>>& values,
                     const std::vector<std::pair<const char*, ZTString>>& pairs);
constexpr int32_t kUsageValueLimit = 256;

} // namespace Zantor::Rhodane
