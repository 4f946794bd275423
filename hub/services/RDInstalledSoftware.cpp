#include "hub/services/RDInstalledSoftware.h"

#include <array>
#include <map>
#include <mutex>

#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/settings/ZTAppRegistry.h"
#include "hub/services/RDHubModule.h"

namespace Zantor::Rhodane {

namespace {

const char* const kHubId = "quilvane15";
// The family's folder in the roaming application data.
constexpr uint32_t kMakerFolderName = 0x10086;

struct SSibling {
    const char* registryId;
    const char* shortId;  // also the word it is reported under
};
// The order GetSoftwareInfo tests them in.
constexpr std::array<SSibling, 4> kSiblings{{{"velmora15", "velmora"},
                                             {"brisel15", "brisel"},
                                             {"gulvane15", "gulvane"},
                                             {"ostrane15", "ostrane"}}};

bool Is(const ZTString& id, const char* text) { return ZTString::IsEqual(id, ZTString(text), kStringFoldCase); }

const SSibling* FindSibling(const ZTString& id, bool registryId) {
    for (const SSibling& s : kSiblings)
        if (Is(id, registryId ? s.registryId : s.shortId)) return &s;
    return nullptr;
}

// The leading decimal digits of each part up to the first part without any; three of them joined, or
// the whole text when fewer parts start with a digit.
void CutToThreeNumbers(ZTString& version) {
    ZTStringList parts;
    ZTString::Split(parts, version, ZTString("."));
    std::vector<ZTString> numbers;
    for (const auto& part : parts) {
        if (numbers.size() == 3) break;
        int32_t digits = 0;
        if (part) {
            const char16_t* units = part->GetBuffer();
            while (digits < part->GetLength() && units[digits] >= u'0' && units[digits] <= u'9') ++digits;
        }
        if (digits == 0) break;
        numbers.emplace_back(part->GetBuffer(), digits);
    }
    if (numbers.size() < 3) return;
    ZTString joined = numbers[0];
    for (size_t i = 1; i < numbers.size(); ++i) {
        joined.Append(ZTString("."));
        joined.Append(numbers[i]);
    }
    version = joined;
}

std::mutex g_replyLock;
ZTData g_reply;

} // namespace

int32_t GetInstalledVersion(ZTString& version, const ZTString& applicationId) {
    if (Is(applicationId, kHubId)) {
        GetHubModuleVersion(version);
    } else if (!GetAppVersion(version, applicationId)) {
        return 0;
    }
    CutToThreeNumbers(version);
    return version.GetLength() != 0 ? 1 : 0;
}

int32_t GetSoftwareInfo(SServerSendSoftware& record, const ZTString& applicationId) {
    if (Is(applicationId, kHubId)) {
        record.software = ZTString("quilvane");
        GetInstalledVersion(record.version, applicationId);
        return 1;
    }
    const SSibling* sibling = FindSibling(applicationId, true);
    if (!sibling) sibling = FindSibling(applicationId, false);
    ZTString version;
    if (sibling && GetInstalledVersion(version, applicationId)) {
        record.software = ZTString(sibling->shortId);
        record.version = version;
    }
    return 1;
}

void BuildInstalledSoftwareList(SServerSendSoftwareList& list) {
    list.clear();
    std::vector<std::shared_ptr<ZTString>> ids;
    GetInstalledApps(ids);
    std::vector<ZTString> candidates;
    std::array<bool, kSiblings.size()> present{};
    for (const auto& id : ids) {
        if (!id) continue;
        if (Is(*id, kHubId)) {
            candidates.push_back(*id);
        } else if (const SSibling* s = FindSibling(*id, true)) {
            candidates.push_back(*id);
            present[size_t(s - kSiblings.data())] = true;
        }
    }
    for (const auto& id : ids) {
        if (!id) continue;
        if (const SSibling* s = FindSibling(*id, false); s && !present[size_t(s - kSiblings.data())])
            candidates.push_back(*id);
    }
    for (const ZTString& id : candidates) {
        if (Is(id, kHubId)) continue;
        auto record = std::make_shared<SServerSendSoftware>();
        GetSoftwareInfo(*record, id);
        list.push_back(record);
    }
}

void GetSiblingLaunchCounts(std::vector<std::shared_ptr<ZTString>>& out) {
    out.clear();
    const ZTString maker = GetHubModuleText(kMakerFolderName);
    for (const SSibling& sibling : kSiblings) {
        std::map<ZTString, int32_t, ZTStringOrder> counts;
        ReadLaunchCounts(counts, maker, ZTString(sibling.registryId));
        for (const auto& [name, count] : counts) {
            auto entry = std::make_shared<ZTString>();
            ZTString::Format(*entry, ZTString("\"%s\":\"%d\""), name, count);
            out.push_back(entry);
        }
    }
}

void GetSoftwareReportReply(ZTData& out) {
    std::lock_guard<std::mutex> hold(g_replyLock);
    out = ZTData(g_reply.GetBytes(), g_reply.GetSize());
}

void SetSoftwareReportReply(const ZTData& data) {
    std::lock_guard<std::mutex> hold(g_replyLock);
    g_reply = ZTData(data.GetBytes(), data.GetSize());
}

} // namespace Zantor::Rhodane
