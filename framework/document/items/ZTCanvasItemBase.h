#pragma once
// A medium a document's layers use (a sound, movie, image, pose, motion, 3D model or another project),
// kept in the document's item bank under a UUID as one "CanvasItem" row. The base holds what every kind
// shares: caption, thumbnail, how the medium is held (an outside path, a temporary file of the document,
// bytes, a live object), the common columns, the stored form of outside paths and the temporary files.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "framework/db/ZTElement.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Velkor {
class VKDUuid;
}

namespace Zantor {

class ZTCanvas3DModelBank;
class ZTCanvasItemBank;
class ZTCanvasItemBinary;
class ZTDB;
class ZTDBTable;
class ZTDBTableRow;
class ZTVOffscreen;

// Kind codes of GetKindCode.
constexpr int32_t kCanvasItem3DCharacter = 1;
constexpr int32_t kCanvasItem3DSmallObject = 2;
constexpr int32_t kCanvasItem3DRoom = 3;
constexpr int32_t kCanvasItemMotion = 7;
constexpr int32_t kCanvasItemPose = 8;
constexpr int32_t kCanvasItemAudio = 9;
constexpr int32_t kCanvasItemMovie = 10;
constexpr int32_t kCanvasItemImage = 11;
constexpr int32_t kCanvasItemQuilProject = 12;

// Hold methods.
constexpr int32_t kHoldNone = 0;
constexpr int32_t kHoldExternalFilePath = 1;
constexpr int32_t kHoldInternalFilePath = 2;
constexpr int32_t kHoldMemoryData = 3;
constexpr int32_t kHoldInstance = 4;

// Forms of "ItemExternalFilePath" ("ItemExternalFilePathType").
constexpr int32_t kItemPathAbsolute = 1;
constexpr int32_t kItemPathRelative = 2;
constexpr int32_t kItemPathAbsoluteMasked = 3;
constexpr int32_t kItemPathRelativeMasked = 4;

// XOR-ed onto every unit of the masked path forms; fixed, so that every file of the format reads back.
constexpr uint16_t kItemPathMask = 0x5A3C;

extern const ZTString kCanvasItemTable;  // "CanvasItem"
// Kind columns several kinds write, and the hold-method name of internally held items.
extern const ZTString kItemFileExtensionColumn, kItemBinaryIndexColumn, kItemExternalPathColumn,
    kItemExternalPathTypeColumn, kInternalFilePathName, kExternalFilePathName, kHoldNoneName;

// A live object an item can hold; Copy gives a new one of its own.
class ZTCanvasItemInstance {
public:
    virtual ~ZTCanvasItemInstance() = default;
    virtual std::unique_ptr<ZTCanvasItemInstance> Copy() const = 0;
};

struct SCanvasItemDataHolder {
    using Data = std::variant<ZTString, std::shared_ptr<ZTData>, std::unique_ptr<ZTCanvasItemInstance>>;

    int32_t method = kHoldNone;
    Data data;
    ZTString extension;  // without the dot

    void SetExternalFilePath(const ZTString& path);
    // Only when something stands at the path; otherwise nothing changes.
    void SetInternalFilePath(const ZTString& path);
    void SetMemoryData(const std::shared_ptr<ZTData>& bytes, const ZTString& ext);
    void SetInstance(const ZTCanvasItemInstance& instance);
    // The path alternative; std::bad_variant_access when the data is another one.
    const ZTString& GetPath() const { return std::get<ZTString>(data); }
};

class ZTCanvasItemBase : public ZTElement {
public:
    ZTCanvasItemBase(const ZTElementConstruction& construction, const ZTString& kindName);
    ~ZTCanvasItemBase() override;

    std::shared_ptr<ZTElement> GetSelf() override { return m_self.lock(); }
    std::shared_ptr<ZTCanvasItemBase> GetSelfItem() { return m_self.lock(); }
    void SetSelf(const std::shared_ptr<ZTCanvasItemBase>& self) { m_self = self; }
    // The binary element goes and comes back with the item.
    void MarkRemoved() override;
    void UnmarkRemoved() override;
    // Raises the change count, then tells the bank.
    void NotifyChanged() override;

    virtual bool EmbedExternalFile() { return false; }
    virtual bool GetModelUuid(Velkor::VKDUuid&) { return false; }
    // A new item of the same kind for the target bank, or nothing.
    virtual std::shared_ptr<ZTCanvasItemBase> Clone(const std::shared_ptr<ZTCanvasItemBank>& target,
                                                    const std::shared_ptr<ZTCanvasItemBank>& source) = 0;
    virtual bool AttachToModelBank(const std::shared_ptr<ZTCanvas3DModelBank>&) { return false; }
    virtual bool DetachFromModelBank(const std::shared_ptr<ZTCanvas3DModelBank>&) { return false; }
    // The kind's own columns of the item's attached row.
    virtual bool WriteKindData(ZTDB& db, ZTDBTableRow& row, bool copy) = 0;
    virtual bool CreateInstanceCopy(std::unique_ptr<ZTCanvasItemInstance>&) { return false; }

    const ZTString& GetKindName() const { return m_kindName; }
    int32_t GetKindCode() const;
    int32_t GetHoldMethod() const { return m_holder.method; }
    ZTString GetHoldMethodName() const;
    const ZTString& GetFileExtension() const { return m_holder.extension; }
    const ZTString& GetCaption() const { return m_caption; }
    void SetCaption(const ZTString& caption) { m_caption = caption; }
    const std::shared_ptr<ZTVOffscreen>& GetThumbnail() const { return m_thumbnail; }
    void SetThumbnail(const std::shared_ptr<ZTVOffscreen>& thumbnail) { m_thumbnail = thumbnail; }
    uint32_t GetRegisteredDirect() const { return m_registeredDirect; }
    void SetRegisteredDirect(uint32_t flag) { m_registeredDirect = flag; }
    int32_t GetChangeCount() const { return m_changeCount; }
    const ZTString& GetHoldMethodOverride() const { return m_holdMethodOverride; }
    void SetHoldMethodOverride(const ZTString& text) { m_holdMethodOverride = text; }
    // The row read holds the hold-method cell as it is (whatever its value): its own row is saved without it.
    void KeepStoredHoldMethod() { m_keepStoredHoldMethod = true; }
    const SCanvasItemDataHolder& GetDataHolder() const { return m_holder; }

    void SetExternalFilePath(const ZTString& path) { m_holder.SetExternalFilePath(path); }
    void SetMemoryData(const std::shared_ptr<ZTData>& bytes, const ZTString& ext) { m_holder.SetMemoryData(bytes, ext); }
    void SetInstance(const ZTCanvasItemInstance& instance) { m_holder.SetInstance(instance); }
    // Keeps a relative path ("." or ".." first) as the one to store again; ignores others.
    void RememberRelativePath(const ZTString& path);
    const ZTString& GetRelativeExternalPath() const { return m_relativePath; }

    bool GetExternalFilePath(ZTString& out) const;
    bool GetInternalFilePath(ZTString& out) const;
    bool GetMemoryData(std::shared_ptr<ZTData>& out) const;
    bool GetInstance(std::unique_ptr<ZTCanvasItemInstance>& out) const;
    // The relative text as read, else the held path.
    bool GetExternalFilePathForSave(ZTString& out) const;
    // The internal file when it lies in the temporary folder; else false and an empty path.
    bool GetTemporaryFilePath(ZTString& out) const;
    // Hold a temporary copy of a file, or a temporary file of the bytes; false changes nothing.
    bool SetInternalFileByCopy(const ZTString& path, const ZTString& ext);
    bool SetInternalFileFromData(const ZTData& bytes, const ZTString& ext);

    std::shared_ptr<ZTCanvasItemBinary> GetBinaryElement();
    bool WriteBinaryData(ZTDB& db, bool copy);
    // False when the stored bytes are not found or no temporary file of them could be made: the item then
    // holds nothing.
    bool LoadBinaryData(ZTDB& db, uint32_t binaryMainId, const ZTString& ext);
    // A save into the item's own row while it holds the file its stored bytes were loaded into leaves the
    // stored extension as it is: that file's name may not carry it.
    bool KeepsStoredExtension(bool copy) const;

    // Caption, thumbnail, flag and held medium onto a new item (an internal file gets a copy of its own).
    void CopyTo(const std::shared_ptr<ZTCanvasItemBase>& target);

    void WriteItemRow(ZTDB& db, ZTDBTable& table, ZTDBTableRow& row, bool added, const ZTString& uuid,
                      uint32_t next);
    struct SCommonColumns {
        ZTString uuid, kind, caption, holdMethod;
        std::shared_ptr<ZTVOffscreen> thumbnail;
        uint32_t registeredDirect = 0;
        uint32_t next = 0;
    };
    static void ReadItemRow(ZTDBTableRow& row, SCommonColumns& out);

    // The path an item stores as "ItemExternalFilePath"/"...Type" (1 to 4) names, relative forms resolved
    // against the document's folder; empty for other types or when no document path is known. A relative
    // form is remembered for the next save.
    ZTString ResolveStoredPath(const ZTData& bytes, int32_t type);
    // Queues the stored form of GetExternalFilePathForSave; false when there is none.
    bool QueueExternalPathForSave(ZTDBTableRow& row) const;

protected:
    SCanvasItemDataHolder m_holder;

private:
    ZTString m_kindName;
    ZTString m_caption;
    std::shared_ptr<ZTVOffscreen> m_thumbnail;
    uint32_t m_registeredDirect = 0;
    std::weak_ptr<ZTCanvasItemBase> m_self;
    int32_t m_changeCount = 0;
    std::shared_ptr<ZTCanvasItemBinary> m_binary;
    ZTString m_relativePath;
    ZTString m_loadedFile;
    ZTString m_holdMethodOverride;
    bool m_keepStoredHoldMethod = false;
};

std::shared_ptr<ZTElementScheme> DeclareCanvasItemScheme(ZTElementSchemeArray& schemes);

// Makes an item of kind T for a bank: scheme found through the bank, self reference set. Empty when the
// bank's file has no "CanvasItem" scheme and required is set.
// The "CanvasItem" scheme of the file the bank belongs to; empty when it declares none.
std::shared_ptr<ZTElementScheme> CanvasItemSchemeOf(const std::shared_ptr<ZTElement>& bank);

template <class T, class B, class... A>
std::shared_ptr<T> MakeCanvasItem(const std::shared_ptr<B>& bank, uint32_t mainId, bool required, A&&... args) {
    const std::shared_ptr<ZTElement> owner = bank;
    auto scheme = CanvasItemSchemeOf(owner);
    if (!scheme && required) return nullptr;
    auto item = std::make_shared<T>(ZTElementConstruction{scheme, owner, mainId}, std::forward<A>(args)...);
    item->SetSelf(item);
    return item;
}

// The longest extension a work file takes from an item.
constexpr size_t kMaxItemExtensionLength = 16;
// 1 to kMaxItemExtensionLength units of A-Z, a-z, 0-9, "_" and "-": what may end a work file's name.
bool IsAcceptedItemExtension(const ZTString& ext);
// The stored "ItemFileExtension" when accepted, else the kind's first extension (a null-ended list).
ZTString StoredItemExtension(const ZTString& stored, const char* const* kindExtensions);

// Temporary item files, each made at once, exclusively, for the user alone, under "<title>_<n>.<ext>" in
// the temporary folder; an extension that is not accepted is left off.
bool MakeTempFilePath(const ZTString& title, const ZTString& ext, ZTString& out);
// A copy of a regular file; an empty extension keeps the source's. False leaves nothing behind.
bool CopyToTempFile(const ZTString& source, const ZTString& ext, ZTString& out);
bool WriteTempFile(const ZTData& bytes, const ZTString& ext, ZTString& out);
bool IsInTempFolder(const ZTString& path);
// A regular file read whole; false for anything else or a failed read.
bool ReadFileData(const ZTString& path, ZTData& out);
ZTData EncodeItemPath(const ZTString& path, bool masked);
ZTString DecodeItemPath(const ZTData& bytes, bool masked);

// Whether an open document holds items kept by outside path; false when the question cannot be answered.
bool QueryCanvasItemsHoldMethod(ZTDB& db, int32_t& flag);
bool CanvasFileHasExternalItems(const ZTString& path, int32_t& flag);
// Gives the cloud upload CanvasFileHasExternalItems as its test of the documents it sends; at start-up.
void InstallCanvasExternalItemsTest();

} // namespace Zantor
