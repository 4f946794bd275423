#include "hub/services/RDContentRequests.h"

#include <xercesc/dom/DOM.hpp>

#include <memory>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTResource.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/HTTPSendServices.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kPointBalanceAddressId = 0x220015;
constexpr int32_t kPointBalanceTimeout = 6;
constexpr int64_t kPointCacheLifetime = 10000;

struct SPointCache {
    ZTString gold;
    ZTString gildo;
    int64_t tick = 0;
};
SPointCache g_points;

void Forget() { g_points = SPointCache{ZTString("0"), ZTString("0"), 0}; }

} // namespace

int32_t RequestPointBalances(ZTString& gold, ZTString& gildo, const ZTString& token) {
    const ZTString zero("0");
    if (IsOffline()) {
        gold = gildo = zero;
        return 0;
    }
    if (g_points.tick != 0 && GetTickMilliseconds() - g_points.tick < kPointCacheLifetime) {
        gold = g_points.gold;
        gildo = g_points.gildo;
        return 1;
    }
    gold = gildo = zero;
    try {
        ZTString addressTemplate, address;
        GetResourceString(addressTemplate, kPointBalanceAddressId, GetHubModule());
        if (!FormatServiceURL(address, addressTemplate)) {
            Forget();
            return 0;
        }
        ZTHTTPHeaderList headers;
        AddAuthTokenHeader(headers, token);
        ZTData reply;
        int32_t code = 0;
        if (!SendHTTPRequest(address, ZTNetworkHTTPRequest::kPost, ZTString(), {}, &headers, kPointBalanceTimeout,
                             reply, code)) {
            Forget();
            return 0;
        }
        std::unique_ptr<xercesc::DOMDocument, void (*)(xercesc::DOMDocument*)> document(
            ParseXMLReply(reply), [](xercesc::DOMDocument* d) {
                if (d) d->release();
            });
        if (document) {
            GetXMLElementTextByTag(gold, document.get(), "gold");
            GetXMLElementTextByTag(gildo, document.get(), "gp");
        }
        g_points = SPointCache{gold, gildo, GetTickMilliseconds()};
        return 1;
    } catch (...) {
        Forget();
        gold = gildo = zero;
        return 0;
    }
}

void ResetPointBalanceCache() { g_points = SPointCache{}; }

} // namespace Zantor::Rhodane
