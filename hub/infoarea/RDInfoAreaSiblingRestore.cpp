// The chosen environment backup of the cloud (the newest when the page chose none) put back into the
// installed siblings' settings folders: its description names the platform and the versions it was made
// with, its file list the files. Every path the service lists is taken component by component and must
// land inside the sibling's own settings folder; versions compare as numbers.
#include <algorithm>

#include "framework/app/ZTNamedString.h"
#include "framework/app/ZTSystemInfo.h"
#include "framework/foundation/ZTConversion.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/CatalogVersions.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/net/CloudContentListing.h"
#include "framework/net/CloudFileDownload.h"
#include "framework/settings/ZTAppRegistry.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/documents/RDSiblingSettings.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

// Puts one environment backup from the cloud back into the settings folders of two sibling
// applications. MigrateSiblingSettings runs the checks, signs in, fetches the listing, picks one
// backup and reads the platform and versions out of its key. It then hands each sibling whose
// backup is not too new to RestoreSibling, which turns every listed path into a local target, or
// skips it, and downloads the file. The tables below tie the steps together by index, and the
// result is a number that the caller turns into an alert.
constexpr uint32_t kRestoreNotice = 0x1600A7;
constexpr uint32_t kRestoreMessage = 0x160075;
// More than the service keeps of one type, so a chosen backup is always in one listing.
constexpr int32_t kListedBackups = 100;
constexpr int32_t kInformationIcon = 2;
constexpr const char* kRoamingVersion = "1.5.0";

// The two siblings restored: their index in the settings tables, registry id, version code of the
// description, product word and roaming application folder.
struct SRestoredSibling {
    // Also selects the entry of kRoamingFolders, so the two tables have to keep the same order.
    int32_t index;
    const char* registryId;
    const char* code;
    const char* word;
    // Kept as an address: the identifier's value is read through Get() only when a restore runs.
    ZTIdentifier* folderId;
};

// MigrateSiblingSettings walks this table beside backupVersions, installed and newer, which hold
// two entries each; another sibling means enlarging those arrays and the loop bounds.
const SRestoredSibling kRestored[] = {
    {0, "velmora15", "VM", "Velmora", &VelmoraSettingsFolderId},
    {1, "brisel15", "BR", "Brisel", &BriselSettingsFolderId},
};
const char* const kRoamingFolders[] = {"Velmora", "Brisel", "Ostrane"};

// Empty parts are kept and the result has at least one part: "a//b" gives "a", "", "b", and an
// empty text gives one empty part. Callers rely on this when they count parts or reject empty
// ones.
std::vector<ZTString> Split(const ZTString& text, char16_t separator) {
    std::vector<ZTString> parts;
    ZTString part;
    for (const char16_t unit : text.GetView()) {
        if (unit == separator) {
            parts.push_back(part);
            part.Clear();
        } else {
            part.Append(ZTString(std::u16string_view(&unit, 1)));
        }
    }
    parts.push_back(part);
    return parts;
}

// A component of a listed path that names one entry inside its folder.
bool IsPlainComponent(const ZTString& part) {
    const std::u16string_view v = part.GetView();
    if (v.empty() || v == u"." || v == u"..") return false;
    // On Windows a colon can name a drive or a stream and a backslash separates folders, so either
    // could make one component mean more than one entry. The forward slash is already gone after
    // Split.
    return v.find(u':') == std::u16string_view::npos && v.find(u'\\') == std::u16string_view::npos;
}

// An empty result stands for "no version found", whether the look-up answered false or threw; the
// caller takes it as not installed.
ZTString Version(const ZTString& id) {
    ZTString version;
    try {
        if (!GetAppVersion(version, ZTString(id))) version.Clear();
    } catch (const ZTException&) {
        version.Clear();
    }
    return version;
}

// The restore of one sibling's files: false when a download failed.
bool RestoreSibling(const SRestoredSibling& sibling, const SCloudContentInfo& content, const ZTString& token,
                    const ZTString& platform, const ZTString& backupPlatform) {
    // Two destinations are prepared. Ordinary files go below the parent of the settings folder,
    // with the folder's local name put in as first component; roaming files go below the roaming
    // root.
    ZTString settings, parent, settingsName, roamingRoot, roamingFolder;
    GetNamedString(sibling.folderId->Get(), settings);
    GetParentPath(parent, settings);
    GetFileName(settingsName, settings);
    GetSiblingSettingsRoot(roamingRoot);
    GetSiblingAppDataFolder(roamingFolder, sibling.index);
    const ZTString word(sibling.word), sameFolder(kRoamingFolders[sibling.index]);
    for (const SCloudFileInfo& file : content.files) {
        ZTString slashed;
        LocalPathToSlash(slashed, file.path);
        std::vector<ZTString> parts = Split(slashed, u'/');
        // The second component is read further down, so a path of one component is passed over
        // without failing the restore.
        if (parts.size() < 2) continue;
        bool plain = true;
        for (const ZTString& part : parts) plain = plain && IsPlainComponent(part);
        // The backup can list files of both siblings; those whose first folder lacks this
        // sibling's product word are left to the other pass.
        if (!plain || !Contains(parts[0], word)) continue;
        bool roaming = false;
        for (const char* folder : kRoamingFolders) roaming = roaming || ZTString::IsEqual(parts[0], ZTString(folder));
        ZTString target, inside;
        if (roaming) {
            // Roaming files are taken only from a backup made on the same platform, while ordinary
            // settings may cross platforms if CanRestoreSettingKind allows their kind.
            if (!ZTString::IsEqual(parts[0], sameFolder) || !ZTString::IsEqual(backupPlatform, platform)) continue;
            // The second component is replaced by the fixed folder version: "Velmora/1.2.0/a/b" is
            // written to "Velmora/1.5.0/a/b" below the roaming root.
            parts[1] = ZTString(kRoamingVersion);
            target = roamingRoot;
            inside = roamingFolder;
        } else {
            parts[0] = settingsName;
            if (!CanRestoreSettingKind(parts[1], platform, backupPlatform, sibling.index)) continue;
            target = parent;
            inside = settings;
        }
        for (const ZTString& part : parts) AppendPath(target, part);
        if (!roaming) MapPreferenceFileForPlatform(target, parts[1], backupPlatform, sibling.index);
        // Tested after the components are joined and the preference file is mapped, so that it
        // judges the final path. A target outside is skipped, not counted as a failure.
        if (!IsPathInside(target, inside)) continue;
        ZTString folder;
        GetParentPath(folder, target);
        if (!PathExists(folder)) CreateFolderTree(folder);
        ZTString message;
        // Success needs both the answer 1 and a file on disk. The first failure ends the restore
        // of this sibling; files already written stay.
        if (DownloadCloudFile(message, target, token, content.contentId, CloudFileKey(file.path), false, false, 0,
                              ZTHTTPProgressFunction()) != 1 ||
            !PathExists(target))
            return false;
    }
    // Reached only when no download failed. The two preview databases belong to sibling 0 alone,
    // and a failed restore leaves them in place.
    if (sibling.index == 0) {
        ZTString cache;
        GetSiblingCacheFolder(cache, sibling.index);
        for (const char* name : {"BrushPresetPreview.sqlite", "SubToolPreview.sqlite"}) {
            ZTString path = cache;
            AppendPath(path, ZTString(name));
            if (PathExists(path) && !IsFolder(path)) DeleteFile(path);
        }
    }
    return true;
}

} // namespace

// Answers 1 when done or when the module switch is off, 2 while a family window is alive, 3
// without a usable sign-in, 4 when neither sibling is installed, 5 when the backup is newer than
// both, 6 when it is newer than one, 7 when the reason was already shown, and 0 for other
// failures. RestoreAlert maps these numbers to texts, so both must change together.
int32_t RDInfoAreaController::MigrateSiblingSettings(const ZTString& contentType, const ZTString& contentId) {
    if (!IsModuleSwitchOn()) return 1;
    if (IsAnyFamilyWindowAlive()) return 2;
    ZTString token, page;
    int32_t jumped = 0;
    if (EnsureLoggedIn(token, page, jumped) != 1 || jumped || token.GetLength() == 0) return 3;
    try {
        ShowResourceAlert(kRestoreNotice, 1, kInformationIcon, 0, GetHubModule());
    } catch (...) {
        // Without the hub's package the notice is left out.
    }
    try {
        const auto progress = ZTProgress::Create(1, false);
        ProgressSetMessage(progress, GetHubModuleText(kRestoreMessage));
        ProgressSetKind(progress, 1);
        ProgressUpdate(progress);
        ZTString message;
        std::vector<SCloudContentInfo> contents;
        const bool chosen = contentId.GetLength() != 0;
        // Without a chosen id a single entry is requested and the first one taken; with an id a
        // longer listing is needed to search in.
        if (FetchContentList(message, contents, token, ZTString(), contentType, ZTString(), 0,
                             chosen ? kListedBackups : 1, 1, false, false) != 1) {
            if (message.GetLength() == 0) return 0;
            // The listing's own reason (a reply too large to read, the service's text) in place of the failure.
            ShowAlert(message, ZTString(), kAlertOk, 2, 0);
            // RestoreAlert has no text for 7, so the user does not get a second alert.
            return 7;
        }
        const auto found = !chosen ? contents.begin()
                                   : std::find_if(contents.begin(), contents.end(), [&](const SCloudContentInfo& c) {
                                         return ZTString::IsEqual(c.contentId, contentId);
                                     });
        // Covers an empty listing as well as an id that is not in it.
        if (found == contents.end()) return 0;
        const SCloudContentInfo& content = *found;
        const ZTString platform(GetPlatformKind() == 1 ? "win" : "mac");
        // A key such as "win/VM=3.0.1,BR=2.0.0/x/y" splits into four parts: the first is the
        // backup's platform, the second its version pairs. Fewer than four parts is a failure.
        const std::vector<ZTString> parts = Split(content.key, u'/');
        if (parts.size() < 4) return 0;
        ZTString backupVersions[2];
        for (const ZTString& pair : Split(parts[1], u',')) {
            const std::vector<ZTString> kv = Split(pair, u'=');
            // One malformed pair refuses the whole backup before any file is touched; a pair with
            // an unknown code is merely ignored.
            if (kv.size() != 2) return 0;
            for (size_t i = 0; i < 2; ++i)
                if (kv[0].GetView() == ZTString(kRestored[i].code).GetView()) backupVersions[i] = kv[1];
        }
        bool installed[2], newer[2];
        for (size_t i = 0; i < 2; ++i) {
            const ZTString version = Version(ZTString(kRestored[i].registryId));
            installed[i] = version.GetLength() != 0;
            // With 2.9.0 installed, a backup of 3.0.1 is newer and is not restored, while one of
            // 2.9.0 or older is. A version missing on either side never counts as newer.
            newer[i] = installed[i] && backupVersions[i].GetLength() != 0 &&
                       CompareCatalogVersions(backupVersions[i], version) > 0;
        }
        if (!installed[0] && !installed[1]) return 4;
        for (size_t i = 0; i < 2; ++i) {
            ProgressUpdate(progress);
            if (newer[i] || backupVersions[i].GetLength() == 0) continue;
            if (!RestoreSibling(kRestored[i], content, token, platform, parts[0])) return 0;
        }
        // Both siblings were skipped, so nothing was written and no cloud download job is queued.
        if (newer[0] && newer[1]) return 5;
        if (const auto jobs = GetJobManagementController())
            jobs->AddCloudDownloadJob(ZTString(), ZTString(), ZTString(), 0, 0, 1);
        return newer[0] || newer[1] ? 6 : 1;
    } catch (const ZTException&) {
        return 0;
    }
}

} // namespace Zantor::Rhodane
