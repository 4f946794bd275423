#pragma once
// Small hub-wide services: the module switches, the check intervals, the web service's language and
// page addresses, the swap set-up, and process-wide values that the areas and pages pass on.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor {
class ZTPreference;
}

namespace Zantor::Rhodane {

bool IsModuleSwitchOn();
bool IsSecondModuleSwitchOn();

// Risk check, update check, 1800 and the notification period, in seconds.
void GetCheckIntervals(int32_t& risk, int32_t& updates, int32_t& third, int32_t& notification);

// The web client's UI locale (0x200008) and language header (0x200007).
void ApplyServiceLanguage();
// The module string's template formatted with the UI locale.
void BuildServiceUrl(ZTString& out, uint32_t id);
bool GetServerWhiteListUrl(ZTString& out);
// Fetched once per process; a failure is not cached.
bool GetStartPageUrl(ZTString& out);
bool GetBootPageUrl(ZTString& out);

// Removes an earlier run's swap files in the chosen folders and sets the swap layer up there with the
// limit; false when "Config.sqlite" does not open or the layer refuses (said to the user).
bool SetUpSwapMemory();
uint64_t GetSwapMemoryLimit(ZTPreference& store);
// The limit from a percentage and the machine's totals (the testable core of the above).
uint64_t ComputeSwapMemoryLimit(int32_t percent, uint64_t totalPhysical, uint64_t totalVirtual);

void GetCloudPreinRevision(ZTString& out);
void SetCloudPreinRevision(const ZTString& text);
// The sign-in refresh's summary for the login area, published by the worker that made it.
struct SPrefetchedLoginState {
    int32_t signedIn = 0;
    ZTString firstPoints, secondPoints, handle, capacity, use;
};
void SetPrefetchedLoginState(const SPrefetchedLoginState& state);
// False, out untouched, until one is published.
bool GetPrefetchedLoginState(SPrefetchedLoginState& out);
void ClearPrefetchedLoginState();
// The user's gold and Gildo point balances with the current token (RequestPointBalances of the content
// requests).
bool RequestPointBalances(ZTString& first, ZTString& second);

// The installed-software refresh's answer: the siblings' update count and one notice flag each (Velmora,
// Brisel, Ostrane, Gulvane), written from the start-up worker and read by the menu area. They are the
// software-update slots of RDActivityCounters under the names their callers use.
void SetSiblingNoticeFlags(int32_t velmora, int32_t brisel, int32_t ostrane, int32_t gulvane);
void GetSiblingNoticeFlags(int32_t& velmora, int32_t& brisel, int32_t& ostrane, int32_t& gulvane);
void SetSiblingUpdateCount(int32_t count);
int32_t GetSiblingUpdateCount();
// 1 once a software-risk check has run in this process.
int32_t HasRiskCheckRun();
void SetRiskCheckRun(int32_t flag);

bool IsInfoPageShown();
void SetInfoPageShown();
bool IsMaterialCatalogNew();
void SetMaterialCatalogNew(int32_t flag);
bool IsCloudPreinstallMode();
void SetCloudPreinstallMode(int32_t flag);
void GetFaceTitle(ZTString& out);
void SetFaceTitle(const ZTString& text);
void GetFacePartList(ZTString& out);
void SetFacePartList(const std::vector<ZTString>& parts);

} // namespace Zantor::Rhodane
