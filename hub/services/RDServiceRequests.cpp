#include "hub/services/RDServiceRequests.h"

#include <xercesc/dom/DOM.hpp>

#include <atomic>
#include <string>
#include <string_view>

#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/net/CloudContentInfo.h"
#include "framework/net/CloudRequestSupport.h"
#include "framework/net/ServerConfiguration.h"
#include "framework/net/SignInState.h"
#include "framework/net/ZTNetworkHTTPRequest.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kPrintCompanyAddressId = 0x220010;
constexpr uint32_t kVersionReportAddressId = 0x220011;
constexpr uint32_t kSiblingUpdatesAddressId = 0x220012;
constexpr uint32_t kSoftwareRisksAddressId = 0x220013;
constexpr int32_t kTimeout = 6;
const char* const kSiblingWords[] = {"velmora", "brisel", "ostrane", "gulvane"};

// Set by the end of every risk request; read from start-up and the periodic check's job thread.
std::atomic<bool> g_riskRequestMade{false};

int32_t SiblingIndex(const ZTString& key) {
    for (int32_t i = 0; i < 4; ++i)
        if (ZTString::IsEqual(key, ZTString(kSiblingWords[i]), kStringFoldCase)) return i;
    return -1;
}

// The pairs go out as form fields, each value whole: a registry text holding "&" or "=" cannot add a
// field of its own, as it could in a joined body text.
bool Post(uint32_t addressId, const SFormFields& fields, int32_t timeoutSeconds, ZTData& reply, int32_t& code) {
    ZTString address;
    BuildServiceUrl(address, addressId);
    return address.GetLength() != 0 && SendHTTPForm(address, ZTNetworkHTTPRequest::kPost, fields.names, fields.values,
                                                    {}, nullptr, timeoutSeconds, reply, code);
}

bool HasThreeNumbers(const ZTString& version) {
    int32_t parts = 0, digits = 0;
    for (const char16_t c : version.GetView()) {
        if (c >= u'0' && c <= u'9') {
            ++digits;
        } else if (c == u'.' && digits != 0) {
            ++parts;
            digits = 0;
        } else {
            return false;
        }
    }
    return digits != 0 && parts == 2;
}

int32_t IntegerAttribute(const xercesc::DOMElement& element, const char* name) {
    ZTString text;
    int32_t value = 0;
    GetXmlAttribute(&element, name, text);
    return text.GetLength() != 0 && ReadWholeNumber(value, text) ? value : 0;
}

ZTString FullText(const xercesc::DOMElement& element) {
    const XMLCh* text = element.getTextContent();
    if (!text) return ZTString();
    std::u16string_view view(reinterpret_cast<const char16_t*>(text));
    if (view.size() > size_t(kReplyTextLimit)) view = view.substr(0, kReplyTextLimit);
    return ZTString(view.data(), int32_t(view.size()));
}

void ReadRiskRecord(SSoftwareRisk& risk, const xercesc::DOMElement& data) {
    risk.riskId = IntegerAttribute(data, "id");
    risk.riskLevel = IntegerAttribute(data, "risk_level");
    ForEachChildElement(data, [&](const xercesc::DOMElement& e) {
        if (TagIs(e, u"software")) risk.software = ReadXMLElementText(e);
        else if (TagIs(e, u"version_min")) risk.versionMin = ReadXMLElementText(e);
        else if (TagIs(e, u"version_max")) risk.versionMax = ReadXMLElementText(e);
        else if (TagIs(e, u"product_code")) risk.productCode = ReadXMLElementText(e);
        else if (TagIs(e, u"os")) risk.os = ReadXMLElementText(e);
        else if (TagIs(e, u"message")) risk.message = FullText(e);
        else if (TagIs(e, u"url")) risk.url = FullText(e);
    });
}

} // namespace

int32_t ReadSiblingUpdatesReply(const SXMLReply& reply, int32_t& updates, int32_t& velmora, int32_t& brisel,
                                int32_t& ostrane, int32_t& gulvane) {
    if (!reply.root || !reply.Succeeded()) return 0;
    int32_t* const flags[] = {&velmora, &brisel, &ostrane, &gulvane};
    int32_t result = 0;
    ForEachChildElement(*reply.root, [&](const xercesc::DOMElement& e) {
        int32_t value = 0;
        if (TagIs(e, u"update")) {
            if (ReadWholeNumber(value, ReadXMLElementText(e))) {
                updates = value;
                result = 1;
            }
            return;
        }
        for (int32_t i = 0; i < 4; ++i) {
            const std::string_view word(kSiblingWords[i]);
            if (!TagIs(e, std::u16string(word.begin(), word.end()))) continue;
            if (ReadWholeNumber(value, ReadXMLElementText(e))) {
                result = 1;
                if (value > 0) *flags[i] = 1;
            }
        }
    });
    return result;
}

void ReadSoftwareRisksReply(const SXMLReply& reply, ZTString& lastDate, SSoftwareRiskList& risks) {
    if (!reply.root || !reply.Succeeded()) return;
    ForEachChildElement(*reply.root, [&](const xercesc::DOMElement& riskData) {
        if (!TagIs(riskData, u"riskdata")) return;
        ZTString stamp;
        GetXmlAttribute(&riskData, "datetime", stamp);
        if (stamp.GetLength() != 0) lastDate = stamp;
        ForEachChildElement(riskData, [&](const xercesc::DOMElement& data) {
            if (!TagIs(data, u"data")) return;
            auto risk = std::make_shared<SSoftwareRisk>();
            ReadRiskRecord(*risk, data);
            risks.push_back(risk);
        });
    });
}

int32_t ReadPrintCompanyReply(const SXMLReply& reply) {
    if (!reply.root) return 0;
    ZTString errorNumber;
    if (!GetXmlAttribute(reply.root, "errno", errorNumber) || errorNumber.GetLength() == 0) return 2;
    const std::u16string_view e = errorNumber.GetView();
    return e == u"0" ? 1 : e == u"9999" ? 0 : 2;
}

int32_t ReportInstalledVersions(ZTData& reply, const SServerSendSoftwareList& siblings) {
    reply = ZTData();
    if (IsOffline()) return 0;
    try {
        ZTString version;
        if (!GetInstalledVersion(version, ZTString("quilvane15")) || !HasThreeNumbers(version)) return 0;
        const int32_t platform = GetPlatformKind();
        if (platform != 1 && platform != 2) return 0;
        SFormFields fields;
        fields.Add("quilvane_ver", version);
        fields.Add("os", ZTString(platform == 1 ? "windows" : "mac"));
        for (const auto& record : siblings) {
            if (!record) continue;
            const int32_t index = SiblingIndex(record->software);
            if (index < 0) continue;
            fields.Add((std::string(kSiblingWords[index]) + "_ver").c_str(), record->version);
        }
        ZTData received;
        int32_t code = 0;
        if (!Post(kVersionReportAddressId, fields, kTimeout, received, code)) return 0;
        if (IsXMLData(received)) {
            reply = ZTData(received.GetBytes(), 5);
            return 2;
        }
        reply = received;
        return 1;
    } catch (...) {
        reply = ZTData();
        return 0;
    }
}

int32_t RequestSiblingUpdates(int32_t& updates, int32_t& velmora, int32_t& brisel, int32_t& ostrane,
                              int32_t& gulvane, const SServerSendSoftwareList& siblings) {
    updates = velmora = brisel = ostrane = gulvane = 0;
    if (IsOffline()) return 0;
    try {
        SFormFields fields;
        for (const auto& record : siblings) {
            if (!record) continue;
            const int32_t index = SiblingIndex(record->software);
            if (index >= 0) fields.Add(kSiblingWords[index], record->version);
        }
        ZTData received;
        int32_t code = 0;
        if (!Post(kSiblingUpdatesAddressId, fields, kTimeout, received, code) || received.GetSize() == 0) return 0;
        SXMLReply reply;
        if (!reply.Read(received)) return 2;
        return ReadSiblingUpdatesReply(reply, updates, velmora, brisel, ostrane, gulvane);
    } catch (...) {
        return 0;
    }
}

int32_t RequestSoftwareRisks(ZTString& lastDate, SSoftwareRiskList& risks, const ZTString& date) {
    if (IsOffline()) return 0;
    const auto fail = [] {
        if (!g_riskRequestMade.load()) SetOffline(1);
        g_riskRequestMade = true;
        return 0;
    };
    try {
        SFormFields fields;
        if (date.GetLength() != 0) fields.Add("last_datetime", date);
        ZTData received;
        int32_t code = 0;
        if (!Post(kSoftwareRisksAddressId, fields, GetRiskRequestTimeout(), received, code)) {
            if (!g_riskRequestMade.load() && IsUnreachableResult(code)) SetOffline(1);
            g_riskRequestMade = true;
            return 0;
        }
        SXMLReply reply;
        if (received.GetSize() == 0 || !IsXMLData(received) || !reply.Read(received)) return fail();
        ReadSoftwareRisksReply(reply, lastDate, risks);
        g_riskRequestMade = true;
        return 1;
    } catch (...) {
        return fail();
    }
}

int32_t RequestPrintCompanyInfo(const ZTString& version, const ZTString& targetPath) {
    if (IsOffline()) return 1;
    try {
        ZTString address;
        BuildServiceUrl(address, kPrintCompanyAddressId);
        if (address.GetLength() == 0) return 0;
        AppendQueryParameter(address, "ver", version);
        int32_t code = 0;
        const ZTParsedFileReplyScope parsed;
        if (!SendHTTPRequestToFile(address, ZTNetworkHTTPRequest::kGet, ZTString(), {}, nullptr, kTimeout, targetPath,
                                   code, 0, ContinueProgress()))
            return 0;
        SXMLReply reply;
        if (!reply.ReadFile(targetPath)) return 0;
        return ReadPrintCompanyReply(reply);
    } catch (...) {
        return 0;
    }
}

void ResetSoftwareRiskFirstCallForTesting() { g_riskRequestMade = false; }

} // namespace Zantor::Rhodane
