/*
 * Answers the questions a start page puts to the native side. A handler checks that the call is
 * usable, collects its values from the preference store, the installed-software list, the report
 * reply or an installed source, and hands them as texts to one page function. The sources sit in
 * one shared record, so they have to be installed before the page asks; until then the counters
 * read zero and the lists are empty. A handler returns 0 only when the check fails, and 1
 * otherwise, even where it had nothing to tell the page.
 */
#include "hub/browser/RDStartPageCommands.h"

#include <boost/rational.hpp>

#include "framework/db/ZTDBVariant.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/SignInState.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDInstalledSoftware.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

// An empty function is a normal state here: handlers and senders test a source before calling it
// and fall back to zeros or an empty list.
struct Sources {
    StartPageCountSource counts;
    LaunchCountSource launches;
    RecentDocumentSource documents;
};

// Built on first use, so a source can be installed during another file's static initialization
// whatever the order.
Sources& Installed() {
    static Sources sources;
    return sources;
}

using Arguments = std::vector<std::shared_ptr<ZTString>>;

// What the page function returns lands in a local and is dropped: answers go one way.
void Call(const std::shared_ptr<ZTView>& view, const char* function, const Arguments& arguments) {
    ZTString ignored;
    CallPageFunction(view, ignored, ZTString(function), arguments);
}

std::shared_ptr<ZTString> Text(const ZTString& text) { return std::make_shared<ZTString>(text); }

// The name is fetched only to learn that there is one; the handler has already been chosen, so its
// value is not compared.
bool Framed(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    ZTString name;
    return GetPageCommandName(name, parameters) && view;
}

// The lookup's result is not passed on, so callers cannot tell a missing key from an empty value.
ZTString Parameter(const PageCallParameters& parameters, const char* key) {
    ZTString value;
    FindPageParameter(value, parameters, ZTString(key));
    return value;
}

ZTString Decimal(int32_t value) {
    ZTString text;
    ZTString::Format(text, ZTString("%d"), ZTStringFormatParameter(value));
    return text;
}

} // namespace

// A setter replaces the earlier source; passing an empty function removes it again.
void SetStartPageCountSource(StartPageCountSource source) { Installed().counts = std::move(source); }
void SetLaunchCountSource(LaunchCountSource source) { Installed().launches = std::move(source); }
void SetRecentDocumentSource(RecentDocumentSource source) { Installed().documents = std::move(source); }

// The asked name is echoed first, in the page's own spelling, and a second text follows only when
// there is something to add. With brisel installed as 3.1, a question for "Brisel" becomes
// setSoftwareInfo("Brisel", "3.1"); an unknown name, or a known one that is not installed, sends
// the name alone.
uint32_t HandleGetSoftwareInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!Framed(view, parameters)) return 0;
    const ZTString software = Parameter(parameters, "software");
    Arguments arguments{Text(software)};
    if (ZTString::IsEqual(software, ZTString("server"), kStringFoldCase)) {
        ZTData reply;
        GetSoftwareReportReply(reply);
        ZTString text;
        // With no reply the text stays empty but is still sent, so "server" gets two arguments in
        // either case.
        if (reply.GetSize() > 0) UTF8ToString(text, reply);
        arguments.push_back(Text(text));
    } else {
        ZTString key;
        for (const char* word : {"velmora", "brisel", "ostrane", "gulvane"})
            if (ZTString::IsEqual(software, ZTString(word), kStringFoldCase)) {
                key = ZTString(word);
                break;
            }
        // An empty key means that none of the four words matched, and the installed list is then
        // not built at all.
        if (key.GetLength() != 0) {
            SServerSendSoftwareList list;
            try {
                BuildInstalledSoftwareList(list);
            } catch (...) {
                // The build may fail halfway; emptying the list keeps a partial result from
                // supplying a version.
                list.clear();
            }
            for (const auto& record : list)
                if (record && ZTString::IsEqual(record->software, key, kStringFoldCase)) {
                    // The first matching record wins. Without the break a second match would add a
                    // third argument.
                    arguments.push_back(Text(record->version));
                    break;
                }
        }
    }
    Call(view, "setSoftwareInfo", arguments);
    return 1;
}

// Calls the page only when a time is stored. A missing store, a failed read and an empty value all
// end without a call, and the command still counts as handled.
uint32_t HandleGetLastEnvBackup(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!Framed(view, parameters)) return 0;
    ZTString when;
    try {
        const auto store = OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"));
        if (!store) return 1;
        store->GetValue(ZTString("Other"), ZTString("LastSettingsDateTime"), ZTDBRecvVariant(&when));
    } catch (...) {
        when.Clear();
    }
    if (when.GetLength() != 0) Call(view, "setLastEnvBackup", {Text(when)});
    return 1;
}

uint32_t HandleGetSoftwareCount(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!Framed(view, parameters)) return 0;
    std::vector<ZTString> entries;
    if (Installed().launches) Installed().launches(entries);
    // No entries means a call without arguments, not one with "{}".
    if (entries.empty()) {
        Call(view, "setSoftwareCount", {});
        return 1;
    }
    // Entries arrive with their quotes and colon in place, so only commas and braces are added:
    // "a":"3" and "b":"1" become {"a":"3","b":"1"}.
    ZTString text("{");
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i) text.Append(ZTString(","));
        text.Append(entries[i]);
    }
    text.Append(ZTString("}"));
    Call(view, "setSoftwareCount", {Text(text)});
    return 1;
}

uint32_t HandleGetServerInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!Framed(view, parameters)) return 0;
    SendServerInfo(view);
    return 1;
}

uint32_t HandleGetCountInfo(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!Framed(view, parameters)) return 0;
    SendCountInfo(view);
    return 1;
}

uint32_t HandleGetCloudSetting(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!Framed(view, parameters)) return 0;
    SendCloudSetting(view, false);
    return 1;
}

uint32_t HandleGetProjectHistory(const std::shared_ptr<ZTView>& view, const PageCallParameters& parameters) {
    if (!Framed(view, parameters)) return 0;
    // One document is asked for when the limit is missing or does not parse.
    int32_t limit = 1;
    ZTString limitText;
    ZTRational value(0);
    if (FindPageParameter(limitText, parameters, ZTString("limit")) && ParseDecimal(value, limitText))
        limit = int32_t(value.numerator() / value.denominator());
    std::vector<SStartPageDocument> documents;
    if (Installed().documents) Installed().documents(documents, limit);
    if (documents.empty()) {
        Call(view, "setProjectHistory", {});
        return 1;
    }
    ZTString text("{"), item, thumbnail;
    for (size_t i = 0; i < documents.size(); ++i) {
        // The picture travels inside the answer as a data URL, so the page needs no access to the
        // file.
        EncodeFileBase64(thumbnail, documents[i].thumbnailPath);
        // The keys are positions in the source's order, starting at "0".
        ZTString::Format(item, ZTString("\"%d\":{\"thumb\":\"data:image/png;base64,%s\",\"name\":\"%s\",\"uuid\":\"%s\"}"),
                         ZTStringFormatParameter(int32_t(i)), ZTStringFormatParameter(thumbnail),
                         ZTStringFormatParameter(documents[i].name), ZTStringFormatParameter(documents[i].uuid));
        if (i) text.Append(ZTString(","));
        text.Append(item);
    }
    text.Append(ZTString("}"));
    Call(view, "setProjectHistory", {Text(text)});
    return 1;
}

void SendServerInfo(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    ZTData reply;
    // The reply serves only as a switch here: when there is one, the notice text is taken from the
    // module's resources. The locale is sent either way.
    GetSoftwareReportReply(reply);
    ZTString notice, locale;
    if (reply.GetSize() > 0) {
        try {
            GetResourceString(notice, kServerNoticeId, GetHubModule());
        } catch (...) {
            // A notice that cannot be loaded is sent as empty text, so the page still gets its two
            // arguments.
            notice.Clear();
        }
    }
    GetUILocale(locale);
    Call(view, "setServer", {Text(notice), Text(locale)});
}

void SendCountInfo(const std::shared_ptr<ZTView>& view) {
    if (!view) return;
    // Zeroed first, so that without a source the page receives four "0" texts.
    int32_t counts[4] = {0, 0, 0, 0};
    if (Installed().counts) Installed().counts(counts);
    Call(view, "setCountInfo", {Text(Decimal(counts[0])), Text(Decimal(counts[1])), Text(Decimal(counts[2])), Text(Decimal(counts[3]))});
}

void SendCloudSetting(const std::shared_ptr<ZTView>& view, bool flag) {
    if (!view) return;
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        // Settings that fail to load count as no record, which turns the three switches to "0"
        // below.
        config.reset();
    }
    auto on = [](bool value) { return Text(ZTString(value ? "1" : "0")); };
    // The null test comes first in each expression, so a missing record is not dereferenced.
    Arguments arguments{on(config && config->useCloudSync), on(config && config->useCloudSyncPrefBackup),
                        on(config && config->useCloudSyncMaterial)};
    if (flag) arguments.push_back(Text(ZTString("1")));
    Call(view, "setCloudSetting", arguments);
}

} // namespace Zantor::Rhodane
