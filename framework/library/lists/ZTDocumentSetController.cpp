#include "framework/library/lists/ZTDocumentSetController.h"

#include <algorithm>

#include "framework/app/ZTEvent.h"
#include "framework/app/ZTEventSender.h"
#include "framework/app/ZTJobThread.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTProgress.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/SearchJobSupport.h"
#include "framework/library/lists/SetDeletionSupport.h"
#include "framework/library/lists/ZTSetSearchControllerImpl.h"
#include "framework/library/material/CatalogCloudUpdateList.h"
#include "framework/library/material/SAppConfig.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/ui/app/ZTAlertWindow.h"

namespace Zantor {

ZTIdentifier ZTDocumentSetController::kDocumentSetControllerIdleEvent;

namespace documentsetcontroller {

// The alert's yes/no buttons, question icon and the answer of its yes button.
constexpr int32_t kConfirmButtons = 3;
constexpr int32_t kConfirmIcon = 2;
constexpr uint32_t kConfirmYes = 3;
constexpr uint32_t kDeleteConfirm = 0x110042;
constexpr uint32_t kDeleteAllMissing = 0x110043;
constexpr uint32_t kDeleteSomeMissing = 0x110044;
constexpr uint32_t kDeletingDocuments = 0x120012;
constexpr uint32_t kCloudConfirmOne = 0x120019;
constexpr uint32_t kCloudConfirmMany = 0x12001A;
constexpr uint32_t kNotRemoved = 0x12001B;

std::shared_ptr<ZTCatalogData> OpenPackageOf(ZTDocumentModel& document) {
    ZTString path;
    document.GetPath(path);
    return setdeletion::OpenPackageAt(path);
}

// The package names its main data relative to its folder; a name leading out of it counts as missing.
bool MainDataExists(ZTDocumentModel& document, const ZTCatalogData& data) {
    ZTString mainData;
    data.GetMainDataPath(mainData);
    if (!mainData.GetLength()) return false;
    if (IsRelativePath(mainData)) {
        ZTString folder, resolved;
        document.GetPath(folder);
        try {
            ResolveRelativePathInside(resolved, mainData, folder);
        } catch (...) {
            return false;
        }
        mainData = resolved;
    }
    return PathExists(mainData);
}

} // namespace documentsetcontroller

using namespace documentsetcontroller;
ZTIdentifier ZTDocumentSetController::kDocSetParamEnumerator;
ZTIdentifier ZTDocumentSetController::kDocSetParamFlags;
ZTIdentifier ZTDocumentSetController::kDocSetParamController;
ZTIdentifier ZTDocumentSetController::kDocSetParamModel;
ZTIdentifier ZTDocumentSetController::kDocSetParamRecordIds;
ZTIdentifier ZTDocumentSetController::kDocSetParamItemRequests;
ZTIdentifier ZTDocumentSetController::kDocSetParamTagItems;
ZTIdentifier ZTDocumentSetController::kDocSetParamSystemTagItems;
ZTIdentifier ZTDocumentSetController::kDocSetParamResultItems;

template class ZTSetSearchControllerT<ZTDocumentSetController, ZTDocumentSetModel, ZTDocumentManager,
                                     searchjobs::SNoSharedExtra>;

static_assert(ZTDocumentSetController::kSearchFlagList == 0x1 && ZTDocumentSetController::kSearchFlagIdList == 0x100 &&
              (ZTDocumentSetController::kSearchFlagTags | ZTDocumentSetController::kSearchFlagTagsInConditions |
               ZTDocumentSetController::kSearchFlagSystemTags |
               ZTDocumentSetController::kSearchFlagSystemTagsInConditions) == 0x1E);

ZTDocumentSetController::ZTDocumentSetController()
    : Base(kDocumentSetControllerIdleEvent), m_findMap(std::make_shared<FindMap>()) {}

ZTDocumentSetController::~ZTDocumentSetController() { StopForDestruction(); }

void ZTDocumentSetController::OnModelChanged() {
    RebindModel({&ZTDocumentSetModel::ResultsRemovedEvent, &ZTDocumentSetModel::BeginWriteEvent,
                 &ZTDocumentSetModel::EndWriteEvent});
}

// ---- hooks ----

void ZTDocumentSetController::OnSearchStarted() {}
void ZTDocumentSetController::OnResultCountKnown(int32_t) {}
void ZTDocumentSetController::OnResultsAdded(const SSearchResultDocumentBlock&) {}
void ZTDocumentSetController::OnTagsCounted(const std::shared_ptr<SearchResultDocumentTagItems>&,
                                            const std::shared_ptr<SearchResultDocumentSystemTagItems>&) {}

// ---- searching ----

void ZTDocumentSetController::Restart(uint32_t flags) {
    m_flags = flags;
    m_restartPending = 0;
    CancelJobs(0);
    if (m_restartPending == 0) StartSearch();
}

uint32_t ZTDocumentSetController::OnModelEvent(ZTEvent& event) {
    const uint32_t kind = event.GetKind();
    if (kind == ZTDocumentSetModel::ResultsRemovedEvent.Get()) {
        OnEntriesRemoved(event);
    } else if (kind == ZTDocumentSetModel::BeginWriteEvent.Get()) {
        WriteBegan();
    } else if (kind == ZTDocumentSetModel::EndWriteEvent.Get()) {
        WriteEnded();
    }
    return 0;
}

void ZTDocumentSetController::OnEntriesRemoved(ZTEvent& event) {
    RemoveFromFindMap<std::vector<int32_t>>(
        event, ZTDocumentSetModel::DeletedParameter, ZTDocumentSetModel::ListEmptyParameter,
        ZTDocumentSetModel::SerialsParameter, *m_findMap, &SSearchFindNumberMap::serial, [this] { RecountTags(); });
}

// ---- names and per-document queries ----

std::shared_ptr<ZTDocumentModel> ZTDocumentSetController::DocumentOf(int32_t serial) {
    auto model = GetTypedModel();
    if (!model) return nullptr;
    const int32_t index = model->FindResultBySerial(serial);
    return index < 0 ? nullptr : model->GetResult(index);
}

void ZTDocumentSetController::GetDocumentListText(ZTString& out, const std::vector<int32_t>& serials) {
    out = ZTString();
    for (int32_t serial : serials) {
        auto document = DocumentOf(serial);
        if (!document) continue;
        out.Append(ZTString(out.GetLength() ? u"\r\n'" : u"'"));
        // Only a member of a catalog of catalogs has a member title.
        ZTString title;
        if (document->GetMemberTitle(title) && title.GetLength()) {
            out.Append(title);
            out.Append(ZTString(u" "));
        }
        ZTString name;
        document->GetName(name);
        out.Append(name);
        out.Append(ZTString(u"'"));
    }
}

int32_t ZTDocumentSetController::CanDeleteDocuments(const std::vector<int32_t>& serials) {
    auto model = GetTypedModel();
    if (serials.empty() || !model) return 0;
    for (int32_t serial : serials) {
        const int32_t index = model->FindResultBySerial(serial);
        if (index < 0) continue;
        auto document = model->GetResult(index);
        if (!document || !document->IsVersionSupported()) return 0;
    }
    return 1;
}

void ZTDocumentSetController::DeleteDocuments(const std::vector<int32_t>& serials) {
    auto model = GetTypedModel();
    if (!model) return;
    std::shared_ptr<SAppConfig> config;
    try {
        LoadAppConfig(config);
    } catch (...) {
        // Without the configuration the cloud facts are unknown: nothing is asked or deleted.
        return;
    }
    if (!config) return;
    const bool cloudSync = config->useCloudSync != 0;
    const size_t n = serials.size();

    // The check ends at the first cloud document. A package that cannot be opened counts as missing data;
    // its folder may still carry the cloud mark.
    bool cloudFound = false;
    size_t missing = 0;
    {
        auto check = cloudSync ? ZTProgress::Create(1, true) : nullptr;
        if (cloudSync && !check) return;
        for (int32_t serial : serials) {
            auto document = DocumentOf(serial);
            if (!document) continue;
            auto data = OpenPackageOf(*document);
            if (!data || !MainDataExists(*document, *data)) ++missing;
            ZTString folder;
            document->GetPath(folder);
            if (cloudSync && (data ? data->HasCloudSyncMarker() : HasCloudSyncMarker(folder))) {
                cloudFound = true;
                break;
            }
        }
    }
    uint32_t answer;
    if (cloudFound) {
        const uint32_t id = n <= 1 ? kCloudConfirmOne : kCloudConfirmMany;
        answer = ShowAlert(GetListText(id), ZTString(), kConfirmButtons, 3, 0);
    } else {
        const uint32_t id = missing == 0 ? kDeleteConfirm : missing == n ? kDeleteAllMissing : kDeleteSomeMissing;
        answer = ShowAlert(GetListText(id), ZTString(), kConfirmButtons, kConfirmIcon, 0);
    }
    if (answer != kConfirmYes) return;

    auto progress = setdeletion::StartDeletionProgress(kDeletingDocuments, int64_t(n));
    if (!progress) return;
    std::vector<int32_t> left;
    size_t i = 0;
    try {
        for (; i < n; ++i) {
            ProgressSetPosition(progress, int64_t(i));
            ProgressUpdate(progress);
            const int32_t index = model->FindResultBySerial(serials[i]);
            auto document = index < 0 ? nullptr : model->GetResult(index);
            if (!document) continue;
            // The next cloud pass removes the cloud copy of what goes here.
            ZTString cloudEntry;
            if (cloudSync) {
                ZTString folder;
                document->GetPath(folder);
                if (HasCloudSyncMarker(folder)) document->GetCatalogUuid(cloudEntry);
            }
            // A removal the catalog refused (another writer holds it) keeps the entry; the cloud hears only
            // of one that happened.
            if (!model->RemoveResultAt(index, 1, true, true, true)) {
                left.push_back(serials[i]);
                continue;
            }
            if (cloudSync && cloudEntry.GetLength()) AddToCatalogCloudUpdateList(cloudEntry, false);
        }
    } catch (const std::exception&) {
        // A failed removal stops the ones after it; they are told with it.
        for (; i < n; ++i)
            if (model->FindResultBySerial(serials[i]) >= 0) left.push_back(serials[i]);
    }
    if (left.empty()) return;
    ZTString names;
    GetDocumentListText(names, left);
    setdeletion::TellNotRemoved(kNotRemoved, names);
}

int32_t ZTDocumentSetController::HasSupportedCatalog(int32_t serial) {
    return AskEntry(DocumentOf(serial), &ZTDocumentModel::IsVersionSupported);
}

int32_t ZTDocumentSetController::TestCatalogFlagsA(int32_t serial) {
    return AskEntry(DocumentOf(serial), &ZTDocumentModel::IsUploadable);
}

int32_t ZTDocumentSetController::TestCatalogFlagsB(int32_t serial) {
    return AskEntry(DocumentOf(serial), &ZTDocumentModel::IsReuploadable);
}

int32_t ZTDocumentSetController::QueryDocumentFlag(int32_t serial) {
    return AskEntry(DocumentOf(serial), &ZTDocumentModel::GetListFlag);
}

} // namespace Zantor
