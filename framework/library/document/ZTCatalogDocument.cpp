#include "framework/library/document/ZTCatalogDocument.h"

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTResourceManager.h"
#include "framework/graphics/ZTImageFile.h"
#include "framework/graphics/ZTPiece.h"
#include "framework/library/catalog/DocumentOutput.h"
#include "framework/library/catalog/PackageFolderFiles.h"
#include "framework/library/catalog/PackagePaths.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogData.h"
#include "framework/library/catalog/ZTCatalogDateTime.h"
#include "framework/library/document/ThumbnailImage.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTCatalogMaterial.h"
#include "framework/library/material/ZTMaterialThumbnail.h"
#include "framework/raster/ZTVOffscreen.h"

namespace Zantor {

namespace {

constexpr uint32_t kDefaultThumbnailPicture = 0x240002;
constexpr int32_t kDataRefs = 0;
constexpr int32_t kThumbnailRefs = 1;

const ZTString& Text(const ZTSharedText& text) {
    static const ZTString empty;
    return text ? *text : empty;
}

bool IsFavorite(const ZTString& name) { return ZTString::IsEqual(name, ZTString("Favorite"), kStringFoldCase); }

// A package may come from the web service: a reference that leads out of base counts as none.
ZTString FirstReferenceInside(ZTCatalogData& data, const Q4TCatalogElement* element, int32_t kind,
                              const ZTString& base) {
    auto refs = std::make_shared<ZTStringList>();
    if (!element || data.CollectFileRefs(refs, element, kind) == 0 || refs->empty() || !refs->front()) return ZTString();
    try {
        ZTString path;
        ResolveRelativePathInside(path, *refs->front(), base);
        return path;
    } catch (...) {
        return ZTString();
    }
}

template <class List, class Item, class Name>
std::shared_ptr<List> ListFrom(const ZTSharedTextList& names, Name name) {
    if (!names) return nullptr;
    auto list = std::make_shared<List>();
    for (const auto& text : *names) {
        auto item = std::make_shared<Item>();
        name(*item, Text(text));
        list->push_back(item);
    }
    return list;
}

// Takes out the first name equal to name ignoring case.
void EraseName(ZTStringList& names, const ZTString& name) {
    for (auto it = names.begin(); it != names.end(); ++it)
        if (*it && ZTString::IsEqual(**it, name, kStringFoldCase)) {
            names.erase(it);
            return;
        }
}

} // namespace

ZTCatalogDocument::ZTCatalogDocument(const ZTString& folder, const ZTString& memberUuid)
    : m_folder(folder), m_memberUuid(memberUuid) {}

ZTCatalogDocument::~ZTCatalogDocument() = default;

std::shared_ptr<ZTCatalogDocument> ZTCatalogDocument::Create(const ZTString& folder, const ZTString& memberUuid,
                                                             int32_t level) {
    auto document = std::make_shared<ZTCatalogDocument>(folder, memberUuid);
    if (level >= 1) {
        ZTAutoCriticalSection guard(document->m_lock);
        try {
            document->Load();
            document->m_level = level;
        } catch (...) {
            document->m_item.reset();
            document->m_level = 0;
        }
    }
    return document;
}

std::shared_ptr<ZTCatalogData> ZTCatalogDocument::OpenCatalogData(const ZTString& memberUuid) {
    auto data = std::make_shared<ZTCatalogData>();
    data->Open(&m_folder, 1, memberUuid);
    return data;
}

void ZTCatalogDocument::FillDBItem(ZTCatalogDocumentDBItem& item, const SCatalogInfo& info) {
    using Item = ZTCatalogDocumentDBItem;
    item.SetCreateTool(info.toolName);
    item.SetKind(info.type);
    item.SetLead(info.lead);
    // The package facts carry no use-tool names, growth or rating flags, points or gold: those stay empty.
    item.SetUseTools(std::make_shared<ZTStringList>());
    item.SetGildo(0);
    item.SetGold(0);
    uint32_t flags = 0;
    if (info.readOnly) flags |= Item::kFlagReadOnly;
    if (info.uploadable) flags |= Item::kFlagUploadable;
    item.SetFlags(flags);
    item.SetAlias(1);
    item.SetInCatalog(0);
    item.SetUploaded(0);
    item.SetDownloaded(0);
    item.SetCreated(0);
    item.SetCloudSyncError(0);
    item.SetCloudSync(0);
    item.SetFavorite(0);
    item.SetExportFanzine(0);
    item.SetExportKindle(0);
    item.SetExportEpub(0);
    item.SetExportNetPrint(0);
}

void ZTCatalogDocument::RebuildTagLists(const SCatalogInfo& info) {
    m_tags = ListFrom<ZTTagItemList, ZTTagCloudItem>(info.tags, [](auto& i, const ZTString& n) { i.SetName(n); });
    m_systemTags = ListFrom<ZTSystemTagItemList, ZTSystemTagCloudItem>(
        info.systemTags, [](auto& i, const ZTString& n) { i.SetName(n); });
    m_folderTags = ListFrom<ZTFolderTagItemList, ZTFolderTagCloudItem>(
        info.folderTags, [](auto& i, const ZTString& n) { i.SetTitle(n); });
}

void ZTCatalogDocument::Load() {
    ZTAutoCriticalSection guard(m_lock);
    if (m_item) return;
    std::shared_ptr<ZTCatalogData> data = OpenCatalogData(m_memberUuid);
    SCatalogInfo info;
    InitCatalogInfo(info);
    data->ReadCatalogInfo(info, m_memberUuid);

    m_name = Text(info.name);
    m_registered = info.createdDate;
    m_updated = info.modifiedDate;
    CopyToneSettings(m_tone, info);
    auto item = std::make_shared<ZTCatalogDocumentDBItem>();
    FillDBItem(*item, info);
    m_item = item;

    ZTString base;
    data->GetBaseFolder(base);
    if (IsEmpty(base)) base = m_folder;
    item->SetAlias(1);
    m_memberTitle.Clear();
    const bool ofCatalogs = data->IsTypeCatalog();
    if (ofCatalogs) {
        item->SetAlias(0);
        if (!IsEmpty(m_memberUuid)) {
            item->SetInCatalog(1);
            m_memberTitle = Text(info.catalogName);
        }
    }
    if (HasCloudHuskMarker(base)) {
        if (item->GetAlias() == 0) item->SetAlias(100);
        else if (item->GetAlias() == 1) item->SetAlias(101);
        if (item->GetInCatalog() == 1) item->SetInCatalog(2);
    }
    if (HasStatusMarker(base, ZTStatusMarker::kCreated)) item->SetCreated(1);
    if (HasStatusMarker(base, ZTStatusMarker::kDownloaded)) item->SetDownloaded(1);
    if (HasStatusMarker(base, ZTStatusMarker::kUploaded)) item->SetUploaded(1);
    if (!item->IsInCatalog()) {
        if (ofCatalogs && info.catalogUuid && !IsEmpty(*info.catalogUuid)) {
            try {
                ZTString update;
                GetNamedString(DocumentUpdateFolder.Get(), update);
                if (!IsEmpty(update) && PathExists(JoinInside(update, *info.catalogUuid))) item->SetUpdated(1);
            } catch (...) {
            }
        }
        if (HasStatusMarker(base, ZTStatusMarker::kDownloadNotYet)) item->SetDownloadNotYet(1);
        if (HasStatusMarker(base, ZTStatusMarker::kEditing)) item->SetEditing(1);
    }
    if (HasStatusMarker(base, ZTStatusMarker::kCloudLost)) item->SetCloudSyncError(2);
    else if (HasStatusMarker(base, ZTStatusMarker::kCloudCollision)) item->SetCloudSyncError(1);
    if (HasStatusMarker(base, ZTStatusMarker::kCloudSync)) item->SetCloudSync(1);

    m_versionSupported = data->IsVersionSupported(ZTString()) ? 1 : 0;
    m_listFlag = 0;

    m_dataPath.Clear();
    const Q4TCatalogElement* element = nullptr;
    if (ofCatalogs && IsEmpty(m_memberUuid)) element = data->GetCatalogElement();
    else if (!IsEmpty(m_memberUuid)) element = data->FindElement(nullptr, m_memberUuid);
    else if (data->IsGroupedContent()) element = data->GetGroupAt(nullptr, 0);
    else element = data->GetItemAt(nullptr, 0, 0);
    m_dataPath = FirstReferenceInside(*data, element, kDataRefs, base);

    m_thumbnailPath.Clear();
    if ((!IsEmpty(m_dataPath) && PathExists(m_dataPath)) || HasCloudHuskMarker(base))
        m_thumbnailPath = FirstReferenceInside(*data, data->FindElement(nullptr, m_memberUuid), kThumbnailRefs, m_folder);

    RebuildTagLists(info);
    bool favorite = false;
    if (m_systemTags)
        for (const auto& tag : *m_systemTags) favorite = favorite || (tag && IsFavorite(tag->GetName()));
    item->SetFavorite(favorite ? 1 : 0);

    item->SetExportFanzine(HasPsdFile(base) ? 1 : 0);
    item->SetExportKindle(HasKindleFile(base) ? 1 : 0);
    item->SetExportEpub(HasEpubFile(base) ? 1 : 0);
    item->SetExportNetPrint(HasPrintProject(base) ? 1 : 0);
}

void ZTCatalogDocument::Reload() {
    ZTAutoCriticalSection guard(m_lock);
    m_item.reset();
    m_thumbnail.reset();
    m_level = 0;
    m_versionSupported = 0;
    try {
        Load();
    } catch (...) {
        m_item.reset();
    }
    if (m_level <= 0) m_level = 1;
}

int32_t ZTCatalogDocument::GetLoadLevel() {
    ZTAutoCriticalSection guard(m_lock);
    return m_level;
}

void ZTCatalogDocument::GetName(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_name;
}

void ZTCatalogDocument::GetMemberTitle(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_memberTitle;
}

void ZTCatalogDocument::GetFolder(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_folder;
}

void ZTCatalogDocument::GetThumbnailPath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_thumbnailPath;
}

void ZTCatalogDocument::GetDates(SDateTime& registered, SDateTime& updated, bool toUTC) {
    ZTAutoCriticalSection guard(m_lock);
    registered = m_registered;
    updated = m_updated;
    if (toUTC) return;
    UniversalToLocalDateTime(registered);
    UniversalToLocalDateTime(updated);
}

void ZTCatalogDocument::GetToneSettings(SCatalogToneSettings& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_tone;
}

void ZTCatalogDocument::GetDBItem(ZTCatalogDocumentDBItem& out) {
    ZTAutoCriticalSection guard(m_lock);
    if (m_item) out = *m_item;
}

void ZTCatalogDocument::SetDBItem(const ZTCatalogDocumentDBItem& item) {
    ZTAutoCriticalSection guard(m_lock);
    if (m_item) *m_item = item;
}

#define QV_DOCUMENT_SETTER(Name)                                                                                       \
    void ZTCatalogDocument::Name(int32_t value) {                                                                      \
        ZTAutoCriticalSection guard(m_lock);                                                                           \
        if (m_item) m_item->Name(value);                                                                               \
    }
QV_DOCUMENT_SETTER(SetUploaded)
QV_DOCUMENT_SETTER(SetDownloaded)
QV_DOCUMENT_SETTER(SetCreated)
QV_DOCUMENT_SETTER(SetEditing)
QV_DOCUMENT_SETTER(SetCloudSyncError)
QV_DOCUMENT_SETTER(SetCloudSync)
#undef QV_DOCUMENT_SETTER

void ZTCatalogDocument::SetCloudPlaceholder(bool on) {
    ZTAutoCriticalSection guard(m_lock);
    if (!m_item) return;
    const int32_t alias = m_item->GetAlias();
    if (on) {
        if (alias == 1) {
            m_item->SetAlias(101);
        } else if (alias == 0) {
            m_item->SetAlias(100);
            if (m_item->GetInCatalog() == 1) m_item->SetInCatalog(2);
        }
    } else if (alias == 100) {
        m_item->SetAlias(0);
        if (m_item->GetInCatalog() == 2) m_item->SetInCatalog(1);
    } else if (alias == 101) {
        m_item->SetAlias(1);
    }
}

namespace {

template <class List>
int32_t CopyItems(const std::shared_ptr<List>& from, List& out) {
    out.clear();
    if (from)
        for (const auto& item : *from)
            if (item) out.push_back(std::make_shared<typename List::value_type::element_type>(*item));
    return int32_t(out.size());
}

} // namespace

int32_t ZTCatalogDocument::GetTags(ZTTagItemList& out) {
    ZTAutoCriticalSection guard(m_lock);
    return CopyItems(m_tags, out);
}

int32_t ZTCatalogDocument::GetSystemTags(ZTSystemTagItemList& out) {
    ZTAutoCriticalSection guard(m_lock);
    return CopyItems(m_systemTags, out);
}

int32_t ZTCatalogDocument::GetFolderTags(ZTFolderTagItemList& out) {
    ZTAutoCriticalSection guard(m_lock);
    return CopyItems(m_folderTags, out);
}

template <class Change>
bool ZTCatalogDocument::WriteBack(Change change) {
    try {
        auto data = std::make_shared<ZTCatalogData>();
        if (data->Open(&m_folder, 1, ZTString()) == 0) return false;
        SCatalogInfo info;
        if (InitCatalogInfo(info) == 0 || data->ReadCatalogInfo(info, m_memberUuid) == 0) return false;
        if (!change(info)) return false;
        return data->WriteCatalogInfo(info, m_memberUuid) != 0 && data->Save();
    } catch (...) {
        return false;
    }
}

void ZTCatalogDocument::SetName(const ZTString& name) {
    ZTAutoCriticalSection guard(m_lock);
    m_name = name;
    WriteBack([&](SCatalogInfo& info) {
        info.name = std::make_shared<ZTString>(name);
        return true;
    });
}

void ZTCatalogDocument::AddSystemTag(const ZTString& name) {
    ZTAutoCriticalSection guard(m_lock);
    if (!m_systemTags) m_systemTags = std::make_shared<ZTSystemTagItemList>();
    for (const auto& tag : *m_systemTags)
        if (tag && ZTString::IsEqual(tag->GetName(), name, kStringFoldCase)) return;
    auto item = std::make_shared<ZTSystemTagCloudItem>();
    item->SetName(name);
    m_systemTags->push_back(item);
    const bool saved = WriteBack([&](SCatalogInfo& info) {
        if (!info.systemTags) info.systemTags = std::make_shared<ZTStringList>();
        info.systemTags->push_back(std::make_shared<ZTString>(name));
        return true;
    });
    if (saved && IsFavorite(name) && m_item) m_item->SetFavorite(1);
}

void ZTCatalogDocument::RemoveSystemTag(const ZTString& name) {
    ZTAutoCriticalSection guard(m_lock);
    if (m_systemTags)
        for (auto it = m_systemTags->begin(); it != m_systemTags->end(); ++it)
            if (*it && ZTString::IsEqual((*it)->GetName(), name, kStringFoldCase)) {
                m_systemTags->erase(it);
                break;
            }
    const bool saved = WriteBack([&](SCatalogInfo& info) {
        if (info.systemTags) EraseName(*info.systemTags, name);
        return true;
    });
    if (saved && IsFavorite(name) && m_item) m_item->SetFavorite(0);
}

bool ZTCatalogDocument::AddFolderTag(const ZTString& name) {
    ZTAutoCriticalSection guard(m_lock);
    const bool saved = WriteBack([&](SCatalogInfo& info) {
        if (!info.folderTags) info.folderTags = std::make_shared<ZTStringList>();
        info.folderTags->push_back(std::make_shared<ZTString>(name));
        return true;
    });
    if (!saved) return false;
    if (!m_folderTags) m_folderTags = std::make_shared<ZTFolderTagItemList>();
    auto item = std::make_shared<ZTFolderTagCloudItem>();
    item->SetTitle(name);
    m_folderTags->push_back(item);
    return true;
}

bool ZTCatalogDocument::RemoveFolderTag(const ZTString& name) {
    ZTAutoCriticalSection guard(m_lock);
    const bool saved = WriteBack([&](SCatalogInfo& info) {
        if (info.folderTags) EraseName(*info.folderTags, name);
        return true;
    });
    if (!saved) return false;
    if (m_folderTags)
        for (auto it = m_folderTags->begin(); it != m_folderTags->end(); ++it)
            if (*it && (*it)->HasTitleNoCase(name)) {
                m_folderTags->erase(it);
                break;
            }
    return true;
}

void ZTCatalogDocument::SetCatalogInfo(ZTCatalogData& data, const SCatalogInfo& info) {
    ZTAutoCriticalSection guard(m_lock);
    try {
        if (m_item) {
            using Item = ZTCatalogDocumentDBItem;
            uint32_t flags = m_item->GetFlags() & ~(Item::kFlagReadOnly | Item::kFlagUploadable);
            if (info.readOnly) flags |= Item::kFlagReadOnly;
            if (info.uploadable) flags |= Item::kFlagUploadable;
            m_item->SetFlags(flags);
        }
        CopyToneSettings(m_tone, info);
        RebuildTagLists(info);
        bool favorite = false;
        if (m_systemTags)
            for (const auto& tag : *m_systemTags) favorite = favorite || (tag && IsFavorite(tag->GetName()));
        m_registered = info.createdDate;
        m_updated = info.modifiedDate;
        if (data.WriteCatalogInfo(info, m_memberUuid) && data.Save() && m_item) m_item->SetFavorite(favorite ? 1 : 0);
    } catch (...) {
    }
}

std::shared_ptr<ZTVOffscreen> ZTCatalogDocument::LoadThumbnailFile(const ZTString& path, int32_t width,
                                                                   int32_t height) {
    std::shared_ptr<ZTVOffscreen> source = ReadPackageThumbnailFile(path);
    if (!source) return nullptr;
    if (width >= 1 && height > 0) return FitImageForThumbnail(width, height, 0, source);
    return FitImageForThumbnail(source->GetWidth(), source->GetHeight(), 0, source);
}

int32_t ZTCatalogDocument::SaveThumbnailFile(const ZTString& path, int32_t width, int32_t height,
                                             const std::shared_ptr<ZTVOffscreen>& image) {
    if (!image || image->GetWidth() < 1 || image->GetHeight() < 1) return 0;
    std::shared_ptr<ZTVOffscreen> picture = image;
    if (width > 0 && height > 0 && (image->GetWidth() != width || image->GetHeight() != height))
        picture = FitImageForThumbnail(width, height, 0, image);
    return SaveThumbnailImage(path, 0, 0, picture);
}

std::shared_ptr<ZTMaterialThumbnailImage> ZTCatalogDocument::GetThumbnail(int32_t width, int32_t height) {
    ZTAutoCriticalSection guard(m_lock);
    if (m_thumbnail) {
        const auto& image = m_thumbnail->GetImage();
        if (!image || image->GetWidth() != width || image->GetHeight() != height) m_thumbnail.reset();
    }
    if (m_thumbnail) return m_thumbnail;
    try {
        std::shared_ptr<ZTVOffscreen> picture;
        if (IsEmpty(m_thumbnailPath)) {
            ZTPiece piece;
            GetResourcePiece(piece, kDefaultThumbnailPicture, GetFrameworkResource());
            if (piece.GetWidth() > 0 && piece.GetHeight() > 0) {
                auto canvas = ZTVOffscreen::Create();
                canvas->InitColor(piece.GetWidth(), piece.GetHeight(), 1);
                piece.DrawPart(*canvas, 0, 0, 0, 0, piece.GetWidth(), piece.GetHeight());
                picture = width > 0 && height > 0 ? FitImageForThumbnail(width, height, 0, canvas) : canvas;
            }
        } else {
            picture = LoadThumbnailFile(m_thumbnailPath, width, height);
        }
        if (picture) m_thumbnail = MakeMaterialThumbnailImage(nullptr, picture);
    } catch (...) {
        m_thumbnail.reset();
    }
    return m_thumbnail;
}

void ZTCatalogDocument::SetThumbnail(const std::shared_ptr<ZTVOffscreen>& image) {
    if (!image) return;
    ZTAutoCriticalSection guard(m_lock);
    const ZTString target = JoinedPath(m_folder, {"thumbnail", "thumbnail.png"});
    const int32_t replaced = ReplaceThumbnailFile(
        target, [&](const ZTString& path) { return SaveThumbnailFile(path, kThumbnailSize, kThumbnailSize, image); });
    if (!replaced) return;
    if (!ZTString::IsEqual(m_thumbnailPath, target, kStringFoldCase)) m_thumbnailPath = target;
    m_thumbnail.reset();
}

namespace {

template <class Test>
int32_t Ask(const std::shared_ptr<ZTCatalogDocument>& d, Test test) {
    return d && test(*d) ? 1 : 0;
}

} // namespace

int32_t ZTCatalogDocument::IsUploadable(const std::shared_ptr<ZTCatalogDocument>& d) {
    return Ask(d, [](ZTCatalogDocument& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        if (!c.m_item) return false;
        const uint32_t f = c.m_item->GetFlags();
        const bool writable =
            !(f & ZTCatalogDocumentDBItem::kFlagReadOnly) || (f & ZTCatalogDocumentDBItem::kFlagGrowth);
        return writable && (f & ZTCatalogDocumentDBItem::kFlagUploadable) && !c.m_item->IsInCatalog() &&
               c.m_versionSupported;
    });
}

int32_t ZTCatalogDocument::IsReuploadable(const std::shared_ptr<ZTCatalogDocument>& d) {
    return Ask(d, [](ZTCatalogDocument& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        if (!c.m_item) return false;
        const uint32_t f = c.m_item->GetFlags();
        return !(f & ZTCatalogDocumentDBItem::kFlagReadOnly) && (f & ZTCatalogDocumentDBItem::kFlagUploadable) &&
               !c.m_item->IsInCatalog() && c.m_item->GetUploaded() != 0 && c.m_versionSupported;
    });
}

int32_t ZTCatalogDocument::IsVersionSupported(const std::shared_ptr<ZTCatalogDocument>& d) {
    return Ask(d, [](ZTCatalogDocument& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        return c.m_item && c.m_versionSupported;
    });
}

int32_t ZTCatalogDocument::GetListFlag(const std::shared_ptr<ZTCatalogDocument>& d) {
    if (!d) return 0;
    ZTAutoCriticalSection guard(d->m_lock);
    return d->m_listFlag;
}

int32_t ZTCatalogDocument::GetDataFilePath(const std::shared_ptr<ZTCatalogDocument>& d, ZTString& out) {
    if (!d) return 0;
    ZTAutoCriticalSection guard(d->m_lock);
    out = d->m_dataPath;
    return IsEmpty(out) ? 0 : 1;
}

int32_t ZTCatalogDocument::HasCloudRevision(const std::shared_ptr<ZTCatalogDocument>& d) {
    return Ask(d, [](ZTCatalogDocument& c) {
        ZTAutoCriticalSection guard(c.m_lock);
        if (!c.m_item) return false;
        try {
            ZTString revision;
            return c.OpenCatalogData(ZTString())->GetCloudRevision(revision) != 0 && !IsEmpty(revision);
        } catch (...) {
            return false;
        }
    });
}

int32_t ZTCatalogDocument::RecyclePackage(const std::shared_ptr<ZTCatalogDocument>& d, int32_t keepFiles) {
    if (!d) return 0;
    ZTAutoCriticalSection guard(d->m_lock);
    try {
        if (!PathExists(d->m_folder)) return 0;
        if (d->m_item && d->m_item->IsInCatalog()) return 1;
        auto data = d->OpenCatalogData(ZTString());
        return data->RecyclePackage(keepFiles) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace Zantor
