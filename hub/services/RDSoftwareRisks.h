#pragma once
// The software-risk list: the entries the web service published about versions of the family's
// applications, kept in "AppRisk.sqlite" of the per-user notification folder, and the rules that match
// them against the installed applications.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

struct SSoftwareRisk {
    int32_t riskId = 0;
    int32_t riskLevel = 0;  // 0: never shown
    ZTString software, versionMin, versionMax, productCode, os, message, url;
};
using SSoftwareRiskList = std::vector<std::shared_ptr<SSoftwareRisk>>;

// Loads the stored list from its file on the first call of the run, then copies its date.
void GetSoftwareRiskListDate(ZTString& date);
// Writes the entries into the file (a failed write deletes the file) and into the stored list, where an
// entry replaces the one of the same RiskID.
void SaveSoftwareRisks(const SSoftwareRiskList& newEntries, const ZTString& date);
// Appends the entries that apply to the installed application of the (registry or short) identifier.
void FindSoftwareRisks(SSoftwareRiskList& matches, const SSoftwareRiskList& entries, const ZTString& applicationId);
// The same over the stored list (empty before the first GetSoftwareRiskListDate).
void FindHubSoftwareRisks(SSoftwareRiskList& matches, const ZTString& applicationId);
// A copy of the stored list.
void GetStoredSoftwareRisks(SSoftwareRiskList& out);
// Forgets the stored list, so the next date request reads the file again.
void ResetStoredSoftwareRisks();

int32_t LoadSoftwareRisks(SSoftwareRiskList& list, ZTString& date);
int32_t WriteSoftwareRisks(const SSoftwareRiskList& entries, const ZTString& date);
// Up to three "."-separated decimal numbers; 0 for an empty text, no part, or a part that is not one
// (the numbers read before it stay).
int32_t ParseVersionNumbers(int32_t& a, int32_t& b, int32_t& c, const ZTString& text);

} // namespace Zantor::Rhodane
