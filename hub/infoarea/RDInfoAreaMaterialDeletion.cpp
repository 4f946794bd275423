// Deleting materials and collections from the library: confirmed by the user (the cloud and access-right
// questions may be switched off, never the one for a synchronised collection), taken out of the material
// catalog one package at a time under a cancellable progress, and for a synchronised package an upload job
// that carries the deletion to the cloud. No file or folder of a package is deleted.
#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResource.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/foundation/ZTStringFormatParameter.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/CatalogCloudInfo.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/lists/ZTMaterialSetModel.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/settings/ZTPreference.h"
#include "framework/ui/app/ZTAlertWindow.h"
#include "hub/infoarea/RDInfoAreaCommands.h"
#include "hub/infoarea/RDInfoAreaConfig.h"
#include "hub/infoarea/RDInfoAreaController.h"
#include "hub/infoarea/RDInfoAreaPageValues.h"
#include "hub/materials/RDMaterialCollectionDetailController.h"
#include "hub/materials/RDMaterialCollectionListController.h"
#include "hub/materials/RDMaterialController.h"
#include "hub/services/RDServiceState.h"

namespace Zantor::Rhodane {

namespace {

constexpr uint32_t kSyncedOne = 0x1C0015, kSyncedMany = 0x1C0016, kPermitOne = 0x1C0017, kPermitMany = 0x1C0018,
                   kNamesQuestion = 0x1B0084, kCountQuestion = 0x1B0085, kDeletingMessage = 0x1C0012,
                   kNotRemoved = 0x1C0019;
constexpr int32_t kInfoIcon = 4;
constexpr size_t kNamedLimit = 10;
const char* const kSyncQuestionKey = "materialdeletesyncconfirmation";
const char* const kPermitQuestionKey = "materialdeletepermitconfirmation";

// The packages a deletion takes, as the user chose them.
struct SDeletion {
    std::shared_ptr<ZTMaterialModel> model;
};

struct SClassification {
    bool synchronised = false, permitted = false, collection = false;
};

// The package's catalog opened, with its cloud record (empty when it has none); null when it cannot be.
std::shared_ptr<ZTCatalogData> OpenWithCloud(const ZTString& folder, SCatalogCloudInfo& cloud) {
    auto catalog = std::make_shared<ZTCatalogData>();
    ZTString path = folder;
    if (catalog->Open(&path, 1, ZTString()) != 1) return nullptr;
    cloud = SCatalogCloudInfo();
    if (!catalog->TryReadCloudInfo(cloud)) cloud = SCatalogCloudInfo();
    return catalog;
}

bool HasCloudId(const SCatalogCloudInfo& cloud) {
    return !IsEmpty(cloud.contentId) && cloud.contentId.GetView() != std::u16string_view(u"0");
}

// A confirmation the user may switch off: asked while the key does not read 0; the answer's box kept.
bool ConfirmSwitchable(const char* key, uint32_t id, int32_t count) {
    const ZTString name(key);
    uint32_t ask = 1;
    try {
        ask = ReadAppPreferenceUInt(name);
    } catch (...) {
        ask = 1;
    }
    if (ask == 0) return true;
    uint32_t answer = 0;
    try {
        answer = ShowResourceAlert(id, kAlertOkCancel, 3, kAlertOptionCheckBox, GetFrameworkResource(), count);
    } catch (...) {
        return false;
    }
    if ((answer & 0xFF) != kAlertResultOk) return false;
    try {
        WriteAppPreferenceInt(name, (answer & kAlertResultChecked) ? 0 : 1);
    } catch (...) {
        // Without a preference store the question is asked again next time.
    }
    return true;
}

ZTString ModuleText(uint32_t id) {
    ZTString text;
    try {
        GetResourceString(text, id, GetFrameworkResource());
    } catch (...) {
        text.Clear();
    }
    return text;
}

bool AskOkCancel(const ZTString& text) {
    try {
        return (ShowAlert(text, ZTString(), kAlertOkCancel, 3, 0) & 0xFF) == kAlertResultOk;
    } catch (...) {
        return false;
    }
}

bool ConfirmPlain(const std::vector<ZTString>& names, size_t count) {
    ZTString text = ModuleText(count > kNamedLimit ? kCountQuestion : kNamesQuestion);
    if (count > kNamedLimit) {
        ZTString formatted;
        ZTString::Format(formatted, text, ZTStringFormatParameter(int32_t(count)));
        text = formatted;
    } else {
        text.Append(ZTString("\r\n\r\n"));
        for (size_t i = 0; i < names.size(); ++i) {
            if (i) text.Append(ZTString("\r\n"));
            text.Append(names[i]);
        }
    }
    return AskOkCancel(text);
}

// Deleting a synchronised collection takes it from the cloud as well: always asked, and by its name.
bool ConfirmSynchronisedCollection(const ZTString& name) {
    ZTString text;
    ZTString::Format(text, ModuleText(kSyncedOne), ZTStringFormatParameter(int32_t(1)));
    text.Append(ZTString("\r\n\r\n"));
    text.Append(name);
    return AskOkCancel(text);
}

} // namespace

void RDInfoAreaController::NotifyMaterialRemoved(const ZTString& catalogUuid, int32_t contentId) {
    SCatalogLocation entry;
    entry.uuid = catalogUuid;
    entry.contentId = contentId;
    KeepLocalCatalogEntry(entry, -1);
}

int32_t RDInfoAreaController::DeleteMaterials(ZTEvent& event, uint32_t commandId) {
    try {
        const auto feature = GetMaterialFeatureController(materialController);
        const auto set = feature ? feature->GetSetModel() : nullptr;
        const auto jobs = GetJobManagementController();
        const auto materials = GetMaterialManageModel();
        const auto manager = materials ? materials->GetManager() : nullptr;
        if (!set || !jobs || !manager) return 0;
        const bool one = commandId == DeleteMaterialCommand.Get();
        std::vector<SDeletion> chosen;
        if (one) {
            std::shared_ptr<ZTMaterialModifier> record;
            if (!event.GetParameters().GetValue(MaterialParameterKey.Get(), record) || !record) return 0;
            SDeletion d;
            d.model = manager->MakeModel(record, 0);
            if (!d.model) return 0;
            chosen.push_back(d);
        } else {
            std::shared_ptr<std::vector<int32_t>> indexes;
            if (!event.GetParameters().GetValue(MaterialParameterKey.Get(), indexes) || !indexes) return 0;
            // The rows name the entries as the list showed them when the user chose; each is taken once.
            std::vector<int32_t> ordered(indexes->begin(), indexes->end());
            std::sort(ordered.begin(), ordered.end());
            ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
            for (int32_t index : ordered) {
                SDeletion d;
                d.model = set->GetEntry(index);
                chosen.push_back(d);
            }
        }
        const size_t count = chosen.size();
        const auto config = LoadAreaConfig();
        if (!config) return 0;

        SClassification found;
        if (config->useCloudSyncMaterial) {
            const auto progress = ZTProgress::Create(1, true);
            for (const SDeletion& d : chosen) {
                // An entry the page's model does not know is skipped.
                if (!d.model) continue;
                ZTString folder;
                d.model->GetPath(folder);
                SCatalogCloudInfo cloud;
                const auto catalog = OpenWithCloud(folder, cloud);
                // A package that cannot be opened has no cloud facts to tell; the deletion refuses it below.
                if (!catalog) continue;
                const bool writable = catalog->IsWritable();
                if (writable && !IsEmpty(cloud.acl)) found.permitted = true;
                if (writable && (one || !found.permitted) && HasCloudId(cloud)) found.synchronised = true;
                if (one && catalog->IsTypeCatalog()) found.collection = true;
                if (!one && (found.permitted || found.synchronised)) break;
            }
        }
        bool agreed = false;
        if (found.synchronised && found.collection) {
            ZTString name;
            chosen.front().model->GetName(name);
            agreed = ConfirmSynchronisedCollection(name);
        } else if (found.synchronised)
            agreed = ConfirmSwitchable(kSyncQuestionKey, count == 1 ? kSyncedOne : kSyncedMany, int32_t(count));
        else if (found.permitted)
            agreed = ConfirmSwitchable(kPermitQuestionKey, count == 1 ? kPermitOne : kPermitMany, int32_t(count));
        else {
            std::vector<ZTString> names;
            if (count <= kNamedLimit)
                for (const SDeletion& d : chosen) {
                    ZTString name;
                    if (d.model) d.model->GetName(name);
                    names.push_back(name);
                }
            agreed = ConfirmPlain(names, count);
        }
        if (!agreed) return 1;

        const auto progress = ZTProgress::Create(1, true);
        ProgressSetMessage(progress, ModuleText(kDeletingMessage));
        ProgressSetRange(progress, int64_t(count));
        int32_t refused = 0;
        for (size_t i = 0; i < count; ++i) {
            if (!one && ProgressIsCancelled(progress)) break;
            ProgressSetPosition(progress, int64_t(i));
            const SDeletion& d = chosen[i];
            if (!d.model) continue;
            ZTString folder;
            d.model->GetPath(folder);
            // A package whose folder went or that cannot be read is refused and told, not a stop of the rest.
            if (!PathExists(folder)) {
                ++refused;
                continue;
            }
            if (!jobs->CanAddJobFor(folder, ZTString()) || CheckUuidMarker(folder)) continue;
            SCatalogCloudInfo cloud;
            const auto catalog = OpenWithCloud(folder, cloud);
            SCatalogInfo info;
            if (!catalog || !InitCatalogInfo(info) || !catalog->ReadCatalogInfo(info, ZTString())) {
                ++refused;
                continue;
            }
            if (catalog->IsTypeCatalog()) {
                auto members = std::make_shared<ZTStringList>();
                catalog->ListItemFolders(members, 0);
                bool failed = false, memberRefused = false;
                for (const auto& member : *members) {
                    SCatalogInfo memberInfo;
                    if (!member || !InitCatalogInfo(memberInfo) || !catalog->ReadCatalogInfo(memberInfo, *member)) {
                        failed = true;
                        break;
                    }
                    if (manager->RemoveMaterial(folder, PageText(memberInfo.uuid), 1, 1, 0) != 1) {
                        memberRefused = true;
                        break;
                    }
                }
                if (failed || memberRefused) {
                    ++refused;
                    continue;
                }
            }
            // A removal the catalog refused (another writer holds it) keeps the entry and tells nobody.
            // The list may have been reloaded or reordered while the question was open (the page follows
            // the catalog's events): the entry is found again by its folder and material uuid, and one the
            // list no longer holds is removed from the catalog as the one-material form does.
            bool removed = false;
            ZTString materialUuid;
            d.model->GetMaterialUuid(materialUuid);
            const int32_t at = one ? -1 : set->FindEntry(folder, materialUuid);
            if (at >= 0)
                removed = set->DeleteEntry(at, 1, 1, 1, 1);
            else
                removed = manager->RemoveMaterial(folder, PageText(info.uuid), 1, 1, 1) == 1;
            if (!removed) {
                ++refused;
                continue;
            }
            DecrementCloudSyncAlready(folder);
            NotifyMaterialRemoved(PageText(info.catalogUuid), info.contentId);
            WriteLocalCatalogList();
            if (catalog->IsWritable() && info.uploadable != 0 && HasCloudId(cloud) && IsModuleSwitchOn() &&
                config->useCloudSyncMaterial)
                jobs->AddCloudUploadJob(PageText(info.catalogUuid), 0);
        }
        if (refused) {
            ZTString text;
            GetResourceString(text, kNotRemoved, GetFrameworkResource());
            ShowAlert(text, ZTString(), kAlertOk, kInfoIcon, 0);
        }
        if (one && !refused) event.GetParameters().SetUnsignedValue(MaterialDeletedResult.Get(), 1);
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t RDInfoAreaController::DeleteMaterialCollection(ZTEvent& event, uint32_t commandId) {
    std::shared_ptr<ZTMaterialModifier> record;
    // The material window hands the list's entry on under its own key; the list sends it under its own.
    if (!event.GetParameters().GetValue(kParamCollectionModifier.Get(), record))
        event.GetParameters().GetValue(ParamCollectionEntry.Get(), record);
    if (!record) return 0;
    // The collection is one material of the one-material form.
    ZTEvent deletion(event.GetKind());
    deletion.GetParameters().SetValue(MaterialParameterKey.Get(), record);
    (void)commandId;
    const int32_t answer = DeleteMaterials(deletion, DeleteMaterialCommand.Get());
    uint32_t deleted = 0;
    if (answer == 1 && deletion.GetParameters().GetUIntValue(MaterialDeletedResult.Get(), deleted) && deleted != 0)
        event.GetParameters().SetUnsignedValue(ParamCollectionDeleteResult.Get(), 1);
    return answer;
}

void RDInfoAreaController::RefreshCollectionEntries(ZTEvent& event) { (void)UpdateLocalCatalogLabels(event); }

} // namespace Zantor::Rhodane
