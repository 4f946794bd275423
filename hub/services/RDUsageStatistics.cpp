#include "hub/services/RDUsageStatistics.h"

#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/SignInState.h"
#include "framework/settings/ZTApplicationSettings.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDModuleSettings.h"

namespace Zantor::Rhodane {

namespace {

bool StatisticsAllowed() {
    try {
        std::shared_ptr<SAppConfig> config;
        LoadAppConfig(config);
        return config && config->aggregateUse != 0;
    } catch (...) {
        return false;
    }
}

ZTString Version() {
    ZTString version;
    GetHubModuleVersion(version);
    return version;
}

ZTString SignedInWord() {
    ZTString token;
    GetAuthToken(token);
    return ZTString(token.GetLength() != 0 ? "in" : "out");
}

ZTString UsageText() {
    ZTString text;
    try {
        RDModuleSettings::GetUsageText(text);
    } catch (...) {
    }
    return text;
}

ZTString Encoded(const ZTString& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string out;
    const int32_t n = std::min(value.GetLength(), kUsageValueLimit);
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = value.GetBuffer()[i];
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'=' || c == u'%') {
            out += u'%';
            out += char16_t(kHex[(c >> 4) & 15]);
            out += char16_t(kHex[c & 15]);
        } else {
            out += c;
        }
    }
    return ZTString(out.data(), int32_t(out.size()));
}

void Send(const std::vector<std::pair<const char*, ZTString>>& pairs) {
    std::vector<std::shared_ptr<ZTString>> keys, values;
    BuildUsagePairs(keys, values, pairs);
    SendUsageParameters(keys, values);
}

} // namespace

void BuildUsagePairs(std::vector<std::shared_ptr<ZTString>>& keys, std::vector<std::shared_ptr<ZTString>>& values,
                     const std::vector<std::pair<const char*, ZTString>>& pairs) {
    keys.clear();
    values.clear();
    for (const auto& [key, value] : pairs) {
        keys.push_back(std::make_shared<ZTString>(key));
        values.push_back(std::make_shared<ZTString>(Encoded(value)));
    }
}

void GetStartWord(ZTString& out, const ZTString& appId) {
    static const std::pair<const char*, const char*> kWords[] = {{"quilvane15", "startup_zel"},
                                                                 {"velmora15", "startup_velmora"},
                                                                 {"brisel15", "startup_brisel"},
                                                                 {"ostrane15", "startup_ostrane"},
                                                                 {"gulvane15", "startup_gulvane"}};
    out.Clear();
    for (const auto& [id, word] : kWords)
        if (ZTString::IsEqual(appId, ZTString(id))) out = ZTString(word);
}

void SendScreenViewHit(const ZTString& screenName, const ZTString& extraText) {
    if (!StatisticsAllowed()) return;
    Send({{"t", ZTString("screenview")},
          {"an", ZTString("zel")},
          {"av", Version()},
          {"cd", screenName},
          {"cd2", SignedInWord()},
          {"cd3", extraText.GetLength() != 0 ? extraText : ZTString("null")},
          {"cd4", UsageText()}});
}

void SendUsageHit(const ZTString& appId, const ZTString& placeText, const ZTString& labelText) {
    if (!StatisticsAllowed()) return;
    ZTString word;
    GetStartWord(word, appId);
    Send({{"t", ZTString("event")},
          {"an", ZTString("zel")},
          {"av", Version()},
          {"cd", placeText},
          {"cd2", SignedInWord()},
          {"ec", ZTString("startup_app")},
          {"ea", word},
          {"el", labelText},
          {"cd4", UsageText()}});
}

} // namespace Zantor::Rhodane
