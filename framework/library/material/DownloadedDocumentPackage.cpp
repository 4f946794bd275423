#include "framework/library/material/DownloadedDocumentPackage.h"

#include "framework/foundation/ZTFilePath.h"
#include "framework/library/catalog/DocumentKindName.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/material/ZTKanaComposition.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor {

namespace {

// Each path relative to base, in order.
std::shared_ptr<ZTStringList> RelativeTo(const ZTStringList& paths, const ZTString& base) {
    auto out = std::make_shared<ZTStringList>();
    for (const auto& path : paths) {
        ZTString relative;
        if (path) MakeRelativePath(relative, *path, base);
        out->push_back(std::make_shared<ZTString>(relative));
    }
    return out;
}

void AppendCopies(ZTSharedTextList& list, const ZTStringList* texts) {
    if (!texts) return;
    if (!list) list = std::make_shared<ZTStringList>();
    for (const auto& text : *texts)
        if (text) list->push_back(std::make_shared<ZTString>(*text));
}

} // namespace

int32_t PackageDownloadedDocument(const std::shared_ptr<ZTDocumentManager>& manager, const ZTString& packageFolder,
                                  const ZTStringList& files, const ZTString& thumbnailSource, const ZTString& title,
                                  const ZTString& archiveVersion, int32_t kindCode,
                                  const std::shared_ptr<ZTStringList>& tags, const ZTString& folderTag,
                                  const std::shared_ptr<ZTStringList>& systemTags, int32_t uploadable) {
    try {
        if (files.empty()) return 0;
        MakeDocumentPackage(manager, packageFolder, files, thumbnailSource, title, archiveVersion, kindCode, tags,
                            folderTag, systemTags, uploadable);
    } catch (...) {
    }
    return 0;
}

std::shared_ptr<ZTCatalogData> MakeDocumentPackage(const std::shared_ptr<ZTDocumentManager>&,
                                                   const ZTString& packageFolder, const ZTStringList& files,
                                                   const ZTString& thumbnailSource, const ZTString& title,
                                                   const ZTString& archiveVersion, int32_t kindCode,
                                                   const std::shared_ptr<ZTStringList>& tags,
                                                   const ZTString& folderTag,
                                                   const std::shared_ptr<ZTStringList>& systemTags,
                                                   int32_t uploadable) {
    auto created = std::make_shared<ZTStringList>();
    try {
        if (!PathExists(packageFolder)) CreateFolderTree(packageFolder);
        ZTString name;
        GetFileName(name, packageFolder);
        ZTString dataFolder = packageFolder;
        AppendPath(dataFolder, ZTString("data"));
        if (!PathExists(dataFolder)) CreateFolder(dataFolder);
        ZTString thumbnailFolder = packageFolder;
        AppendPath(thumbnailFolder, ZTString("thumbnail"));
        if (!PathExists(thumbnailFolder)) CreateFolder(thumbnailFolder);

        ZTString kindName;
        if (!GetDocumentKindName(kindCode, kindName)) {
            DeleteExistingFiles(created);
            return nullptr;
        }
        ZTStringList folderTags;
        if (folderTag.GetLength() > 0) folderTags.push_back(std::make_shared<ZTString>(folderTag));
        ZTStringList dataFiles;
        for (const auto& file : files) dataFiles.push_back(std::make_shared<ZTString>(file ? *file : ZTString()));

        ZTString thumbnail = thumbnailFolder;
        AppendPath(thumbnail, ZTString("thumbnail.png"));
        CopyFileByEvent(thumbnail, thumbnailSource);
        created->push_back(std::make_shared<ZTString>(thumbnail));
        ZTStringList thumbnails{std::make_shared<ZTString>(thumbnail)};

        return WriteDocumentPackageCatalog(packageFolder, dataFiles, thumbnails, tags, folderTags, systemTags, name,
                                           title, ZTString("group"), kindName, archiveVersion, uploadable);
    } catch (...) {
        try {
            DeleteExistingFiles(created);
        } catch (...) {
        }
        return nullptr;
    }
}

std::shared_ptr<ZTCatalogData> WriteDocumentPackageCatalog(
    const ZTString& packageFolder, const ZTStringList& files, const ZTStringList& thumbnails,
    const std::shared_ptr<ZTStringList>& tags, const ZTStringList& folderTags,
    const std::shared_ptr<ZTStringList>& systemTags, const ZTString& catalogUuid, const ZTString& title,
    const ZTString& groupType, const ZTString& kindName, const ZTString& archiveVersion, int32_t uploadable) {
    try {
        ZTCatalogData catalog;
        if (!catalog.CreateCatalogWithUuid(packageFolder, catalogUuid, 2, title, archiveVersion)) return nullptr;
        Q4TCatalogGroup* group = catalog.AddGroup(nullptr, ZTString(), groupType, false);
        if (!group) return nullptr;
        Q4TCatalogItem* item = catalog.AddItem(group, title, kindName, true);
        if (!item) return nullptr;

        ZTString documentFolder;
        if (!files.empty() && files.front()) GetParentPath(documentFolder, *files.front());
        if (!catalog.SetFileRefs(item, 0, RelativeTo(files, documentFolder), 1)) return nullptr;
        if (!catalog.SetFileRefs(item, 1, RelativeTo(thumbnails, packageFolder), 0)) return nullptr;

        SCatalogInfo info;
        if (!InitCatalogInfo(info)) return nullptr;
        ZTString uuid;
        GetElementUuid(uuid, item);
        if (!catalog.ReadCatalogInfo(info, uuid)) return nullptr;
        info.uploadable = uploadable;
        AppendCopies(info.tags, tags.get());
        AppendCopies(info.folderTags, &folderTags);
        AppendCopies(info.systemTags, systemTags.get());
        if (!catalog.WriteCatalogInfo(info, uuid)) return nullptr;

        catalog.WriteDocumentFolder(documentFolder);
        catalog.SavePacked();
    } catch (...) {
    }
    return nullptr;
}

} // namespace Zantor
