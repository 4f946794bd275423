#include "hub/app/RDCloudDownloadHooks.h"

#include <map>

#include "framework/app/ZTNamedString.h"
#include "framework/db/ZTDBVariant.h"
#include "framework/document/items/ZTCanvasItemBase.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFileOperations.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackageJobSupport.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/jobs/CloudDownloadJob.h"
#include "framework/library/jobs/CloudFolderTags.h"
#include "framework/library/jobs/CloudJobHelpers.h"
#include "framework/library/jobs/CloudUploadJob.h"
#include "framework/library/jobs/EnvBackupJob.h"
#include "framework/library/jobs/InstalledCheckJob.h"
#include "framework/library/jobs/JobFunctions.h"
#include "framework/library/jobs/PreinstallDownloadJob.h"
#include "framework/library/jobs/ZTCloudDownloadJobInfo.h"
#include "framework/library/jobs/ZTJobInfo.h"
#include "framework/library/jobs/ZTJobManagementController.h"
#include "framework/library/material/DownloadedDocumentPackage.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/StorageFolders.h"
#include "framework/library/material/ZTKanaComposition.h"
#include "framework/library/material/ZTMaterialEnumerator.h"
#include "framework/library/material/ZTMaterialManageModel.h"
#include "framework/library/material/ZTMaterialManager.h"
#include "framework/library/material/ZTMaterialModel.h"
#include "framework/library/material/ZTMaterialModifier.h"
#include "framework/library/material/ZTMaterialSetAttribute.h"
#include "framework/settings/ZTPreference.h"
#include "framework/settings/ZTProcessWindowRegistry.h"
#include "hub/services/RDDigest.h"
#include "hub/services/RDServiceState.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

std::shared_ptr<ZTMaterialManager> Materials() {
    auto c = ZTJobManagementController::GetInstance();
    const auto& model = c ? c->GetMaterialManageModel() : nullptr;
    return model ? model->GetManager() : nullptr;
}

std::shared_ptr<ZTDocumentManager> Documents() {
    auto c = ZTJobManagementController::GetInstance();
    const auto& model = c ? c->GetDocumentManageModel() : nullptr;
    return model ? model->GetManager() : nullptr;
}

// A catalog step of a registration that failed.
void Require(bool condition) {
    if (!condition) throw ZTException(0, "", 0, "");
}

ZTString Text(const std::shared_ptr<ZTString>& text) { return text ? *text : ZTString(); }

bool InList(const ZTJobPathList& list, const ZTString& folder) {
    for (const auto& entry : list)
        if (entry && ZTString::IsEqual(*entry, folder)) return true;
    return false;
}

// The first entry with the content's key as catalog uuid, its folder resolved against its root. A catalog
// that could not be read at one alias answers unread: a later alias's entry would not be the first one.
CatalogLookup FindLocalCopy(SCloudLocalCopy& out, const SCloudContentInfo& content, bool document) {
    auto found = [&](const ZTString& relative, uint32_t rootName, int32_t alias) {
        ZTString root;
        GetNamedString(rootName, root);
        out.folder = relative;
        if (IsRelativePath(relative)) ResolveRelativePath(out.folder, relative, root);
        out.alias = alias;
        return CatalogLookup::kFound;
    };
    if (document) {
        auto manager = Documents();
        if (!manager) return CatalogLookup::kUnread;
        for (int32_t alias : {1, 101, 201}) {
            ZTDocumentSetAttribute attribute;
            attribute.SetCatalogUuid(&content.key);
            attribute.SetAlias(alias);
            ZTDocumentEnumerator enumerator(manager);
            enumerator.SetAttribute(attribute);
            ZTDocumentModifier record;
            const CatalogLookup lookup = enumerator.NextOrUnread(record, true);
            if (lookup == CatalogLookup::kNone) continue;
            if (lookup == CatalogLookup::kUnread) return lookup;
            ZTString relative;
            record.GetPath(relative);
            return found(relative, DocumentFolder.Get(), alias);
        }
        return CatalogLookup::kNone;
    }
    auto manager = Materials();
    if (!manager) return CatalogLookup::kUnread;
    for (int32_t alias : {1, 101, 201, 0, 100, 200}) {
        ZTMaterialSetAttribute attribute;
        attribute.SetCatalogUuid(&content.key);
        attribute.SetMaterialAlias(alias);
        attribute.SetInCatalog(0);
        ZTMaterialEnumerator enumerator(manager);
        enumerator.SetAttribute(attribute);
        auto record = std::make_shared<ZTMaterialModifier>(1);
        const CatalogLookup lookup = enumerator.NextOrUnread(*record, true);
        if (lookup == CatalogLookup::kNone) continue;
        if (lookup == CatalogLookup::kUnread) return lookup;
        ZTString relative;
        record->GetPath(relative);
        return found(relative, MaterialFolder.Get(), alias);
    }
    return CatalogLookup::kNone;
}

bool PackageDocument(const ZTString& folder, const SCloudContentInfo& content, const ZTString& dataPath,
                     const ZTString& otherPath) {
    const bool tdv = ZTString::IsEqual(content.contentType, ZTString("tdv"));
    ZTStringList files;
    files.push_back(std::make_shared<ZTString>(dataPath));
    ZTString title;
    ComposeKanaSoundMarks(title, content.name);
    // Its answer says nothing of the result: the package is made when its catalog is there.
    PackageDownloadedDocument(Documents(), folder, files, otherPath, title, ZTString(tdv ? "2.1.0" : "2.0.9"),
                              tdv ? 151 : 150, nullptr, ZTString(), nullptr, 0);
    return HasCatalogFile(folder);
}

bool SaveItemFolderTags(std::map<ZTString, ZTString, ZTStringOrder>& out, const ZTString& packageFolder) {
    ZTCatalogData catalog;
    ZTString path(packageFolder);
    if (catalog.Open(&path, 0, ZTString()) != 1) return false;
    return SaveFolderTagsByItem(out, catalog) == 1;
}

// One pass's registration: the folders the pass left, in the catalogs.
class CPassRegistration {
public:
    CPassRegistration(ZTJobInfo& job, ZTCloudDownloadJobInfo& rec)
        : m_job(job), m_rec(rec), m_materials(Materials()), m_documents(Documents()) {}

    void Run() {
        Require(m_materials && m_documents);
        const bool document = m_rec.contentTypeFlags[0] || m_rec.contentTypeFlags[1] || m_rec.contentTypeFlags[2];
        if (m_job.GetKind() == kJobCloudDownloadOne || m_rec.force) {
            if (IsEmpty(m_rec.currentFolder)) return;
            if (document) OneDocument(m_rec.currentFolder);
            else OneMaterial(m_rec.currentFolder);
            return;
        }
        for (size_t i = 0; i < m_rec.newMaterialFolders.size(); ++i)
            if (const auto& f = m_rec.newMaterialFolders[i]; f && !IsEmpty(*f))
                NewMaterial(*f, i < m_rec.newMaterialFlags.size() && m_rec.newMaterialFlags[i]);
        if (!m_rec.newMaterialFolders.empty()) {
            m_rec.updatedMaterialFolders.clear();
            m_rec.updatedMaterialFlags.clear();
            WriteCloudSyncAlreadyMarker(m_rec.currentFolder);
        }
        for (const auto& f : m_rec.materialConflicts) {
            if (!f || IsEmpty(*f)) continue;
            SCatalogInfo info;
            OpenDownloadedCatalog(*f, info);
            auto model = m_materials->FindOrCreateModel(*f, Text(info.uuid), 1, 0);
            Require(model != nullptr);
            Require(m_materials->SetCloudSyncError(*model, 1, 1, 0));
            m_rec.addedMaterials.push_back(model);
            m_rec.catalogChanged = 1;
        }
        for (const auto& f : m_rec.updatedMaterialFolders)
            if (f && !IsEmpty(*f)) UpdatedMaterial(*f);
        for (size_t i = 0; i < m_rec.newDocumentFolders.size(); ++i)
            if (const auto& f = m_rec.newDocumentFolders[i]; f && !IsEmpty(*f))
                NewDocument(*f, i < m_rec.newDocumentFlags.size() && m_rec.newDocumentFlags[i]);
        if (!m_rec.newDocumentFolders.empty()) {
            m_rec.updatedDocumentFolders.clear();
            WriteCloudSyncAlreadyMarker(m_rec.currentFolder);
        }
        for (const auto& f : m_rec.documentConflicts) {
            if (!f || IsEmpty(*f)) continue;
            SCatalogInfo info;
            OpenDownloadedCatalog(*f, info);
            auto model = m_documents->FindOrCreateModel(*f, Text(info.uuid), true, false);
            Require(model != nullptr);
            Require(m_documents->SetCloudSyncError(*model, 1, true, false));
            m_rec.addedDocuments.push_back(model);
        }
        for (const auto& f : m_rec.updatedDocumentFolders) {
            if (!f || IsEmpty(*f)) continue;
            SCatalogInfo info;
            auto data = OpenDownloadedCatalog(*f, info);
            ReconcileDocument(*data, info, false);
            std::shared_ptr<ZTDocumentModel> model;
            bool created = false;
            RegisterDownloadedDocument(model, created, m_documents, *f, data, info);
            Require(model != nullptr);
            if (m_rec.noPlaceholder && HasCloudHuskMarker(*f))
                Require(m_documents->SetCloudHusk(*model, 0, true, false));
            if (!created) m_rec.changedDocuments.push_back(model);
        }
    }

private:
    void ReconcileMaterial(ZTCatalogData& data, SCatalogInfo& info) {
        ReconcileAndSaveMaterialFolderTags(m_rec, m_materials, data, info);
    }
    void ReconcileDocument(ZTCatalogData& data, SCatalogInfo& info, bool packed) {
        bool storeChanged = false;
        if (ReconcileDocumentFolderTags(storeChanged, m_documents, info)) {
            Require(data.WriteCatalogInfo(info, ZTString()) == 1);
            Require(packed ? data.SavePacked() : data.Save());
        }
        if (storeChanged) m_rec.changeFlags[2] = 1;
    }
    // The downloaded package's catalog; a plain package's folder tags are reconciled first.
    std::shared_ptr<ZTCatalogData> OpenMaterialPackage(const ZTString& folder, SCatalogInfo& info, bool& ofCatalogs) {
        auto data = OpenDownloadedCatalog(folder, info);
        ofCatalogs = data->IsTypeCatalog();
        if (!ofCatalogs) ReconcileMaterial(*data, info);
        return data;
    }
    std::shared_ptr<ZTMaterialModel> RegisterMaterial(const std::shared_ptr<ZTCatalogData>& data,
                                                      const SCatalogInfo& info, bool& created) {
        std::shared_ptr<ZTMaterialModel> model;
        RegisterDownloadedMaterial(model, created, m_materials, m_job, data, info);
        Require(model != nullptr);
        return model;
    }
    // The package was uploaded by the signed-in user.
    void MarkOwn(ZTMaterialModel& model, const SCatalogInfo& info) {
        const ZTString self = m_job.GetArgumentText();
        if (IsEmpty(self) || info.contentId == 0) return;
        if (ZTString::IsEqual(ZTString(std::to_string(info.userId).c_str()), self))
            Require(m_materials->SetUploaded(model, 1, 1, 0));
    }

    void OneDocument(const ZTString& folder) {
        SCatalogInfo info;
        auto data = OpenDownloadedCatalog(folder, info);
        ReconcileDocument(*data, info, false);
        std::shared_ptr<ZTDocumentModel> model;
        bool created = false;
        RegisterDownloadedDocument(model, created, m_documents, folder, data, info);
        Require(model != nullptr);
        if (InList(m_rec.documentConflicts, folder)) {
            Require(m_documents->SetCloudSyncError(*model, 1, true, false));
        } else {
            Require(m_documents->SetCloudHusk(*model, 0, true, false));
            Require(m_documents->SetCloudSyncError(*model, 0, true, false));
        }
        if (!created) m_rec.addedDocuments.push_back(model);
        ZTString mainData;
        data->GetMainDataPath(mainData);
        // The follow-up opens only a file inside the package or its data folder.
        ZTString dataFolder;
        data->ReadDocumentFolder(dataFolder);
        if (!IsEmpty(mainData) && (IsPathTextInside(mainData, folder) ||
                                   (!IsEmpty(dataFolder) && IsPathTextInside(mainData, dataFolder))))
            m_rec.mainDataPath = mainData;
    }

    void OneMaterial(const ZTString& folder) {
        SCatalogInfo info;
        bool ofCatalogs = false, created = false;
        auto data = OpenMaterialPackage(folder, info, ofCatalogs);
        auto model = RegisterMaterial(data, info, created);
        if (InList(m_rec.materialConflicts, folder)) {
            Require(m_materials->SetCloudSyncError(*model, 1, 1, 0));
        } else {
            Require(m_materials->SetCloudHusk(*model, 0, 1, 0));
            Require(m_materials->SetCloudSyncError(*model, 0, 1, 0));
            Require(MarkDownloadNotYet(*m_materials, *model, *data, 1));
            if (ofCatalogs) Items(*data, folder, false, true);
        }
        if (!created) m_rec.addedMaterials.push_back(model);
        m_rec.catalogChanged = 1;
    }

    // The members of a catalog of catalogs, each registered or brought up to date.
    void Items(ZTCatalogData& data, const ZTString& folder, bool placeholder, bool clearMarks) {
        auto uuids = std::make_shared<ZTStringList>();
        data.ListItemFolders(uuids, 0);
        for (const auto& uuid : *uuids) {
            if (!uuid || IsEmpty(*uuid)) continue;
            ZTString itemFolder;
            try {
                itemFolder = JoinInside(folder, *uuid);
            } catch (...) {
                continue;
            }
            SCatalogInfo info;
            auto item = OpenDownloadedCatalog(itemFolder, info);
            ReconcileMaterial(*item, info);
            std::shared_ptr<ZTMaterialModel> model = m_materials->FindModel(itemFolder, Text(info.uuid));
            if (model) {
                Require(m_materials->UpdateMaterial(model, item, info, 1, 2) == 1);
            } else {
                model = m_materials->AddMaterial(itemFolder, info, 1, placeholder ? 101 : 1, 1, 0, 1, 0, 0);
                Require(model != nullptr);
            }
            if (clearMarks) {
                Require(m_materials->SetCloudHusk(*model, 0, 1, 0));
                Require(m_materials->SetCloudSyncError(*model, 0, 1, 0));
            }
            m_rec.addedMaterials.push_back(model);
        }
        m_rec.changeFlags[3] = 1;
    }

    void NewMaterial(const ZTString& folder, bool placeholder) {
        SCatalogInfo info;
        bool ofCatalogs = false;
        auto data = OpenMaterialPackage(folder, info, ofCatalogs);
        const int32_t alias = (ofCatalogs ? 1 : 0) + (placeholder ? 100 : 0);
        // A placeholder holds no data by what it is.
        auto model = m_materials->AddMaterial(folder, info, 1, alias, 0, 0, 1, placeholder ? 0 : DownloadNotYetOf(*data), 0);
        Require(model != nullptr);
        MarkOwn(*model, info);
        m_rec.addedMaterials.push_back(model);
        m_rec.catalogChanged = 1;
        if (ofCatalogs) Items(*data, folder, placeholder, false);
    }

    void UpdatedMaterial(const ZTString& folder) {
        SCatalogInfo info;
        bool ofCatalogs = false, created = false;
        auto data = OpenMaterialPackage(folder, info, ofCatalogs);
        auto model = RegisterMaterial(data, info, created);
        m_rec.catalogInfo = SCatalogInfo{};
        if (m_rec.noPlaceholder && HasCloudHuskMarker(folder))
            Require(m_materials->SetCloudHusk(*model, 0, 1, 0));
        if (!HasCloudHuskMarker(folder)) Require(MarkDownloadNotYet(*m_materials, *model, *data, 1));
        MarkOwn(*model, info);
        m_rec.changedMaterials.push_back(model);
        m_rec.currentMaterialModel.reset();
        m_rec.catalogChanged = 1;
        if (ofCatalogs) {
            Items(*data, folder, false, m_rec.noPlaceholder != 0);
            m_rec.itemFolders.clear();
            m_rec.models.clear();
        }
    }

    void NewDocument(const ZTString& folder, bool placeholder) {
        SCatalogInfo info;
        auto data = OpenDownloadedCatalog(folder, info);
        ZTString mainData;
        data->GetMainDataPath(mainData);
        ReconcileDocument(*data, info, true);
        auto model = m_documents->AddDocument(folder, mainData, info, true, placeholder ? 101 : 1, false, false, true,
                                              false, false);
        Require(model != nullptr);
        Require(m_documents->SetCloudSync(*model, 1, true, false));
        m_rec.addedDocuments.push_back(model);
    }

    ZTJobInfo& m_job;
    ZTCloudDownloadJobInfo& m_rec;
    std::shared_ptr<ZTMaterialManager> m_materials;
    std::shared_ptr<ZTDocumentManager> m_documents;
};

void RegisterPass(ZTJobInfo& job) {
    if (!job.download) return;
    CPassRegistration(job, *job.download).Run();
}

// The notifications, through whichever managers the job controller holds when they go out.
SJobCatalogPublisher MakePublisher() {
    SJobCatalogPublisher p;
    p.materialAdded = [](const std::shared_ptr<ZTMaterialModel>& model) {
        if (auto m = Materials(); m && model) m->SendMaterialAddedEvent(model);
    };
    p.materialChanged = [](const std::shared_ptr<ZTMaterialModel>& model) {
        if (auto m = Materials(); m && model) m->SendMaterialChangedEvent(*model, 0xFFFF);
    };
    p.materialsReloaded = [] {
        if (auto m = Materials()) m->SendMaterialsReloadEvent();
    };
    p.documentAdded = [](const std::shared_ptr<ZTDocumentModel>& model) {
        if (auto d = Documents(); d && model) d->PostDocumentChanged(model);
    };
    p.documentChanged = [](const std::shared_ptr<ZTDocumentModel>& model) {
        if (auto d = Documents(); d && model) d->NotifyStatusChanged(*model, 0xFFFF);
    };
    p.documentsReloaded = [] {
        if (auto d = Documents()) d->NotifyCatalogChanged();
    };
    p.folderTagsRefreshed = [] { PostRefreshFolderTagMessage(); };
    p.catalogChanged = MakeMaterialPublisher(nullptr).catalogChanged;
    return p;
}

// ---- The answers to the jobs' questions ----

// Empty when the store cannot be found or opened: the questions' answers then stay as they were.
std::shared_ptr<ZTPreference> ConfigStore() {
    try {
        return OpenManagedPreferenceAt(PreferenceFolderId, ZTString("Config.sqlite"));
    } catch (...) {
        return nullptr;
    }
}

void AnswerDigest(ZTEvent& event) {
    ZTString path, digest;
    event.GetParameters().GetStringValue(FileDigestKey, path);
    try {
        GetFileDigestHex(digest, path);
    } catch (...) {
        digest.Clear();
    }
    event.GetParameters().SetStringValue(FileDigestKey, digest);
}

// The revision read is kept for the process: the installed check compares the listing with it.
void AnswerRevision(ZTEvent& event) {
    ZTString revision;
    try {
        if (auto store = ConfigStore()) {
            store->GetValue(ZTString("Cloud"), ZTString("CloudPreinRevision"), ZTDBRecvVariant(&revision));
            SetCloudPreinRevision(revision);
        }
    } catch (...) {
        revision.Clear();
    }
    event.GetParameters().SetStringValue(PreinstallRevisionKey, revision);
}

void AnswerKeptRevision(ZTEvent& event) {
    if (!ConfigStore()) return;
    ZTString revision;
    GetCloudPreinRevision(revision);
    event.GetParameters().SetStringValue(PreinstallRevisionKey, revision);
}

const char* const kFlagKeys[3] = {"CloudPreinVelmora", "CloudPreinBrisel", "CloudPreinOstrane"};
ZTIdentifier* const kFlagIds[3] = {&PreinstallVelmoraKey, &PreinstallBriselKey, &PreinstallOstraneKey};

void AnswerFlags(ZTEvent& event) {
    auto store = ConfigStore();
    for (int i = 0; i < 3; ++i) {
        int64_t value = 0;
        try {
            if (!store || !store->GetValue(ZTString("Cloud"), ZTString(kFlagKeys[i]), ZTDBRecvVariant(&value))) value = 0;
        } catch (...) {
            value = 0;
        }
        event.GetParameters().SetUnsignedValue(*kFlagIds[i], uint32_t(value));
    }
}

void StoreState(ZTEvent& event) {
    auto store = ConfigStore();
    if (!store) return;
    ZTString revision;
    event.GetParameters().GetStringValue(PreinstallRevisionKey, revision);
    try {
        store->SetValue(ZTString("Cloud"), ZTString("CloudPreinRevision"), ZTDBVariant(revision));
        for (int i = 0; i < 3; ++i) {
            uint32_t value = 0;
            event.GetParameters().GetUIntValue(*kFlagIds[i], value);
            store->SetValue(ZTString("Cloud"), ZTString(kFlagKeys[i]), ZTDBVariant(int64_t(value)));
        }
    } catch (...) {
        // The state stays as stored; the next pre-install run asks again.
        return;
    }
    if (GetUuidSubstitutionState() == 0) MarkUuidSubstitutionRun();
}

void ConnectAnswers(ZTJobManagementController& controller) {
    // The job panel is made while the information area is set up, once the interface language is known.
    UpdateNonJapaneseFlag();
    auto connect = [&](ZTIdentifier& kind, void (*answer)(ZTEvent&)) {
        controller.GetEventSender().ConnectKind(ZTEventSlot([answer](ZTEvent& e) -> uint32_t {
                                                    answer(e);
                                                    return 1;
                                                }),
                                                kind.Get());
    };
    connect(ComputeFileDigestEvent, AnswerDigest);
    connect(ReadPreinstallRevisionEvent, AnswerRevision);
    connect(InstalledCheckRevisionEvent, AnswerKeptRevision);
    connect(ReadPreinstallAppFlagsEvent, AnswerFlags);
    connect(WritePreinstallStateEvent, StoreState);
}

} // namespace

void InstallCloudDownloadHooks() {
    InstallCloudDownloadStarters();
    InstallPreinstallDownloadStarters();
    InstallCloudUploadStarters();
    InstallEnvBackupStarters();
    InstallCanvasExternalItemsTest();
    SCloudDownloadServices services;
    services.findLocalCopy = FindLocalCopy;
    services.packageDocument = PackageDocument;
    services.registerPass = RegisterPass;
    services.saveFolderTagsByItem = SaveItemFolderTags;
    services.publisher = MakePublisher();
    services.isAnyFamilyWindowAlive = [] { return IsAnyFamilyWindowAlive(); };
    SetCloudDownloadServices(services);
    SetJobControllerCreatedHook(ConnectAnswers);
    if (auto controller = ZTJobManagementController::GetInstance()) ConnectAnswers(*controller);
}

} // namespace Zantor::Rhodane
