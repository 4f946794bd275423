#include "hub/documents/RDDocumentManagerModel.h"

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/library/document/DocumentFolderTagTrees.h"
#include "framework/library/document/ZTDocumentEnumerator.h"
#include "framework/library/document/ZTDocumentManageModel.h"
#include "framework/library/document/ZTDocumentManager.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/document/ZTDocumentSetAttribute.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "hub/services/RDRecentDocuments.h"
#include "hub/services/RDUserFolders.h"

namespace Zantor::Rhodane {

namespace {

constexpr int32_t kSortByUpdateTime = 3;
constexpr int32_t kSortDescending = 2;
constexpr int32_t kRecentThumbnailSize = 240;
constexpr int32_t kPngLayout = 33;

std::shared_ptr<ZTDocumentManageModel> g_model;
SDocumentRecentList g_recent;

std::shared_ptr<ZTDocumentManager> Manager() { return g_model ? g_model->GetManager() : nullptr; }

// The models of the most recently updated documents whose folders are there, newest first.
ZTDocumentManager::ModelList NewestDocuments(const std::shared_ptr<ZTDocumentManager>& manager, int32_t limit) {
    ZTDocumentSetAttribute attribute;
    attribute.SetSortKey(kSortByUpdateTime);
    attribute.SetSortOrder(kSortDescending);
    ZTStringList excluded;
    GetExcludedDocumentKinds(excluded);
    attribute.SetExcludedKinds(excluded);
    ZTDocumentEnumerator enumerator(manager);
    enumerator.SetAttribute(attribute);
    if (limit > 0) enumerator.SetPageSize(limit);
    ZTDocumentManager::ModelList models;
    ZTDocumentModifier record;
    for (int32_t taken = 0; (limit <= 0 || taken < limit) && enumerator.Next(record, true) == 1; ++taken)
        if (auto model = manager->MakeModel(record, false)) models.push_back(std::move(model));
    return models;
}

// The entry of the document whose thumbnail was written to path; null without a thumbnail.
std::shared_ptr<SDocumentRecentData> RecentEntry(ZTDocumentModel& model, const ZTString& path) {
    const auto thumbnail = model.GetThumbnail(kRecentThumbnailSize, kRecentThumbnailSize);
    if (!thumbnail || !thumbnail->GetImage()) return nullptr;
    if (!WriteImageFile(path, thumbnail->GetImage(), kPngLayout, 1, 0.0, true)) return nullptr;
    auto entry = std::make_shared<SDocumentRecentData>();
    model.GetName(entry->name);
    entry->thumbnailPath = path;
    model.GetPath(entry->path);
    model.GetDocumentUuid(entry->uuid);
    return entry;
}

bool CopyRecentDocuments(SDocumentRecentList& list) {
    if (!g_model) return false;
    list.clear();
    for (const auto& entry : g_recent)
        if (entry) list.push_back(std::make_shared<SDocumentRecentData>(*entry));
    return true;
}

} // namespace

void RDDocumentManagerModel::Provide(const std::shared_ptr<ZTDocumentManageModel>& model) {
    if (g_model || !model) return;
    g_model = model;
    g_recent.clear();
    SetRecentDocumentSource(SRecentDocumentSource{RebuildRecentDocuments, CopyRecentDocuments});
}

std::shared_ptr<ZTDocumentManageModel> RDDocumentManagerModel::GetManageModel() { return g_model; }

void RDDocumentManagerModel::Reset() {
    SetRecentDocumentSource(SRecentDocumentSource{});
    g_recent.clear();
    g_model.reset();
}

void RebuildRecentDocuments(int32_t limit) {
    if (!g_model) return;
    ZTString cache;
    try {
        GetNamedString(CacheFolderId.Get(), cache);
    } catch (...) {
        // No cache folder known yet: nothing can be written, the last list stays.
        return;
    }
    const auto manager = Manager();
    if (!manager || IsEmpty(cache)) return;
    ZTDocumentManager::ModelList models;
    try {
        models = NewestDocuments(manager, limit);
    } catch (...) {
        // A catalog that cannot be read now keeps the list of the last rebuild.
        return;
    }
    g_recent.clear();
    try {
        if (!models.empty() && !PathExists(cache)) CreateFolderTree(cache);
        for (size_t i = 0; i < models.size(); ++i) {
            ZTString name, path = cache;
            ZTString::Format(name, ZTString("recentDocThumb_%02d.png"), int32_t(i + 1));
            AppendPath(path, name);
            if (auto entry = RecentEntry(*models[i], path)) g_recent.push_back(std::move(entry));
        }
    } catch (...) {
        // The documents written so far are listed; the others have no thumbnail to show.
    }
    manager->ReleaseModels(models);
}

void GetExcludedDocumentKinds(ZTStringList& list) {
    list.clear();
    for (const char* kind : {"briselwork", "gulvanework", "gulvanecharacter", "gulvanebg", "gulvaneobject"})
        list.push_back(std::make_shared<ZTString>(kind));
}

int32_t LoadDocumentFolderTags(const std::shared_ptr<ZTDocumentManager>& manager) {
    if (!manager) return 0;
    try {
        return LoadDocumentFolderTagTreesOrDefaults(manager) ? 1 : 0;
    } catch (...) {
        // The pane shows no trees; the next start reads or writes the store.
        return 0;
    }
}

} // namespace Zantor::Rhodane
