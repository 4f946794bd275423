#pragma once
// The family's applications installed beside the hub, found in the application registry, with their
// versions cut to three numbers, and the service's last reply to the installed-software report.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor::Rhodane {

// One installed application: the word it is reported under and its version; both empty when unknown.
struct SServerSendSoftware {
    ZTString software;
    ZTString version;
};
using SServerSendSoftwareList = std::vector<std::shared_ptr<SServerSendSoftware>>;

// 1 when a version text was found: three leading numbers joined by ".", else the text as read.
int32_t GetInstalledVersion(ZTString& version, const ZTString& applicationId);
// Always 1; the record is filled only for a known, installed application.
int32_t GetSoftwareInfo(SServerSendSoftware& record, const ZTString& applicationId);
// One record per installed sibling, each once (under its registry identifier when it has one); the hub
// itself is not listed. ZTException code 1 without the application registry.
void BuildInstalledSoftwareList(SServerSendSoftwareList& list);

// The launch-count entries the sibling applications keep, each as "\"name\":\"count\"", application by
// application.
void GetSiblingLaunchCounts(std::vector<std::shared_ptr<ZTString>>& out);

// Any thread.
void GetSoftwareReportReply(ZTData& out);
void SetSoftwareReportReply(const ZTData& data);

} // namespace Zantor::Rhodane
