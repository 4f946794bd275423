// The flat record of one document list item: the document's texts gathered first, then the catalog
// record's state words, the package folder's files (main data file, cloud placeholder, collaboration files,
// external link) and the application-document and cloud states derived from them. Building a record opens
// the package's catalog from disk; the controller builds records only for delivered documents.
#include <cstdio>
#include <iterator>

#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/document/ZTDocumentModel.h"
#include "framework/library/document/ZTDocumentModifier.h"
#include "framework/library/lists/ListResources.h"
#include "framework/library/lists/ZTDocumentListController.h"
#include "framework/library/tags/MaterialSystemTags.h"

namespace Zantor {

namespace documentlistitemdata {

constexpr uint32_t kKindSuffix = 0x110059;
// Alias values of a document kept in the cloud.
constexpr int32_t kAliasCloudOnly = 100;
constexpr int32_t kAliasCloudLinked = 101;

const char* const kApplicationKinds[] = {"velmorapage", "quilvaneformat", "tamvoro", "tdv", "ostranefeature",
                                         "ostranecharacter", "ostranebg", "ostraneobject"};
const char* const kWorkKinds[] = {"velmorawork", "velmorawork2"};

const ZTString& FavoriteName() {
    static const ZTString name("Favorite");
    return name;
}

bool IsOneOf(const ZTString& kind, const char* const* names, size_t n) {
    for (size_t k = 0; k < n; ++k)
        if (ZTString::IsEqual(kind, ZTString(names[k]))) return true;
    return false;
}

void Join(ZTString& out, const ZTString& text) {
    if (out.GetLength() > 0) out.Append(ZTString(u", "));
    out.Append(text);
}

// What the package's catalog tells: the main data file's full path and whether it names a cloud content.
struct SPackageFacts {
    ZTString mainDataPath;
    bool cloudContent = false;
};

SPackageFacts ReadPackageFacts(const ZTString& folder) {
    SPackageFacts facts;
    if (!PathExists(folder)) return facts;
    try {
        ZTCatalogData data;
        if (data.Open(&folder, 0, ZTString()) != 1) return facts;
        ZTString path;
        data.GetMainDataPath(path);
        // Without the package's folder file the reference stays relative to the package; one that leaves the
        // package names no file of it.
        if (path.GetLength() > 0 && IsRelativePath(path))
            ResolveRelativePathInside(facts.mainDataPath, path, folder);
        else
            facts.mainDataPath = path;
        SCatalogCloudInfo cloud;
        facts.cloudContent = data.TryReadCloudInfo(cloud) && cloud.contentId.GetLength() > 0;
    } catch (const ZTException&) {
        // A package whose catalog cannot be read gives no main data path.
        facts = SPackageFacts();
    }
    return facts;
}

int32_t IsApplicationDocument(const ZTCatalogDocumentDBItem& record, const ZTString& folder,
                              const ZTString& mainDataPath) {
    const auto& kind = record.Kind();
    if (!kind) return 0;
    int32_t result = 0;
    if (IsOneOf(*kind, kApplicationKinds, std::size(kApplicationKinds))) {
        result = 1;
    } else if (IsOneOf(*kind, kWorkKinds, std::size(kWorkKinds))) {
        result = mainDataPath.GetLength() == 0 || !HasCollaborationFiles(mainDataPath) ? 1 : 0;
    }
    if (result == 1 && ReadExternalLinkId(folder) != 0) result = 0;
    return result;
}

} // namespace documentlistitemdata

using namespace documentlistitemdata;

void ZTDocumentListController::CollectItemTexts(SDocumentListItemTexts& out, ZTDocumentModel& document) {
    out = SDocumentListItemTexts();
    out.serial = document.GetSerialNumber();
    ZTString title;
    if (document.IsCatalogDocumentLoaded()) {
        ZTString packageTitle;
        if (document.GetMemberTitle(packageTitle) && packageTitle.GetLength() > 0) {
            title = packageTitle;
            title.Append(ZTString(u"-"));
        }
        ZTString name;
        document.GetName(name);
        title.Append(name);
    }
    out.title = std::make_shared<ZTString>(title);
    ZTTagItemList tags;
    if (document.GetTags(tags) > 0) {
        ZTString joined;
        for (const auto& tag : tags)
            if (tag) Join(joined, tag->GetName());
        out.tags = std::make_shared<ZTString>(joined);
    }
    ZTSystemTagItemList systemTags;
    if (document.GetSystemTags(systemTags) > 0) {
        ZTString labels;
        bool found = false;
        for (const auto& tag : systemTags) {
            ZTString label;
            if (tag && GetMaterialKindLabel(label, tag->GetName())) {
                Join(labels, label);
                found = true;
            }
        }
        if (found) out.systemTags = std::make_shared<ZTString>(labels);
    }
    out.updateTime = std::make_shared<ZTString>();
    if (const auto row = document.GetModifier()) {
        SDateTime t;
        // As stored: no conversion.
        row->GetUpdateTime(t, false);
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
        *out.updateTime = ZTString(text);
    }
}

std::shared_ptr<SDocumentListItemData> ZTDocumentListController::MakeItemData(ZTDocumentModel& document) {
    SDocumentListItemTexts texts;
    CollectItemTexts(texts, document);
    auto data = std::make_shared<SDocumentListItemData>();
    data->serial = texts.serial;
    if (texts.title) data->title = *texts.title;
    if (texts.tags) data->tags = *texts.tags;
    if (texts.systemTags) data->systemTags = *texts.systemTags;
    if (texts.updateTime) data->updateTime = *texts.updateTime;

    ZTCatalogDocumentDBItem record;
    document.GetCatalogMetaData(record);
    data->updated = record.GetUpdated();
    data->uploaded = record.GetUploaded();
    data->downloadNotYet = record.GetDownloadNotYet();
    data->editing = record.GetEditing();
    data->catalogFlag = document.GetListFlag();
    ZTSystemTagItemList systemTags;
    document.GetSystemTags(systemTags);
    for (const auto& tag : systemTags)
        if (tag && ZTString::IsEqual(tag->GetName(), FavoriteName())) data->favorite = 1;
    data->exportFanzine = record.GetExportFanzine();
    data->exportKindle = record.GetExportKindle();
    data->exportEpub = record.GetExportEpub();
    data->exportNetPrint = record.GetExportNetPrint();

    ZTString folder;
    document.GetPath(folder);
    const bool husk = HasCloudHuskMarker(folder);
    const SPackageFacts facts = ReadPackageFacts(folder);
    if (facts.mainDataPath.GetLength() > 0) {
        ZTString extension;
        try {
            GetExtension(extension, facts.mainDataPath);
        } catch (const ZTException&) {
            // A root path has no extension.
            extension = ZTString();
        }
        if (extension.GetLength() > 0) {
            data->fileKind = extension;
            data->fileKind.Append(GetCachedListText(kKindSuffix));
        }
    }
    data->applicationDocument = IsApplicationDocument(record, folder, facts.mainDataPath);
    if (data->applicationDocument == 1 && record.GetCloudSync() != 0) {
        const int32_t alias = record.GetAlias();
        data->cloudState = !facts.cloudContent ? 1 : (alias == kAliasCloudOnly || alias == kAliasCloudLinked) ? 2 : 3;
    }
    if (record.GetCloudSyncError() != 0)
        data->fileMissing = 1;
    else if (!husk && facts.mainDataPath.GetLength() > 0 && !PathExists(facts.mainDataPath))
        data->fileMissing = 1;
    return data;
}

} // namespace Zantor
