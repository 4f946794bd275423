#include "framework/document/items/ZTCanvasItemBase.h"

#include <climits>

#include "framework/app/ZTTemporaryFilePath.h"
#include "framework/db/ZTDB.h"
#include "framework/db/ZTDBSource.h"
#include "framework/db/ZTDBTable.h"
#include "framework/document/brush/ZTBrushElementFile.h"
#include "framework/document/items/ZTCanvasItemBinary.h"
#include "framework/foundation/ZTDataStream.h"
#include "framework/foundation/ZTException.h"
#include "framework/foundation/ZTExportStream.h"
#include "framework/foundation/ZTFileHandle.h"
#include "framework/foundation/ZTFilePath.h"
#include "framework/foundation/ZTFileStream.h"
#include "framework/foundation/ZTImportStream.h"
#include "framework/library/jobs/CloudUploadJob.h"
#include "framework/raster/ZTVOffscreen.h"
#include "framework/ui/view/ZTFileCopy.h"

namespace Zantor {

const ZTString kCanvasItemTable("CanvasItem");
const ZTString kItemFileExtensionColumn("ItemFileExtension"), kItemBinaryIndexColumn("ItemBinaryMainIndex"),
    kItemExternalPathColumn("ItemExternalFilePath"), kItemExternalPathTypeColumn("ItemExternalFilePathType"),
    kInternalFilePathName("InternalFilePath"), kExternalFilePathName("ExternalFilePath"), kHoldNoneName("None");

namespace {

const ZTString kBinaryTable("CanvasItemBinary");
const ZTString kNext("ItemNextItemMainIndex"), kUuid("ItemUuid"), kType("ItemType"), kCaption("ItemCaption"),
    kThumbnail("ItemThumbnail"), kHoldMethod("ItemDataHoldMethod"), kRegisteredDirect("ItemRegistedDirect"),
    k3DDataId("kLabelItem3DDataID");
const ZTString kTempTitle("qvdata_tmp");
const ZTString kExternalFilePath("ExternalFilePath");

const struct {
    const char* name;
    int32_t code;
} kKinds[] = {{"3DCharacter", kCanvasItem3DCharacter}, {"3DSmallObject", kCanvasItem3DSmallObject},
              {"3DRoom", kCanvasItem3DRoom},           {"Motion", kCanvasItemMotion},
              {"Pose", kCanvasItemPose},               {"Audio", kCanvasItemAudio},
              {"Movie", kCanvasItemMovie},             {"Image", kCanvasItemImage},
              {"QuilProject", kCanvasItemQuilProject}};

const char* const kHoldMethodNames[] = {"None", "ExternalFilePath", "InternalFilePath", "MemoryData", "Instance"};

ZTString ExtensionOf(const ZTString& path) {
    ZTString ext;
    try {
        GetExtension(ext, path);
    } catch (const ZTException&) {
        ext.Clear();
    }
    return ext;
}

bool IsExistingFile(const ZTString& path) {
    try {
        return path.GetLength() > 0 && PathExists(path) && !IsFolder(path);
    } catch (const ZTException&) {
        return false;
    }
}

// Opening is what tells a regular file from a pipe or a device: the platform layer opens nothing else.
bool OpensForReading(const ZTString& path) {
    try {
        ZTFileStream probe(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
        return true;
    } catch (...) {
        return false;
    }
}

void RemoveQuietly(const ZTString& path) {
    try {
        if (IsExistingFile(path)) DeleteFile(path);
    } catch (...) {
    }
}

} // namespace

// ---- data holder ---------------------------------------------------------------------------------------

void SCanvasItemDataHolder::SetExternalFilePath(const ZTString& path) {
    method = kHoldExternalFilePath;
    data = path;
    extension = ExtensionOf(path);
}

void SCanvasItemDataHolder::SetInternalFilePath(const ZTString& path) {
    if (path.GetLength() == 0 || !PathExists(path)) return;
    method = kHoldInternalFilePath;
    data = path;
    extension = ExtensionOf(path);
}

void SCanvasItemDataHolder::SetMemoryData(const std::shared_ptr<ZTData>& bytes, const ZTString& ext) {
    method = kHoldMemoryData;
    data = bytes;
    extension = ext;
}

void SCanvasItemDataHolder::SetInstance(const ZTCanvasItemInstance& instance) {
    method = kHoldInstance;
    data = instance.Copy();
    extension.Clear();
}

// ---- the item ------------------------------------------------------------------------------------------

ZTCanvasItemBase::ZTCanvasItemBase(const ZTElementConstruction& construction, const ZTString& kindName)
    : ZTElement(construction), m_kindName(kindName) {}

ZTCanvasItemBase::~ZTCanvasItemBase() = default;

void ZTCanvasItemBase::MarkRemoved() {
    if (m_binary) m_binary->MarkRemoved();
    ZTElement::MarkRemoved();
}

void ZTCanvasItemBase::UnmarkRemoved() {
    if (m_binary) m_binary->UnmarkRemoved();
    ZTElement::UnmarkRemoved();
}

void ZTCanvasItemBase::NotifyChanged() {
    ++m_changeCount;
    if (auto parent = GetParent()) parent->NotifyChanged();
}

int32_t ZTCanvasItemBase::GetKindCode() const {
    for (const auto& k : kKinds)
        if (ZTString::IsEqual(m_kindName, ZTString(k.name))) return k.code;
    return 0;
}

ZTString ZTCanvasItemBase::GetHoldMethodName() const {
    if (m_holdMethodOverride.GetLength() > 0) return m_holdMethodOverride;
    const int32_t m = m_holder.method;
    return ZTString(m >= 0 && m <= kHoldInstance ? kHoldMethodNames[m] : kHoldMethodNames[0]);
}

void ZTCanvasItemBase::RememberRelativePath(const ZTString& path) {
    if (IsRelativePath(path)) m_relativePath = path;
}

bool ZTCanvasItemBase::GetExternalFilePath(ZTString& out) const {
    if (m_holder.method != kHoldExternalFilePath) return false;
    out = m_holder.GetPath();
    return true;
}

bool ZTCanvasItemBase::GetInternalFilePath(ZTString& out) const {
    if (m_holder.method != kHoldInternalFilePath) return false;
    out = m_holder.GetPath();
    return true;
}

bool ZTCanvasItemBase::GetMemoryData(std::shared_ptr<ZTData>& out) const {
    if (m_holder.method != kHoldMemoryData) return false;
    out = std::get<std::shared_ptr<ZTData>>(m_holder.data);
    return true;
}

bool ZTCanvasItemBase::GetInstance(std::unique_ptr<ZTCanvasItemInstance>& out) const {
    if (m_holder.method != kHoldInstance) return false;
    const auto& instance = std::get<std::unique_ptr<ZTCanvasItemInstance>>(m_holder.data);
    out = instance ? instance->Copy() : nullptr;
    return true;
}

bool ZTCanvasItemBase::GetExternalFilePathForSave(ZTString& out) const {
    if (m_holder.method != kHoldExternalFilePath) return false;
    out = m_relativePath.GetLength() > 0 ? m_relativePath : m_holder.GetPath();
    return true;
}

bool ZTCanvasItemBase::GetTemporaryFilePath(ZTString& out) const {
    if (m_holder.method == kHoldInternalFilePath && IsInTempFolder(m_holder.GetPath())) {
        out = m_holder.GetPath();
        return true;
    }
    out.Clear();
    return false;
}

bool ZTCanvasItemBase::SetInternalFileByCopy(const ZTString& path, const ZTString& ext) {
    ZTString copy;
    if (!PathExists(path) || !CopyToTempFile(path, ext, copy)) return false;
    m_holder.SetInternalFilePath(copy);
    return true;
}

bool ZTCanvasItemBase::SetInternalFileFromData(const ZTData& bytes, const ZTString& ext) {
    ZTString file;
    if (!WriteTempFile(bytes, ext, file)) return false;
    m_holder.SetInternalFilePath(file);
    return true;
}

std::shared_ptr<ZTCanvasItemBinary> ZTCanvasItemBase::GetBinaryElement() {
    if (!m_binary)
        if (auto self = GetSelf()) m_binary = CreateCanvasItemBinary(self);
    return m_binary;
}

bool ZTCanvasItemBase::WriteBinaryData(ZTDB& db, bool copy) {
    auto binary = GetBinaryElement();
    ZTString path;
    ZTData bytes;
    if (!binary || !GetInternalFilePath(path) || !ReadFileData(path, bytes)) return false;
    return binary->WriteData(db, copy, bytes);
}

bool ZTCanvasItemBase::LoadBinaryData(ZTDB& db, uint32_t binaryMainId, const ZTString& ext) {
    auto self = GetSelf();
    if (!self) return false;
    ZTData bytes;
    if (!LoadCanvasItemBinary(db, binaryMainId, bytes, self, m_binary) || !SetInternalFileFromData(bytes, ext))
        return false;
    m_loadedFile = m_holder.GetPath();
    return true;
}

bool ZTCanvasItemBase::KeepsStoredExtension(bool copy) const {
    return !copy && m_loadedFile.GetLength() > 0 && m_holder.method == kHoldInternalFilePath &&
           ZTString::IsEqual(m_holder.GetPath(), m_loadedFile);
}

void ZTCanvasItemBase::CopyTo(const std::shared_ptr<ZTCanvasItemBase>& target) {
    if (!target) return;
    target->SetSelf(target);
    target->m_caption = m_caption;
    target->m_thumbnail = m_thumbnail;
    target->m_registeredDirect = m_registeredDirect;
    switch (m_holder.method) {
    case kHoldExternalFilePath: target->m_holder.SetExternalFilePath(m_holder.GetPath()); break;
    case kHoldInternalFilePath: target->SetInternalFileByCopy(m_holder.GetPath(), ZTString()); break;
    case kHoldMemoryData: {
        const auto& bytes = std::get<std::shared_ptr<ZTData>>(m_holder.data);
        target->m_holder.SetMemoryData(std::make_shared<ZTData>(bytes ? *bytes : ZTData()), m_holder.extension);
        break;
    }
    case kHoldInstance: {
        std::unique_ptr<ZTCanvasItemInstance> held, fresh;
        if (GetInstance(held) && CreateInstanceCopy(fresh) && fresh)
            target->m_holder.SetInstance(*fresh);
        break;
    }
    default: break;
    }
}

void ZTCanvasItemBase::WriteItemRow(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added, const ZTString& uuid,
                                    uint32_t next) {
    row.SetValue(kUuid, ZTDBVariant(uuid));
    row.SetValue(kType, ZTDBVariant(m_kindName));
    row.SetValue(kCaption, ZTDBVariant(m_caption));
    if (m_thumbnail) {
        auto memory = std::make_shared<ZTDataStream>();
        {
            ZTExportStream out(memory);
            m_thumbnail->WriteToStream(out);
            out.Flush();
        }
        auto bytes = std::make_shared<ZTData>();
        memory->SwapData(*bytes);
        row.SetValue(kThumbnail, ZTDBVariant(bytes));
    }
    if (added || !m_keepStoredHoldMethod)
        row.SetValue(kHoldMethod, ZTDBVariant(std::make_shared<ZTString>(GetHoldMethodName())));
    row.SetValue(kNext, ZTDBVariant(next));
    row.SetValue(kRegisteredDirect, ZTDBVariant(m_registeredDirect));
    WriteUnknownParameters(db, table, row, added);
}

void ZTCanvasItemBase::ReadItemRow(ZTDBTableRow& row, SCommonColumns& out) {
    out = SCommonColumns{};
    ZTData thumbnail;
    row.GetValue(kUuid, &out.uuid);
    row.GetValue(kType, &out.kind);
    row.GetValue(kCaption, &out.caption);
    row.GetValue(kThumbnail, &thumbnail);
    row.GetValue(kHoldMethod, &out.holdMethod);
    row.GetValue(kRegisteredDirect, &out.registeredDirect);
    row.GetValue(kNext, ZTDBRecvVariant::Link(&out.next));
    row.ReadValues();
    if (row.GetReadResult(kThumbnail) != 1) return;
    try {
        auto memory = std::make_shared<ZTDataStream>();
        memory->Write(thumbnail.GetBytes(), thumbnail.GetSize());
        memory->Seek(0);
        ZTImportStream in(memory);
        auto image = ZTVOffscreen::Create();
        if (image->ReadFromStream(in)) out.thumbnail = image;
    } catch (const ZTException&) {
        // A blob that is no image leaves the item without a thumbnail.
    }
}

ZTString ZTCanvasItemBase::ResolveStoredPath(const ZTData& bytes, int32_t type) {
    if (type == kItemPathAbsolute || type == kItemPathAbsoluteMasked)
        return DecodeItemPath(bytes, type == kItemPathAbsoluteMasked);
    if (type != kItemPathRelative && type != kItemPathRelativeMasked) return ZTString();
    ZTString relative;
    ColonsToBackslashes(relative, DecodeItemPath(bytes, type == kItemPathRelativeMasked));
    RememberRelativePath(relative);
    if (!IsRelativePath(relative)) return ZTString();
    auto bank = GetParent();
    ZTString document;
    if (!bank || !bank->GetDocumentPath(document) || document.GetLength() == 0) return ZTString();
    try {
        ZTString folder, resolved;
        GetParentPath(folder, document);
        ResolveRelativePath(resolved, relative, folder);
        return resolved;
    } catch (const ZTException&) {
        return ZTString();
    }
}

bool ZTCanvasItemBase::QueueExternalPathForSave(ZTDBTableRow& row) const {
    ZTString path;
    if (!GetExternalFilePathForSave(path)) return false;
    int32_t type = kItemPathAbsoluteMasked;
    if (IsRelativePath(path)) {
        ZTString colons;
        BackslashesToColons(colons, path);
        path = colons;
        type = kItemPathRelativeMasked;
    }
    row.SetValue(kItemExternalPathColumn, ZTDBVariant(std::make_shared<ZTData>(EncodeItemPath(path, true))));
    row.SetValue(kItemExternalPathTypeColumn, ZTDBVariant(type));
    return true;
}

// ---- scheme ----------------------------------------------------------------------------------------------

std::shared_ptr<ZTElementScheme> CanvasItemSchemeOf(const std::shared_ptr<ZTElement>& bank) {
    return SchemeInFile(bank, kCanvasItemTable);
}

std::shared_ptr<ZTElementScheme> DeclareCanvasItemScheme(ZTElementSchemeArray& schemes) {
    auto scheme = schemes.FindOrAdd(kCanvasItemTable, kOwnerItem);
    if (!scheme || !scheme->GetParameters().empty()) return scheme;
    scheme->SetOwnerKeys(kOwnerRoot | kOwnerBank);
    auto binary = schemes.Find(kBinaryTable);
    if (!binary) binary = DeclareCanvasItemBinaryScheme(schemes);
    scheme->AddLinkedParameter(kNext, scheme, 6, 4, 1024);
    scheme->AddLinkedParameter(kItemBinaryIndexColumn, binary, 4, 1, 0);
    scheme->AddParameter(kUuid, 3, 0, 1, 0);
    scheme->AddParameter(kType, 3, 0, 1, 0);
    scheme->AddParameter(kCaption, 3, 0, 1, 0);
    scheme->AddParameter(kThumbnail, 4, 0, 1, 0);
    scheme->AddParameter(kHoldMethod, 3, 0, 1, 0);
    scheme->AddParameter(kRegisteredDirect, 1, 0, 0, 0);
    scheme->AddParameter(kItemFileExtensionColumn, 3, 0, 1, 0);
    scheme->AddParameter(kItemExternalPathColumn, 4, 0, 1, 0);
    scheme->AddParameter(kItemExternalPathTypeColumn, 1, 0, 1, 0);
    scheme->AddParameter(k3DDataId, 3, 0, 1, 0);
    return scheme;
}

// ---- temporary files and stored paths --------------------------------------------------------------------

bool IsAcceptedItemExtension(const ZTString& ext) {
    const std::u16string_view units = ext.GetView();
    if (units.empty() || units.size() > kMaxItemExtensionLength) return false;
    for (char16_t u : units) {
        const bool accepted = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                              u == u'_' || u == u'-';
        if (!accepted) return false;
    }
    return true;
}

ZTString StoredItemExtension(const ZTString& stored, const char* const* kindExtensions) {
    if (IsAcceptedItemExtension(stored)) return stored;
    return kindExtensions && kindExtensions[0] ? ZTString(kindExtensions[0]) : ZTString();
}

bool MakeTempFilePath(const ZTString& title, const ZTString& ext, ZTString& out) {
    try {
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderTemporary);
        if (!PathExists(folder) || !IsFolder(folder)) return false;
        CreateUniqueWorkFile(out, folder, title, IsAcceptedItemExtension(ext) ? ext : ZTString());
        return true;
    } catch (const ZTException&) {
        return false;
    }
}

bool CopyToTempFile(const ZTString& source, const ZTString& ext, ZTString& out) {
    if (!IsExistingFile(source) || !OpensForReading(source)) return false;
    const ZTString extension = ext.GetLength() > 0 ? ext : ExtensionOf(source);
    ZTString target;
    if (!MakeTempFilePath(kTempTitle, extension, target)) return false;
    try {
        CopyFileByEvent(target, source);
    } catch (...) {
        RemoveQuietly(target);
        return false;
    }
    if (!PathExists(target)) return false;
    out = target;
    return true;
}

bool WriteTempFile(const ZTData& bytes, const ZTString& ext, ZTString& out) {
    ZTString target;
    if (!MakeTempFilePath(kTempTitle, ext, target)) return false;
    try {
        auto file = std::make_shared<ZTFileStream>(target, ZTFileHandle::kOpenExisting, ZTFileHandle::kWrite, 0);
        ZTExportStream writer(file);
        if (bytes.GetSize() > 0) writer.WriteBytes(bytes.GetBytes(), bytes.GetSize());
        writer.Flush();
    } catch (...) {
        RemoveQuietly(target);
        return false;
    }
    out = target;
    return true;
}

bool IsInTempFolder(const ZTString& path) {
    try {
        ZTString folder;
        GetSpecialFolderPath(folder, kSpecialFolderTemporary);
        return PathExists(folder) && IsPathInside(path, folder);
    } catch (const ZTException&) {
        return false;
    }
}

bool ReadFileData(const ZTString& path, ZTData& out) {
    if (!IsExistingFile(path)) return false;
    try {
        ZTFileStream file(path, ZTFileHandle::kOpenExisting, ZTFileHandle::kRead, 0);
        const int64_t size = file.GetSize();
        if (size < 0 || size > INT32_MAX) return false;
        ZTData bytes;
        uint8_t* p = bytes.SetSize(int32_t(size));
        if (size > 0) file.Read(p, int32_t(size));
        out = std::move(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

ZTData EncodeItemPath(const ZTString& path, bool masked) {
    ZTData bytes;
    const int32_t n = path.GetLength();
    uint8_t* p = bytes.SetSize(n * 2);
    const std::u16string_view units = path.GetView();
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t u = uint16_t(units[size_t(i)]) ^ (masked ? kItemPathMask : 0);
        p[2 * i] = uint8_t(u >> 8);
        p[2 * i + 1] = uint8_t(u);
    }
    return bytes;
}

ZTString DecodeItemPath(const ZTData& bytes, bool masked) {
    const int32_t n = bytes.GetSize() / 2;
    std::u16string units(size_t(n), u'\0');
    const uint8_t* p = bytes.GetBytes();
    for (int32_t i = 0; i < n; ++i)
        units[size_t(i)] = char16_t((uint16_t(p[2 * i]) << 8 | p[2 * i + 1]) ^ (masked ? kItemPathMask : 0));
    return ZTString(units.data(), n);
}

// ---- queries ---------------------------------------------------------------------------------------------

bool QueryCanvasItemsHoldMethod(ZTDB& db, int32_t& flag) {
    ZTDBTable table;
    if (!db.OpenExistingTable(table, kCanvasItemTable)) {
        flag = 0;
        return true;
    }
    std::vector<ZTDBColumnInfo> columns;
    if (table.GetColumns(columns) < 0) return false;
    bool has = false;
    for (const auto& c : columns) has = has || (c.name && ZTString::IsEqual(*c.name, kHoldMethod));
    if (!has) {
        flag = 0;
        return true;
    }
    table.SetCondition(ZTDBConditional(kHoldMethod, 0, ZTDBVariant(kExternalFilePath)));
    const int32_t count = table.CountRows();
    table.ClearConditions();
    if (count < 0) return false;
    flag = count > 0 ? 1 : 0;
    return true;
}

bool CanvasFileHasExternalItems(const ZTString& path, int32_t& flag) {
    try {
        ZTDB db;
        db.Open(kDBKindSQLite, path, 1);
        int32_t found = 0;
        const bool ok = QueryCanvasItemsHoldMethod(db, found);
        db.Close();
        if (ok) flag = found;
        return ok;
    } catch (...) {
        return false;
    }
}

void InstallCanvasExternalItemsTest() { SetCanvasExternalItemsTest(CanvasFileHasExternalItems); }

} // namespace Zantor
