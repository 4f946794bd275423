#include "framework/library/document/ZTDocumentModel.h"

#include <atomic>

#include "framework/app/ZTNamedString.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/library/document/ZTCatalogDocument.h"
#include "framework/library/document/ZTCatalogDocumentDBItem.h"
#include "framework/library/material/MaterialFolders.h"
#include "framework/library/material/ZTMaterialThumbnail.h"

namespace Zantor {

namespace {

std::atomic<int32_t> g_documentSerial{0};

} // namespace

void MakeDocumentRelativePath(ZTString& out, const ZTString& folder) {
    ZTString root;
    try {
        GetNamedString(DocumentFolder.Get(), root);
    } catch (...) {
        root.Clear();
    }
    if (IsEmpty(root)) {
        out = folder;
        return;
    }
    if (IsSamePathText(root, folder)) {
        out = ZTString(".");
        return;
    }
    MakeRelativePath(out, folder, root);
}

ZTDocumentModel::ZTDocumentModel(const ZTString& folder, const ZTString& documentPath, const SDocumentIdentity& ids)
    : m_serial(++g_documentSerial), m_info(std::make_shared<SCatalogDocumentInfo>()) {
    m_info->folder = folder;
    MakeDocumentRelativePath(m_info->relativePath, folder);
    m_info->documentPath = documentPath;
    m_info->ids = ids;
}

ZTDocumentModel::~ZTDocumentModel() = default;

std::shared_ptr<ZTDocumentModel> ZTDocumentModel::Create(const ZTString& folder, const ZTString& documentPath,
                                                         const SDocumentIdentity& ids) {
    auto model = std::make_shared<ZTDocumentModel>(folder, documentPath, ids);
    ZTModel::CompleteCreation(model);
    return model;
}

void ZTDocumentModel::GetPath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_info->folder;
}

void ZTDocumentModel::GetRelativePath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_info->relativePath;
}

void ZTDocumentModel::GetDocumentPath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    out = m_info->documentPath;
}

void ZTDocumentModel::SetDocumentPath(const ZTString& path) {
    ZTAutoCriticalSection guard(m_lock);
    m_info->documentPath = path;
}

void ZTDocumentModel::GetCatalogUuid(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    if (m_info->ids.catalogUuid) out = *m_info->ids.catalogUuid;
}

void ZTDocumentModel::GetDocumentUuid(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    if (m_info->ids.documentUuid) out = *m_info->ids.documentUuid;
}

uint32_t ZTDocumentModel::GetCatalogContentId() {
    ZTAutoCriticalSection guard(m_lock);
    return m_info->ids.catalogContentId;
}

uint32_t ZTDocumentModel::GetDocumentContentId() {
    ZTAutoCriticalSection guard(m_lock);
    return m_info->ids.documentContentId;
}

SDocumentIdentity ZTDocumentModel::GetIdentity() {
    ZTAutoCriticalSection guard(m_lock);
    return CopyIdentity(m_info->ids);
}

void ZTDocumentModel::SetIdentity(const SDocumentIdentity& ids) {
    ZTAutoCriticalSection guard(m_lock);
    m_info->ids = CopyIdentity(ids);
}

std::shared_ptr<ZTDocumentModifier> ZTDocumentModel::GetModifier() {
    ZTAutoCriticalSection guard(m_lock);
    return m_modifier;
}

void ZTDocumentModel::SetModifier(const std::shared_ptr<ZTDocumentModifier>& modifier) {
    ZTAutoCriticalSection guard(m_lock);
    m_modifier = modifier;
}

std::shared_ptr<ZTDocumentModifier> ZTDocumentModel::MakeModifier() {
    ZTAutoCriticalSection guard(m_lock);
    auto record = std::make_shared<ZTDocumentModifier>();
    record->SetIdentity(m_info->ids);
    record->SetPath(m_info->relativePath);
    record->SetDocumentPath(m_info->documentPath);
    if (std::shared_ptr<ZTCatalogDocument> document = GetCatalogDocument()) {
        ZTString name;
        document->GetName(name);
        record->SetName(name);
        SDateTime registered, updated;
        document->GetDates(registered, updated, true);
        record->SetCreateTime(registered, true);
        record->SetUpdateTime(updated, true);
    }
    return record;
}

int32_t ZTDocumentModel::IsCatalogDocumentUnloaded() {
    ZTAutoCriticalSection guard(m_lock);
    return m_info->catalogDocument ? 0 : 1;
}

int32_t ZTDocumentModel::GetLoadLevel() {
    ZTAutoCriticalSection guard(m_lock);
    return m_info->catalogDocument ? m_info->catalogDocument->GetLoadLevel() : 0;
}

std::shared_ptr<ZTCatalogDocument> ZTDocumentModel::GetCatalogDocument() {
    ZTAutoCriticalSection guard(m_lock);
    // A load that failed left level 0: it is tried again.
    if (m_info->catalogDocument && m_info->catalogDocument->GetLoadLevel() < 1) m_info->catalogDocument.reset();
    if (!m_info->catalogDocument) {
        if (!PathExists(m_info->folder)) return nullptr;
        const ZTString member = m_info->ids.documentUuid ? *m_info->ids.documentUuid : ZTString();
        m_info->catalogDocument = ZTCatalogDocument::Create(m_info->folder, member, 1);
    }
    return m_info->catalogDocument;
}

int32_t ZTDocumentModel::HasFolderTag(const ZTString& title) {
    ZTFolderTagItemList tags;
    GetFolderTags(tags);
    for (const auto& tag : tags)
        if (tag && tag->HasTitleNoCase(title)) return 1;
    return 0;
}

void ZTDocumentModel::GetSearchWords(ZTStringList& out) {
    ZTAutoCriticalSection guard(m_lock);
    auto name = std::make_shared<ZTString>();
    std::shared_ptr<ZTCatalogDocument> document = GetCatalogDocument();
    if (document) document->GetName(*name);
    out.push_back(name);
    if (!document) return;
    ZTTagItemList tags;
    document->GetTags(tags);
    for (const auto& tag : tags) out.push_back(std::make_shared<ZTString>(tag->GetName()));
}

template <class Call>
int32_t ZTDocumentModel::Forward(Call call) {
    ZTAutoCriticalSection guard(m_lock);
    std::shared_ptr<ZTCatalogDocument> document = GetCatalogDocument();
    if (!document) return 0;
    call(*document);
    return 1;
}

int32_t ZTDocumentModel::GetName(ZTString& out) {
    return Forward([&](ZTCatalogDocument& d) { d.GetName(out); });
}
int32_t ZTDocumentModel::GetMemberTitle(ZTString& out) {
    return Forward([&](ZTCatalogDocument& d) { d.GetMemberTitle(out); });
}
int32_t ZTDocumentModel::SetUploaded(int32_t v) {
    return Forward([&](ZTCatalogDocument& d) { d.SetUploaded(v); });
}
int32_t ZTDocumentModel::SetDownloaded(int32_t v) {
    return Forward([&](ZTCatalogDocument& d) { d.SetDownloaded(v); });
}
int32_t ZTDocumentModel::SetCreated(int32_t v) {
    return Forward([&](ZTCatalogDocument& d) { d.SetCreated(v); });
}
int32_t ZTDocumentModel::SetEditing(int32_t v) {
    return Forward([&](ZTCatalogDocument& d) { d.SetEditing(v); });
}
int32_t ZTDocumentModel::SetCloudPlaceholder(int32_t on) {
    return Forward([&](ZTCatalogDocument& d) { d.SetCloudPlaceholder(on != 0); });
}
int32_t ZTDocumentModel::SetCloudSyncError(int32_t v) {
    return Forward([&](ZTCatalogDocument& d) { d.SetCloudSyncError(v); });
}
int32_t ZTDocumentModel::SetCloudSync(int32_t v) {
    return Forward([&](ZTCatalogDocument& d) { d.SetCloudSync(v); });
}
int32_t ZTDocumentModel::SetName(const ZTString& name) {
    return Forward([&](ZTCatalogDocument& d) { d.SetName(name); });
}
int32_t ZTDocumentModel::GetTags(ZTTagItemList& out) {
    int32_t n = 0;
    Forward([&](ZTCatalogDocument& d) { n = d.GetTags(out); });
    return n;
}
int32_t ZTDocumentModel::GetSystemTags(ZTSystemTagItemList& out) {
    int32_t n = 0;
    Forward([&](ZTCatalogDocument& d) { n = d.GetSystemTags(out); });
    return n;
}
int32_t ZTDocumentModel::GetFolderTags(ZTFolderTagItemList& out) {
    int32_t n = 0;
    Forward([&](ZTCatalogDocument& d) { n = d.GetFolderTags(out); });
    return n;
}
int32_t ZTDocumentModel::AddSystemTag(const ZTString& t) {
    return Forward([&](ZTCatalogDocument& d) { d.AddSystemTag(t); });
}
int32_t ZTDocumentModel::RemoveSystemTag(const ZTString& t) {
    return Forward([&](ZTCatalogDocument& d) { d.RemoveSystemTag(t); });
}
int32_t ZTDocumentModel::AddFolderTag(const ZTString& t) {
    bool saved = false;
    Forward([&](ZTCatalogDocument& d) { saved = d.AddFolderTag(t); });
    return saved ? 1 : 0;
}
int32_t ZTDocumentModel::RemoveFolderTag(const ZTString& t) {
    bool saved = false;
    Forward([&](ZTCatalogDocument& d) { saved = d.RemoveFolderTag(t); });
    return saved ? 1 : 0;
}
std::shared_ptr<ZTMaterialThumbnailImage> ZTDocumentModel::GetThumbnail(int32_t width, int32_t height) {
    std::shared_ptr<ZTMaterialThumbnailImage> image;
    Forward([&](ZTCatalogDocument& d) { image = d.GetThumbnail(width, height); });
    return image;
}
void ZTDocumentModel::SetThumbnail(const std::shared_ptr<ZTVOffscreen>& image) {
    Forward([&](ZTCatalogDocument& d) { d.SetThumbnail(image); });
}
int32_t ZTDocumentModel::UpdateCatalogDocument(ZTCatalogData& data, const SCatalogInfo& info) {
    return Forward([&](ZTCatalogDocument& d) { d.SetCatalogInfo(data, info); });
}
int32_t ZTDocumentModel::GetCatalogMetaData(ZTCatalogDocumentDBItem& out) {
    return Forward([&](ZTCatalogDocument& d) { d.GetDBItem(out); });
}
int32_t ZTDocumentModel::SetCatalogMetaData(const ZTCatalogDocumentDBItem& item) {
    return Forward([&](ZTCatalogDocument& d) { d.SetDBItem(item); });
}
void ZTDocumentModel::ResetCatalogDocument() {
    Forward([&](ZTCatalogDocument& d) { d.Reload(); });
}
int32_t ZTDocumentModel::GetDataFilePath(ZTString& out) {
    ZTAutoCriticalSection guard(m_lock);
    return ZTCatalogDocument::GetDataFilePath(GetCatalogDocument(), out);
}

int32_t ZTDocumentModel::IsUploadable() {
    ZTAutoCriticalSection guard(m_lock);
    return ZTCatalogDocument::IsUploadable(m_info->catalogDocument);
}
int32_t ZTDocumentModel::IsReuploadable() {
    ZTAutoCriticalSection guard(m_lock);
    return ZTCatalogDocument::IsReuploadable(m_info->catalogDocument);
}
int32_t ZTDocumentModel::IsVersionSupported() {
    ZTAutoCriticalSection guard(m_lock);
    return ZTCatalogDocument::IsVersionSupported(m_info->catalogDocument);
}
int32_t ZTDocumentModel::GetListFlag() {
    ZTAutoCriticalSection guard(m_lock);
    return ZTCatalogDocument::GetListFlag(m_info->catalogDocument);
}
int32_t ZTDocumentModel::HasCloudRevision() {
    ZTAutoCriticalSection guard(m_lock);
    return ZTCatalogDocument::HasCloudRevision(m_info->catalogDocument);
}
void ZTDocumentModel::RecyclePackage(int32_t, int32_t keepFiles) {
    ZTAutoCriticalSection guard(m_lock);
    if (m_info->catalogDocument) ZTCatalogDocument::RecyclePackage(m_info->catalogDocument, keepFiles);
}

} // namespace Zantor
