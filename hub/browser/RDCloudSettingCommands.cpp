/*
 * Both page commands here can end in ApplyCloudSetting, which compares the values wanted for three
 * switches with the stored configuration. Only a switch going from off to on passes the
 * connection, sign-in and confirmation steps; switching off skips them. Where a step stops the
 * change, the page is reset, and the configuration is written only after the last such step.
 * Leaving the page offers the same routine for unsaved values, then sends a navigation
 * notification.
 */
#include "hub/browser/RDCloudSettingCommands.h"

#include <boost/rational.hpp>

#include "framework/app/ZTEvent.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/net/SignInState.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "framework/ui/view/ZTView.h"
#include "hub/browser/RDMainPageCommands.h"
#include "hub/browser/RDPageCallbacks.h"
#include "hub/browser/RDPageCommandParameters.h"
#include "hub/browser/RDSignIn.h"
#include "hub/browser/RDStartPageInfo.h"
#include "hub/browser/RDWebViewFilter.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

// Sent as a question: the reply flag in the same event decides whether the change goes on. The
// other four are plain notices.
ZTIdentifier NotifyConfirmCloudSync;
ZTIdentifier NotifyCloudMaterialSyncOn;
ZTIdentifier NotifyCloudSyncOff;
ZTIdentifier NotifyCloudPrefBackupOn;
ZTIdentifier NotifyCloudSyncOn;

namespace {

// On (1) when the integer part of a decimal text is not 0; anything else counts off. The store keeps
// on/off only, whatever number the page sends.
int64_t Switch(const ZTString& text) {
    // "0.9" parses to 9/10, and 9 / 10 in integers is 0, so off; "2.5" gives 5 / 2 = 2, so on.
    ZTRational value(0);
    if (!ParseDecimal(value, text)) return 0;
    return value.numerator() / value.denominator() != 0 ? 1 : 0;
}

// Folds the number to 0 or 1 as Switch does, so a stored 2 equals a requested 1 and is no change.
int64_t Stored(uint32_t value) { return value != 0 ? 1 : 0; }

void Notify(const std::shared_ptr<ZTView>& container, const ZTIdentifier& sender) {
    ZTEvent event;
    container->NotifyWith(sender.Get(), event);
}

bool Live(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    ZTString name;
    return GetPageCommandName(name, parameters) && container;
}

} // namespace

int32_t ApplyCloudSetting(const std::shared_ptr<ZTView>& container, const ZTString& global, const ZTString& env,
                          const ZTString& material) {
    if (IsAnyFamilyWindowAlive()) {
        ShowResourceAlert(kSiblingRunningAlertId, 1, 4, 0, GetHubModule());
        SendCloudSetting(container, true);
        return 1;
    }
    const int64_t g = Switch(global), e = Switch(env), m = Switch(material);
    std::shared_ptr<SAppConfig> config;
    // A load that throws and one that leaves no object end alike: the page is reset, and 0 makes
    // OnBackCloud stay.
    try {
        LoadAppConfig(config);
    } catch (...) {
        config.reset();
    }
    if (!config) {
        SendCloudSetting(container, true);
        return 0;
    }
    // True only for a step from off to on; the last two also need the global switch. Stored 1, 0,
    // 0 with 1, 1, 0 wanted gives syncOn false but backupOn true, which is enough to require
    // sign-in.
    const bool syncOn = g != 0 && g != Stored(config->useCloudSync);
    const bool backupOn = e != 0 && g != 0 && e != Stored(config->useCloudSyncPrefBackup);
    const bool materialOn = m != 0 && g != 0 && m != Stored(config->useCloudSyncMaterial);
    const bool turningOn = syncOn || backupOn || materialOn;
    if (turningOn) {
        // Offline the sign-in could only fail: the switch goes back with the reason.
        if (TellWhenServiceUnreachable()) {
            SendCloudSetting(container, true);
            return 1;
        }
        ResetAuthTokenTime();
        int32_t jump = 0, loginNeeded = 0;
        ZTString page, token;
        if (EnsureAuthToken(jump, page, token, loginNeeded) != 1) {
            SendCloudSetting(container, true);
            return 1;
        }
    }
    // Worked out before the assignments to config below, which overwrite the values compared here.
    const bool changed = g != Stored(config->useCloudSync) || e != Stored(config->useCloudSyncPrefBackup) ||
                         m != Stored(config->useCloudSyncMaterial);
    if (turningOn && container) {
        ZTEvent question;
        container->NotifyWith(NotifyConfirmCloudSync.Get(), question);
        // Starts as a refusal, so a 0 left in place stops the change. Without a container nobody
        // is asked and the change goes on.
        uint32_t reply = 0;
        GetReplyFlagParameter(reply, question);
        if (reply == 0) {
            SendCloudSetting(container, true);
            return 1;
        }
        if (m != 0) Notify(container, NotifyCloudMaterialSyncOn);
    }
    if (changed) ShowResourceAlert(kCloudSettingChangedAlertId, 1, 2, 0, GetHubModule());
    config->useCloudSync = uint32_t(g);
    // Backup and material are not stored on without the global switch: 0, 1, 1 from the page
    // becomes 0, 0, 0.
    config->useCloudSyncPrefBackup = g != 0 ? uint32_t(e) : 0;
    config->useCloudSyncMaterial = g != 0 ? uint32_t(m) : 0;
    WriteAppConfig(config);
    if (container) {
        if (changed && g == 0) Notify(container, NotifyCloudSyncOff);
        if (backupOn) Notify(container, NotifyCloudPrefBackupOn);
        if (syncOn || materialOn) Notify(container, NotifyCloudSyncOn);
    }
    return 1;
}

// Answers 1 even when ApplyCloudSetting stopped early; 0 means the container, the command name or
// a value was missing.
uint32_t OnSaveCloudSetting(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!Live(container, parameters)) return 0;
    ZTString global, env, material;
    if (!FindPageParameter(global, parameters, ZTString("global")) || !FindPageParameter(env, parameters, ZTString("env")) ||
        !FindPageParameter(material, parameters, ZTString("material")))
        return 0;
    ApplyCloudSetting(container, global, env, material);
    return 1;
}

uint32_t OnBackCloud(const std::shared_ptr<ZTView>& container, const PageCallParameters& parameters) {
    if (!Live(container, parameters)) return 0;
    ZTString state;
    CallPageFunction(container, state, ZTString("checkCloudSetting"), {});
    if (state.GetView() == u"0") {
        // Only the low byte is compared; any answer other than yes leaves the page without
        // storing.
        const uint32_t answer = ShowResourceAlert(kUnsavedCloudSettingAlertId, 3, 3, 0, GetHubModule()) & 0xFF;
        if (answer == kAlertResultYes) {
            ZTString values;
            CallPageFunction(container, values, ZTString("getSettingValue"), {});
            ZTStringList fields;
            ZTString::Split(fields, values, ZTString(","));
            // Expects global, env and material in that order, such as "1,0,1". With another count
            // or a null field nothing is stored and the page stays.
            if (fields.size() != 3 || !fields[0] || !fields[1] || !fields[2]) return 0;
            if (ApplyCloudSetting(container, *fields[0], *fields[1], *fields[2]) == 0) return 0;
        }
    }
    ZTString backId;
    FindPageParameter(backId, parameters, ZTString("backId"));
    ZTEvent event;
    if (ZTString::IsEqual(backId, ZTString("cloud"), kStringFoldCase)) {
        ZTString path, url;
        GetLocalHtmlPath(path, ZTString("start_cloud_index.html"));
        url = MakeFileUrl(path);
        ZTString::ReplaceAll(url, ZTString("\\"), ZTString("/"));
        event.GetParameters().SetStringValue(ParamOpenUrl, url);
        container->NotifyWith(NotifyGoCloudEnv.Get(), event);
    } else {
        SetPageCodeParameter(event, kStartPageCode);
        container->NotifyWith(NotifyGoPage.Get(), event);
    }
    return 1;
}

} // namespace Zantor::Rhodane
