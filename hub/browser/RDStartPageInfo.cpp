/*
 * Answers the start page's questions with values read directly from the hub's services and the
 * preference store, keeping no state of its own between calls. A handler first checks for a
 * command name and a view, then gathers its values, turns them into texts and calls one page
 * function with them. The Send functions do the gathering for the server notice, the counters and
 * the cloud switches, and need only a view, so they also work without a page command. Missing data
 * mostly reaches the page as empty text, zeros or a shorter argument list; only the backup time is
 * left unanswered.
 */
#include "hub/browser/RDStartPageInfo.h"

#include <boost/rational.hpp>

#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTResource.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/SignInState.h"
#include "framework/settings/ZTPreference.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/services/RDActivityCounters.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDInstalledSoftware.h"
#include "hub/services/RDLoginState.h"
#include "hub/services/RDRecentDocuments.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

using Arguments = std::vector<std::shared_ptr<ZTString>>;

// The most recent documents a start page is given: the pages ask for six.
constexpr int32_t kMostHistoryEntries = 20;

// The page function's own result is discarded; no answer here depends on it.
void Call(const std::shared_ptr<ZTView>& view, const char* function, const Arguments& arguments) {
    ZTString ignored;
    CallPageFunction(view, ignored, ZTString(function), arguments);
}

// Wraps a copy, so the argument does not depend on the caller's local string.
std::shared_ptr<ZTString> Text(const ZTString& text) { return std::make_shared<ZTString>(text); }
std::shared_ptr<ZTString> Number(int32_t value) {
    auto text = std::make_shared<ZTString>();
    ZTString::Format(*text, ZTString("%d"), value);
    return text;
}

// The frame every handler shares: a command name and a view, else not handled.
bool CanAnswer(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name;
    return GetPageCommandName(name, parameters) && view;
}

// A missing key and an empty value look the same to the caller, which is why the handlers test the
// text and not the lookup.
ZTString Parameter(const PageCallParameters& parameters, const char* key) {
    ZTString value;
    FindPageParameter(value, parameters, ZTString(key));
    return value;
}

// Names and uuids come from catalogs: a quote or backslash in one must not end the page's object early.
void AppendJsonText(ZTString& out, const ZTString& text) {
    // Works on single UTF-16 units. Both halves of a surrogate pair fall into the last branch and
    // are appended in turn, so such characters come out intact. The text a"b becomes a\"b.
    const char16_t* units = text.GetBuffer();
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const char16_t c = units[i];
        if (c == u'"' || c == u'\\') {
            // The pair has no terminating zero, so its length is given explicitly.
            const char16_t escaped[2] = {u'\\', c};
            out.Append(ZTString(std::u16string_view(escaped, 2)));
        } else if (c < 0x20) {
            ZTString code;
            ZTString::Format(code, ZTString("\\u%04x"), int32_t(c));
            out.Append(code);
        } else {
            out.Append(ZTString(std::u16string_view(&c, 1)));
        }
    }
}

} // namespace

// Sends the asked name as the page spelled it, then a second text if one is found: the report
// reply for "server", or the installed version for one of four known names. A call with one
// argument therefore means an unknown name or software without an installed record.
uint32_t HandleGetSoftwareInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!CanAnswer(view, parameters)) return 0;
    const ZTString software = Parameter(parameters, "software");
    Arguments arguments{Text(software)};
    if (ZTString::IsEqual(software, ZTString("server"), kStringFoldCase)) {
        ZTData reply;
        GetSoftwareReportReply(reply);
        ZTString text;
        if (reply.GetSize() != 0) UTF8ToString(text, reply);
        arguments.push_back(Text(text));
    } else {
        // Points at a string literal, so it stays valid after the loop; null means that no word
        // matched and spares building the list.
        const char* key = nullptr;
        for (const char* word : {"velmora", "brisel", "ostrane", "gulvane"})
            if (ZTString::IsEqual(software, ZTString(word), kStringFoldCase)) {
                key = word;
                break;
            }
        if (key) {
            SServerSendSoftwareList installed;
            try {
                BuildInstalledSoftwareList(installed);
            } catch (...) {
                // Drops whatever was collected before the failure, so the answer goes out without
                // a version.
                installed.clear();
            }
            for (const auto& record : installed)
                if (record && ZTString::IsEqual(record->software, ZTString(key), kStringFoldCase)) {
                    // Stops at the first match to keep the answer at two arguments; null records
                    // are passed over.
                    arguments.push_back(Text(record->version));
                    break;
                }
        }
    }
    Call(view, "setSoftwareInfo", arguments);
    return 1;
}

uint32_t HandleGetLastEnvBackup(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!CanAnswer(view, parameters)) return 0;
    std::shared_ptr<ZTPreference> store;
    try {
        store = OpenManagedPreferenceAt(PreferenceFolderId.Get(), ZTString("Config.sqlite"));
    } catch (...) {
        // A store that fails to open is treated like one that does not exist: the command is
        // handled, but the page is not called.
        store.reset();
    }
    if (!store) return 1;
    ZTString stamp;
    // A failed read clears the text, so nothing left in it can pass for a backup time below.
    if (!store->GetValue(ZTString("Other"), ZTString("LastSettingsDateTime"), ZTDBRecvVariant(&stamp))) stamp.Clear();
    if (stamp.GetLength() != 0) Call(view, "setLastEnvBackup", {Text(stamp)});
    return 1;
}

uint32_t HandleGetConnectionState(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!CanAnswer(view, parameters)) return 0;
    Call(view, "setConnectionState", {Text(ZTString(IsOffline() ? "0" : "1"))});
    return 1;
}

uint32_t HandleGetCloudUsage(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!CanAnswer(view, parameters)) return 0;
    ZTString capacity, use;
    try {
        if (auto store = OpenManagedPreferenceAt(PreferenceFolderId.Get(), ZTString("Config.sqlite"))) {
            // The two values are read independently, so a missing capacity does not hide the use,
            // or the other way round. An exception from either read clears both.
            if (!store->GetValue(ZTString("Cloud"), ZTString("MaxCapacity"), ZTDBRecvVariant(&capacity))) capacity.Clear();
            if (!store->GetValue(ZTString("Cloud"), ZTString("UseCapacity"), ZTDBRecvVariant(&use))) use.Clear();
        }
    } catch (const ZTException&) {
        // A store that cannot be read knows no usage: the page says so.
        capacity.Clear();
        use.Clear();
    }
    // Called with two arguments even when both are empty, so the page hears an answer in every
    // case.
    Call(view, "setCloudUsage", {Text(capacity), Text(use)});
    return 1;
}

uint32_t HandleGetSoftwareCount(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!CanAnswer(view, parameters)) return 0;
    Arguments entries;
    GetSiblingLaunchCounts(entries);
    // An empty list is reported by leaving the argument out; the page is not given an empty
    // object.
    if (entries.empty()) {
        Call(view, "setSoftwareCount", {});
        return 1;
    }
    // Only braces and commas are added here, so an entry has to bring its own quoted name and
    // value.
    ZTString object("{");
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i) object.Append(ZTString(","));
        if (entries[i]) object.Append(*entries[i]);
    }
    object.Append(ZTString("}"));
    Call(view, "setSoftwareCount", {Text(object)});
    return 1;
}

uint32_t HandleGetServerInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!CanAnswer(view, parameters)) return 0;
    SendServerInfo(view);
    return 1;
}

uint32_t HandleGetCountInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!CanAnswer(view, parameters)) return 0;
    SendCountInfo(view);
    return 1;
}

uint32_t HandleGetCloudSetting(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!CanAnswer(view, parameters)) return 0;
    // Zero leaves out the fourth argument: this is an answer to a question, not word of a change.
    SendCloudSetting(view, 0);
    return 1;
}

uint32_t HandleGetProjectHistory(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!CanAnswer(view, parameters)) return 0;
    // Stays at 1 when the page gives no limit or one that does not parse.
    int32_t limit = 1;
    ZTRational value;
    const ZTString limitText = Parameter(parameters, "limit");
    // Held to a small range: a limit of none (0 or below) would render a thumbnail for every document on
    // the UI thread.
    if (limitText.GetLength() != 0 && ParseDecimal(value, limitText)) {
        // Compared as a floating-point value before the conversion to int32_t, so a huge number is
        // cut to the upper bound and cannot overflow. A limit of 0 gives 1, 6.5 gives 6 and 500
        // gives 20.
        const double wanted = boost::rational_cast<double>(value);
        limit = wanted < 1 ? 1 : wanted > kMostHistoryEntries ? kMostHistoryEntries : int32_t(wanted);
    }
    // Has to run before the loop below, which reads the picture files from disk. The limit goes to
    // this step alone; the list fetched next is sent at the length the service returns.
    SaveRecentDocumentThumbnails(limit);
    SDocumentRecentList records;
    GetRecentDocuments(records);
    if (records.empty()) {
        Call(view, "setProjectHistory", {});
        return 1;
    }
    ZTString object("{");
    for (size_t i = 0; i < records.size(); ++i) {
        // Stands in for a null record, so that position still yields a complete entry with empty
        // texts and the numbering has no gap.
        const SDocumentRecentData empty;
        const SDocumentRecentData& record = records[i] ? *records[i] : empty;
        ZTString thumbnail, head;
        EncodeFileBase64(thumbnail, record.thumbnailPath);
        // Writes the separating comma and the position as key; the second record starts with
        // ,"1":{"thumb":"data:image/png;base64, and the picture follows directly.
        ZTString::Format(head, ZTString("%s\"%d\":{\"thumb\":\"data:image/png;base64,"), ZTString(i ? "," : ""),
                         int32_t(i));
        object.Append(head);
        // Base64 has neither quotes nor backslashes in its alphabet, so this text goes in
        // unescaped, unlike the name and uuid.
        object.Append(thumbnail);
        object.Append(ZTString("\",\"name\":\""));
        AppendJsonText(object, record.name);
        object.Append(ZTString("\",\"uuid\":\""));
        AppendJsonText(object, record.uuid);
        object.Append(ZTString("\"}"));
    }
    object.Append(ZTString("}"));
    Call(view, "setProjectHistory", {Text(object)});
    return 1;
}

void SendServerInfo(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    ZTData reply;
    GetSoftwareReportReply(reply);
    ZTString notice, locale;
    // Only the presence of a reply matters here: it decides whether the notice is filled, while
    // its content is not sent. The locale goes out in both cases.
    if (reply.GetSize() != 0) notice = GetHubModuleText(0x220023);
    GetUILocale(locale);
    Call(view, "setServer", {Text(notice), Text(locale)});
}

void SendCountInfo(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    // Both start at zero and are filled by the one call below.
    int32_t maker = 0, personal = 0;
    GetNewItemCounts(maker, personal);
    // The page tells the counters apart by position: material updates, maker items, personal
    // items, sibling updates.
    Call(view, "setCountInfo", {Number(GetMaterialUpdateCount()), Number(maker), Number(personal),
                                Number(GetSiblingUpdateCount())});
}

void SendCloudSetting(const std::shared_ptr<ZTView>& view, int32_t withChange) {
    if (!view) return;
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        // A store that cannot be read answers as no record: every switch off.
        config.reset();
    }
    // The member access binds tighter than &&, so the null test runs first and a missing record
    // reads as "0". Any nonzero member value becomes "1".
    const auto flag = [&](uint32_t SAppConfig::*member) { return Text(ZTString(config && config.get()->*member ? "1" : "0")); };
    Arguments arguments{flag(&SAppConfig::useCloudSync), flag(&SAppConfig::useCloudSyncPrefBackup),
                        flag(&SAppConfig::useCloudSyncMaterial)};
    if (withChange) arguments.push_back(Text(ZTString("1")));
    Call(view, "setCloudSetting", arguments);
}

} // namespace Zantor::Rhodane
