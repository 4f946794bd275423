#include "hub/services/RDHubModule.h"

#include "framework/app/ZTModuleInfo.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include <boost/rational.hpp>
#include "framework/settings/ZTPreference.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

const char16_t* const kHubModuleGuid = u"5E2A9C47-1B83-4D6F-9A20-C7E4B38F15D2";

std::shared_ptr<ZTResource> GetHubModule() { return ZTResourceManager::FindResource(ZTString(kHubModuleGuid)); }

ZTString GetHubModuleText(uint32_t id) {
    ZTString text;
    try {
        GetResourceString(text, id, GetHubModule());
    } catch (...) {
        text.Clear();
    }
    return text;
}

void GetHubModuleVersion(ZTString& out) {
    out.Clear();
    try {
        ZTModuleInfo info;
        GetResourceModuleInfo(info, GetHubModule());
        info.GetText7(out);
    } catch (...) {
        out.Clear();
    }
}

void ReadModuleNumber(int64_t& out, uint32_t id, std::shared_ptr<ZTResource> package) {
    ZTString text;
    GetResourceString(text, id, std::move(package));
    ZTRational value;
    if (!ParseDecimal(value, text) || value.denominator() != 1) throw ZTException(2, "", 0, "");
    out = value.numerator();
}

int32_t GetModuleInteger(uint32_t id, std::shared_ptr<ZTResource> package) {
    int64_t value = 0;
    ReadModuleNumber(value, id, std::move(package));
    return int32_t(value);
}

namespace {

struct SPreferenceInfo {
    ZTString loginId, password, token;
    int32_t vramLimitPercent = 70;
    int32_t undoCount = 30;
    int32_t undoDelayInterval = 200;
    ZTString swapfileVolume;
    ZTString cloudPreinRevision;
    uint32_t cloudPreinVelmora = 0, cloudPreinBrisel = 0, cloudPreinOstrane = 0;
};

// Whether the store's file (its working copy) already holds the key. A volatile value would answer for
// a key the copy lacks, so the volatile values are set only after this check.
bool FileHolds(ZTPreference& store, const ZTString& category, const ZTString& key, bool text) {
    ZTString s;
    int64_t n = 0;
    try {
        return text ? store.GetValue(category, key, ZTDBRecvVariant(&s)) : store.GetValue(category, key, ZTDBRecvVariant(&n));
    } catch (...) {
        return false;
    }
}

void Default(ZTPreference& store, const char* category, const char* key, const ZTDBVariant& value, bool text) {
    const ZTString c(category), k(key);
    try {
        if (!FileHolds(store, c, k, text)) store.SetValue(c, k, value);
    } catch (...) {
    }
    try {
        store.SetVolatileValue(c, k, value);
    } catch (...) {
    }
}

} // namespace

void WritePreferenceDefaults() {
    auto info = std::make_shared<SPreferenceInfo>();
    auto store = OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"));
    if (!store) return;
    const ZTString empty;
    const ZTString maxCapacity("10737418240"), useCapacity("0");
    ZTPreference& s = *store;
    Default(s, "Login", "LoginID", ZTDBVariant(empty), true);
    Default(s, "Login", "Password", ZTDBVariant(empty), true);
    Default(s, "Login", "Token", ZTDBVariant(empty), true);
    Default(s, "Performance", "VramLimitPercent", ZTDBVariant(info->vramLimitPercent), false);
    Default(s, "Performance", "UndoCount", ZTDBVariant(info->undoCount), false);
    Default(s, "Performance", "UndoDelayInterval", ZTDBVariant(info->undoDelayInterval), false);
    Default(s, "Performance", "SwapfileVolume", ZTDBVariant(info->swapfileVolume), true);
    Default(s, "Other", "LastSettingsHash", ZTDBVariant(empty), true);
    Default(s, "Other", "LastSettingsDateTime", ZTDBVariant(empty), true);
    Default(s, "Cloud", "MaxCapacity", ZTDBVariant(maxCapacity), true);
    Default(s, "Cloud", "UseCapacity", ZTDBVariant(useCapacity), true);
    Default(s, "Cloud", "CloudPreinRevision", ZTDBVariant(info->cloudPreinRevision), true);
    Default(s, "Cloud", "CloudPreinVelmora", ZTDBVariant(info->cloudPreinVelmora), false);
    Default(s, "Cloud", "CloudPreinBrisel", ZTDBVariant(info->cloudPreinBrisel), false);
    Default(s, "Cloud", "CloudPreinOstrane", ZTDBVariant(info->cloudPreinOstrane), false);
}

int32_t ParseCompactDateTime(SCompactDateTime& out, const ZTString& text) {
    if (text.GetLength() < 14) return 0;
    const char16_t* u = text.GetBuffer();
    static constexpr int32_t kStart[6] = {0, 4, 6, 8, 10, 12};
    static constexpr int32_t kCount[6] = {4, 2, 2, 2, 2, 2};
    int32_t values[6];
    for (int i = 0; i < 6; ++i) {
        ZTRational v;
        if (!ParseDecimal(v, u + kStart[i], kCount[i]) || v.denominator() != 1) return 0;
        values[i] = int32_t(v.numerator());
    }
    out = SCompactDateTime{values[0], values[1], values[2], values[3], values[4], values[5]};
    return 1;
}

} // namespace Zantor::Rhodane
