#pragma once
// One "MaterialModifier" row in memory. Its kind, fixed at construction, says whether it describes a
// material of a catalog (identifiers and two times) or a material file (uuid bytes, content type, one
// time); the fields of the other kind are never used. Times are local wall-clock times.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

class ZTUuid;
struct SCatalogInfo;

// The record id of a record that is not stored.
constexpr int32_t kMaterialNoRecord = int32_t(0x80000000u);

// The seven identity values of a catalog record, in the order the accessors take them.
struct SMaterialCatalogIds {
    std::shared_ptr<ZTString> catalogUuid;
    uint32_t catalogContentId = 0;
    uint32_t catalogUserId = 0;
    std::shared_ptr<ZTString> materialUuid;
    uint32_t materialContentId = 0;
    uint32_t materialUserId = 0;
    std::shared_ptr<ZTString> parentUuid;
};

class ZTMaterialModifier {
public:
    // Kind 0 makes a file record, any other value a catalog record.
    explicit ZTMaterialModifier(int32_t kind);
    ZTMaterialModifier(const ZTMaterialModifier& other);
    ZTMaterialModifier& operator=(const ZTMaterialModifier&) = delete;
    virtual ~ZTMaterialModifier();

    bool IsCatalogRecord() const noexcept { return m_kind != 0; }
    int32_t GetKind() const noexcept { return m_kind; }

    int32_t GetRecordId() const noexcept { return m_recordId; }
    void SetRecordId(int32_t id) noexcept { m_recordId = id; }

    void SetPath(const ZTString& path, int32_t pathType);
    // False leaves out untouched.
    bool GetPath(ZTString& out) const;
    const std::shared_ptr<ZTString>& GetPathText() const noexcept { return m_path; }
    int32_t GetPathType() const noexcept { return m_pathType; }

    void SetName(const ZTString& name) { Store(m_name, name); }
    void SetNaturalName(const ZTString& name) { Store(m_naturalName, name); }
    int32_t GetName(ZTString& out) const;
    int32_t GetNaturalName(ZTString& out) const;

    // File records only: a catalog record ignores the setters and answers 0.
    void SetUuid(const ZTUuid& uuid);
    void SetUuidData(const ZTData& data);
    int32_t GetUuidData(ZTData& out) const;
    void SetContentType(int32_t type);
    int32_t GetContentType() const noexcept { return IsCatalogRecord() ? 0 : m_contentType; }

    // Works on both kinds; texts are deep copies, null stays null.
    void SetCatalogIds(std::shared_ptr<ZTString> catalogUuid, uint32_t catalogContentId, uint32_t catalogUserId,
                       std::shared_ptr<ZTString> materialUuid, uint32_t materialContentId, uint32_t materialUserId,
                       std::shared_ptr<ZTString> parentUuid);
    void SetCatalogIds(const SMaterialCatalogIds& ids);
    void GetCatalogIds(std::shared_ptr<ZTString>& catalogUuid, uint32_t& catalogContentId, uint32_t& catalogUserId,
                       std::shared_ptr<ZTString>& materialUuid, uint32_t& materialContentId,
                       uint32_t& materialUserId, std::shared_ptr<ZTString>& parentUuid) const;
    SMaterialCatalogIds GetCatalogIds() const;
    // The stored identity, without copies.
    const SMaterialCatalogIds& CatalogIds() const noexcept { return m_ids; }

    // Catalog records only; with toUTC the local time is converted, a failed conversion keeping it.
    void GetCreateTime(SDateTime& out, bool toUTC) const;
    void SetCreateTime(const SDateTime& time, bool fromUTC);
    // The catalog update time of a catalog record, the file time of a file record.
    void GetUpdateTime(SDateTime& out, bool toUTC) const;
    void SetUpdateTime(const SDateTime& time, bool fromUTC);

private:
    static void Store(std::shared_ptr<ZTString>& field, const ZTString& text);

    int32_t m_recordId = kMaterialNoRecord;
    std::shared_ptr<ZTString> m_path;
    int32_t m_pathType = 0;
    std::shared_ptr<ZTString> m_name;
    std::shared_ptr<ZTString> m_naturalName;
    std::shared_ptr<ZTData> m_uuidData;
    int32_t m_contentType = 0;
    SDateTime m_fileUpdateTime;
    SMaterialCatalogIds m_ids;
    SDateTime m_createTime;
    SDateTime m_catalogUpdateTime;
    int32_t m_kind;
};

// The identity values that a package's facts declare (no parent), the texts copied.
SMaterialCatalogIds MakeMaterialCatalogIds(const SCatalogInfo& info);

} // namespace Zantor
