#include "hub/services/RDUserFolders.h"

#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/app/ZTModuleInfo.h"
#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/library/material/MaterialFolders.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDHubModule.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

ZTIdentifier CacheFolderId;
ZTIdentifier UserPreferenceFolderId;
ZTIdentifier InstallHtmlFolderId;
ZTIdentifier InstallImageFolderId;
ZTIdentifier PlacementFolderId;
ZTIdentifier PreferenceFolderId;
ZTIdentifier DontShowMessageFolderId;
ZTIdentifier MaterialSettingsFolderId;
ZTIdentifier DocumentSettingsFolderId;
ZTIdentifier HtmlFolderId;
ZTIdentifier NotificationFolderId;
ZTIdentifier WebWhiteListFolderId;
ZTIdentifier VelmoraSettingsFolderId;
ZTIdentifier BriselSettingsFolderId;
ZTIdentifier OstraneSettingsFolderId;

namespace {

constexpr uint32_t kCommandFolderName = 0x10084;
constexpr uint32_t kMaterialFolderName = 0x10085;
constexpr uint32_t kMakerFolderName = 0x10086;

ZTString ModuleString(uint32_t id) {
    ZTString s;
    GetResourceString(s, id, GetHubModule());
    return s;
}

ZTString Joined(ZTString base, const char* a, const char* b = nullptr, const char* c = nullptr) {
    for (const char* part : {a, b, c})
        if (part) AppendPath(base, ZTString(part));
    return base;
}

ZTString Special(int32_t kind) {
    ZTString s;
    GetSpecialFolderPath(s, kind);
    return s;
}

ZTString ProgramFolder() {
    ZTString file = Special(kSpecialFolderProgramFile), folder;
    GetParentPath(folder, file);
    return folder;
}

void CopyOnce(const ZTString& legacy, const ZTString& target) {
    try {
        if (PathExists(legacy) && IsFolder(legacy) && !PathExists(target)) CopyFolderContents(target, legacy);
    } catch (...) {
    }
}

void Register(uint32_t id, const ZTString& path, bool create) {
    if (create && !PathExists(path)) CreateFolderTree(path);
    SetNamedString(id, path);
}

// The page in the local page folder, else the same name in the installed one.
void ResolvePage(ZTString& out, const ZTString& name) {
    ZTString local;
    GetNamedString(HtmlFolderId, local);
    AppendPath(local, name);
    if (PathExists(local)) {
        out = local;
        return;
    }
    GetNamedString(InstallHtmlFolderId, out);
    AppendPath(out, name);
}

void ResolveNamed(ZTString& out, const char* name) { ResolvePage(out, name ? ZTString(name) : ZTString()); }

const char* Pick(const char* const* names, int32_t count, int32_t kind) {
    return kind >= 0 && kind < count ? names[kind] : nullptr;
}

} // namespace

void GetUserFolder(ZTString& out) {
    ZTModuleInfo info;
    GetResourceModuleInfo(info, GetHubModule());
    info.GetText11(out);
}

void GetDataFolder(ZTString& out) {
    ZTModuleInfo info;
    GetResourceModuleInfo(info, GetHubModule());
    info.GetText15(out);
}

void GetCacheFolder(ZTString& out) {
    GetUserFolder(out);
    AppendPath(out, ZTString("CacheData"));
}
void GetPreferenceFolder(ZTString& out) {
    GetUserFolder(out);
    AppendPath(out, ZTString("Preference"));
}
void GetPlacementFolder(ZTString& out) {
    GetUserFolder(out);
    AppendPath(out, ZTString("Placement"));
}
void GetIccTemporaryFolder(ZTString& out) {
    GetUserFolder(out);
    AppendPath(out, ZTString("IccTemporary"));
}
void GetInstallSettingsFolder(ZTString& out) { out = Joined(ProgramFolder(), "Settings", "Quilvane2"); }

void GetLegacyUserFolder(ZTString& out, int32_t flag) {
    if (!flag) return GetUserFolder(out);
    out = Special(kSpecialFolderRoamingAppData);
    AppendPath(out, ModuleString(kMakerFolderName));
    out = Joined(out, "Quilvane", "1.0.0");
}

void GetLegacyDataFolder(ZTString& out, int32_t flag) {
    if (!flag) return GetDataFolder(out);
    out = Special(kSpecialFolderRoamingAppData);
    AppendPath(out, ModuleString(kMakerFolderName));
    AppendPath(out, ZTString("QuilvaneVer1_0_0"));
}

void BuildUserFolderTree() {
    const ZTString material = ModuleString(kMaterialFolderName), maker = ModuleString(kMakerFolderName);
    InitUserFolders(material, maker, 1, IsModuleSwitchOn() ? 1 : 0);
    const ZTString commandName = ModuleString(kCommandFolderName);
    if (maker.GetLength() != 0) SetCommandFolder(commandName, maker);

    ZTString cache, legacyUser, user;
    GetCacheFolder(cache);
    GetLegacyUserFolder(legacyUser, 1);
    GetUserFolder(user);
    CopyOnce(legacyUser, user);

    ZTString preference, placement, icc, install, legacyData, data;
    GetPreferenceFolder(preference);
    GetPlacementFolder(placement);
    GetIccTemporaryFolder(icc);
    GetInstallSettingsFolder(install);
    GetLegacyDataFolder(legacyData, 1);
    GetDataFolder(data);
    CopyOnce(legacyData, data);

    Register(CacheFolderId, cache, true);
    Register(UserPreferenceFolderId, preference, true);
    Register(InstallHtmlFolderId, Joined(install, "1.0.9", "HTML"), false);
    Register(InstallImageFolderId, Joined(install, "1.0.9", "img"), false);
    Register(PlacementFolderId, placement, true);
    Register(IccTemporaryFolderId, icc, true);
    Register(PreferenceFolderId, Joined(data, "Preference"), true);
    Register(DontShowMessageFolderId, Joined(data, "DontShowMessage"), true);
    Register(MaterialSettingsFolderId, Joined(data, "Material"), true);
    Register(DocumentSettingsFolderId, Joined(data, "Document"), true);
    Register(HtmlFolderId, Joined(data, "HTML"), false);
    Register(NotificationFolderId, Joined(data, "Notification"), true);
    Register(WebWhiteListFolderId, Joined(data, "WebWhiteList"), true);

    ZTString documents = Special(kSpecialFolderDocuments);
    AppendPath(documents, maker);
    Register(VelmoraSettingsFolderId, Joined(documents, "VelmoraVer1_5_0"), false);
    Register(BriselSettingsFolderId, Joined(documents, "BriselVer1_5_0"), false);
    Register(OstraneSettingsFolderId, Joined(documents, "Ostrane", "OstraneVer1_0_0"), false);
}

void GetMaterialPagePath(ZTString& out, int32_t edit) {
    ResolveNamed(out, edit ? "material_edit.html" : "material_detail.html");
}
void GetMaterialGrowthPagePath(ZTString& out) { ResolveNamed(out, "material_growth.html"); }
void GetProjectEditPagePath(ZTString& out) { ResolveNamed(out, "project_edit.html"); }
void GetStartOutputPagePath(ZTString& out, int32_t kind) {
    static const char* const kNames[] = {"start_fanzine_index.html", "start_kindle_index.html", "start_epub_index.html"};
    ResolveNamed(out, Pick(kNames, 3, kind));
}
void GetMaterialIndexPagePath(ZTString& out, int32_t folderOnly) {
    ResolveNamed(out, folderOnly ? nullptr : "material_index.html");
}
void GetProjectPagePath(ZTString& out, int32_t kind) {
    static const char* const kNames[] = {"project_index.html",  "project_fanzine.html",
                                         "project_fanzine_web.html", "project_kindle.html",
                                         "project_kindle_previewtool.html", "project_epub.html",
                                         "project_print.html"};
    ResolveNamed(out, Pick(kNames, 7, kind));
}
void GetProjectHeaderPagePath(ZTString& out, int32_t kind) {
    static const char* const kNames[] = {"project_fanzine_header.html", "project_kindle_header.html",
                                         "project_epub_header.html"};
    ResolveNamed(out, Pick(kNames, 3, kind));
}

void GetLocalHtmlPath(ZTString& out, const ZTString& name) {
    ZTString local;
    GetNamedString(HtmlFolderId, local);
    AppendPath(local, name);
    ChangeExtension(local, ZTString("html"));
    if (PathExists(local)) {
        out = local;
        return;
    }
    GetNamedString(InstallHtmlFolderId, out);
    AppendPath(out, name);
    ChangeExtension(out, ZTString("html"));
}

void GetUserThumbnailPath(ZTString& out) {
    GetNamedString(CacheFolderId, out);
    AppendPath(out, ZTString("quilUserThumb"));
    AppendExtension(out, ZTString("jpg"));
}

} // namespace Zantor::Rhodane
