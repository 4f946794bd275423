#include "hub/services/RDSoftwareRisks.h"

#include <charconv>
#include <cstdio>
#include <mutex>
#include <string>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTAllocator.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBConditional.h"
#include "framework/db/ZTDBTable.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTFilePath.h"
#include "hub/services/RDInstalledSoftware.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

const ZTString kRiskTable("Risk"), kStatusTable("Status"), kLastDateTime("LastDateTime");
const ZTString kRiskId("RiskID"), kRiskLevel("RiskLevel");
const char* const kTextColumns[] = {"Software", "VersionMin", "VersionMax", "ProductCode", "OS", "Message", "URL"};

ZTString* TextField(SSoftwareRisk& r, int i) {
    ZTString* fields[] = {&r.software, &r.versionMin, &r.versionMax, &r.productCode, &r.os, &r.message, &r.url};
    return fields[i];
}

// The stored list; the start-up task's worker and the UI thread both reach it.
std::mutex g_lock;
SSoftwareRiskList g_list;
ZTString g_date;
bool g_loaded = false;

bool RiskFilePath(ZTString& path) {
    try {
        GetNamedString(NotificationFolderId, path);
    } catch (...) {
        return false;
    }
    if (path.GetLength() == 0) return false;
    AppendPath(path, ZTString("AppRisk.sqlite"));
    return true;
}

bool Is(const ZTString& a, const char* b) { return ZTString::IsEqual(a, ZTString(b), kStringFoldCase); }

const char* SoftwareWordOf(const ZTString& id) {
    static const char* const kWords[][3] = {{"velmora15", "velmora", "velmora"},
                                            {"brisel15", "brisel", "brisel"},
                                            {"gulvane15", "gulvane", "gulvane"},
                                            {"ostrane15", "ostrane", "ostrane"}};
    for (const auto& w : kWords)
        if (Is(id, w[0]) || Is(id, w[1])) return w[2];
    return Is(id, "quilvane15") ? "quilvane" : nullptr;
}

std::string VersionKey(const ZTString& text, int32_t fallback) {
    int32_t a = 0, b = 0, c = 0;
    if (!ParseVersionNumbers(a, b, c, text)) a = b = c = fallback;
    char key[64];
    std::snprintf(key, sizeof key, "%04d%04d%04d", a, b, c);
    return key;
}

bool StartsWith(const ZTString& text, const ZTString& prefix) {
    return text.GetLength() >= prefix.GetLength() && text.GetView().substr(0, size_t(prefix.GetLength())) == prefix.GetView();
}

} // namespace

int32_t ParseVersionNumbers(int32_t& a, int32_t& b, int32_t& c, const ZTString& text) {
    a = b = c = 0;
    if (text.GetLength() == 0) return 0;
    ZTStringList parts;
    ZTString::Split(parts, text, ZTString("."));
    if (parts.empty()) return 0;
    int32_t* out[] = {&a, &b, &c};
    for (size_t i = 0; i < parts.size() && i < 3; ++i) {
        std::string digits;
        if (parts[i])
            for (char16_t u : parts[i]->GetView()) digits += u < 0x80 ? char(u) : '?';
        int32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 0;
        *out[i] = value;
    }
    return 1;
}

int32_t LoadSoftwareRisks(SSoftwareRiskList& list, ZTString& date) {
    list.clear();
    date.Clear();
    ZTString path;
    if (!RiskFilePath(path) || !PathExists(path)) return 0;
    try {
        ZTDB db;
        db.Open(kDBKindSQLite, path, 1);
        ZTDBTable risks;
        if (db.OpenExistingTable(risks, kRiskTable)) {
            std::vector<int64_t> rows;
            risks.GetRowIds(rows);
            for (int64_t id : rows) {
                ZTDBTableRow row;
                risks.AttachRow(row, id);
                auto risk = std::make_shared<SSoftwareRisk>();
                row.GetValue(kRiskId, &risk->riskId);
                row.GetValue(kRiskLevel, &risk->riskLevel);
                for (int i = 0; i < 7; ++i) row.GetValue(ZTString(kTextColumns[i]), TextField(*risk, i));
                if (row.ReadValues()) list.push_back(risk);
            }
        }
        ZTDBTable status;
        if (db.OpenExistingTable(status, kStatusTable)) {
            ZTDBTableRow row;
            if (status.FindFirstRow(row)) {
                ZTString read;
                row.GetValue(kLastDateTime, &read);
                if (row.ReadValues() && row.GetReadResult(kLastDateTime) == 1) date = read;
            }
        }
        db.Close();
        return 1;
    } catch (...) {
        list.clear();
        date.Clear();
        return 0;
    }
}

int32_t WriteSoftwareRisks(const SSoftwareRiskList& entries, const ZTString& date) {
    ZTString path;
    if (!RiskFilePath(path)) return 0;
    try {
        ZTDB db;
        db.Open(kDBKindSQLite, path, 0);
        ZTDBTable risks;
        db.OpenTable(risks, kRiskTable);
        for (const auto& entry : entries) {
            if (!entry) continue;
            ZTDBTableRow row;
            risks.SetCondition(ZTDBConditional(kRiskId, 0, ZTDBVariant(entry->riskId)));
            const bool found = risks.FindFirstRow(row);
            risks.ClearConditions();
            if (!found && !risks.AddRow(row)) throw std::runtime_error("row");
            row.SetValue(kRiskId, ZTDBVariant(entry->riskId));
            row.SetValue(kRiskLevel, ZTDBVariant(entry->riskLevel));
            for (int i = 0; i < 7; ++i) row.SetValue(ZTString(kTextColumns[i]), ZTDBVariant(*TextField(*entry, i)));
            if (!row.WriteValues()) throw std::runtime_error("write");
        }
        ZTDBTable status;
        db.OpenTable(status, kStatusTable);
        ZTDBTableRow row;
        if (!status.FindFirstRow(row) && !status.AddRow(row)) throw std::runtime_error("row");
        row.SetValue(kLastDateTime, ZTDBVariant(date));
        if (!row.WriteValues()) throw std::runtime_error("write");
        if (!db.Close()) throw std::runtime_error("commit");
        return 1;
    } catch (...) {
        if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
        return 0;
    }
}

void GetSoftwareRiskListDate(ZTString& date) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_loaded) {
        LoadSoftwareRisks(g_list, g_date);
        g_loaded = true;
    }
    date = g_date;
}

void SaveSoftwareRisks(const SSoftwareRiskList& newEntries, const ZTString& date) {
    WriteSoftwareRisks(newEntries, date);
    std::lock_guard<std::mutex> hold(g_lock);
    for (const auto& entry : newEntries) {
        if (!entry) continue;
        bool replaced = false;
        for (auto& held : g_list)
            if (held && held->riskId == entry->riskId) {
                held = entry;
                replaced = true;
                break;
            }
        if (!replaced) g_list.push_back(entry);
    }
    g_date = date;
}

void FindSoftwareRisks(SSoftwareRiskList& matches, const SSoftwareRiskList& entries, const ZTString& applicationId) {
    if (entries.empty()) return;
    const char* word = SoftwareWordOf(applicationId);
    if (!word) return;
    SServerSendSoftware installed;
    GetSoftwareInfo(installed, applicationId);
    const ZTString productCode;  // installations carry none here: entries naming one never match
    const int32_t platform = GetPlatformKind();
    const std::string inst = VersionKey(installed.version, 0);
    for (const auto& entry : entries) {
        if (!entry || !Is(entry->software, word)) continue;
        if (entry->os.GetLength() != 0) {
            const bool ours = (platform == 1 && Is(entry->os, "windows")) || (platform == 2 && Is(entry->os, "mac"));
            if (!ours) continue;
        }
        if (entry->productCode.GetLength() != 0 && !StartsWith(productCode, entry->productCode)) continue;
        const std::string min = VersionKey(entry->versionMin, 0), max = VersionKey(entry->versionMax, 9999);
        if (min > max || inst < min || inst > max) continue;
        matches.push_back(entry);
    }
}

void FindHubSoftwareRisks(SSoftwareRiskList& matches, const ZTString& applicationId) {
    SSoftwareRiskList stored;
    GetStoredSoftwareRisks(stored);
    FindSoftwareRisks(matches, stored, applicationId);
}

void GetStoredSoftwareRisks(SSoftwareRiskList& out) {
    std::lock_guard<std::mutex> hold(g_lock);
    out = g_list;
}

void ResetStoredSoftwareRisks() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_list.clear();
    g_date.Clear();
    g_loaded = false;
}

} // namespace Zantor::Rhodane
