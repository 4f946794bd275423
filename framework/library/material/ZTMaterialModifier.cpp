/*
 * Holds the stored form of a material record, in one of two kinds: a catalog record with
 * identifiers and a creation time, or a file record with uuid data and a content type.
 * IsCatalogRecord decides which fields an accessor touches, and several setters ignore a call that
 * does not fit the kind. Optional texts are shared_ptr fields where null means unset, and they are
 * duplicated on the way in and out so that records do not share strings. Times are kept as local
 * time and converted on request.
 */
#include "framework/library/material/ZTMaterialModifier.h"

#include "framework/foundation/ZTUuid.h"
#include "framework/library/catalog/SCatalogInfo.h"
#include "framework/library/catalog/ZTCatalogDateTime.h"

namespace Zantor {

namespace {

std::shared_ptr<ZTString> CopyText(const std::shared_ptr<ZTString>& text) {
    return text ? std::make_shared<ZTString>(*text) : nullptr;
}

// Held times are local. In a zone two hours ahead of UTC, 09:00 written with fromUTC is stored as
// 11:00; reading it with toUTC gives 09:00 again, and without it 11:00.
void ReadTime(SDateTime& out, const SDateTime& held, bool toUTC) {
    out = held;
    if (toUTC) LocalToUniversalDateTime(out);
}

void WriteTime(SDateTime& field, const SDateTime& time, bool fromUTC) {
    field = time;
    if (fromUTC) UniversalToLocalDateTime(field);
}

} // namespace

ZTMaterialModifier::ZTMaterialModifier(int32_t kind) : m_kind(kind) {}

// Copies the fields that belong to the record's kind and leaves the others at their defaults. The
// kind is set in the initializer list, so it is in place before the body branches on it. Strings
// and uuid data are duplicated, which keeps later changes to one record out of the other.
ZTMaterialModifier::ZTMaterialModifier(const ZTMaterialModifier& other)
    : m_recordId(other.m_recordId), m_kind(other.m_kind) {
    // The path type is copied together with the path; without a path it keeps its default.
    if (other.m_path) SetPath(*other.m_path, other.m_pathType);
    m_name = CopyText(other.m_name);
    m_naturalName = CopyText(other.m_naturalName);
    if (IsCatalogRecord()) {
        m_createTime = other.m_createTime;
        m_catalogUpdateTime = other.m_catalogUpdateTime;
        SetCatalogIds(other.m_ids);
    } else {
        if (other.m_uuidData) m_uuidData = std::make_shared<ZTData>(other.m_uuidData->GetBytes(), other.m_uuidData->GetSize());
        m_contentType = other.m_contentType;
        m_fileUpdateTime = other.m_fileUpdateTime;
    }
}

ZTMaterialModifier::~ZTMaterialModifier() = default;

// Overwrites an existing string in place, so anybody holding the same pointer would see the new
// text. The fields must therefore not share their strings with other records.
void ZTMaterialModifier::Store(std::shared_ptr<ZTString>& field, const ZTString& text) {
    if (field)
        *field = text;
    else
        field = std::make_shared<ZTString>(text);
}

void ZTMaterialModifier::SetPath(const ZTString& path, int32_t pathType) {
    Store(m_path, path);
    m_pathType = pathType;
}

// When no path is set the result is false and out is left untouched. The name getters below follow
// the same rule with 0 and 1.
bool ZTMaterialModifier::GetPath(ZTString& out) const {
    if (!m_path) return false;
    out = *m_path;
    return true;
}

int32_t ZTMaterialModifier::GetName(ZTString& out) const {
    if (!m_name) return 0;
    out = *m_name;
    return 1;
}

int32_t ZTMaterialModifier::GetNaturalName(ZTString& out) const {
    if (!m_naturalName) return 0;
    out = *m_naturalName;
    return 1;
}

// Passes the raw bytes to SetUuidData, so on a catalog record this call has no effect either.
void ZTMaterialModifier::SetUuid(const ZTUuid& uuid) {
    const auto& bytes = uuid.GetBytes();
    SetUuidData(ZTData(bytes.data(), int32_t(bytes.size())));
}

// Ignored for catalog records, which are identified through m_ids. For a file record the bytes are
// copied, so the caller may release its data afterwards.
void ZTMaterialModifier::SetUuidData(const ZTData& data) {
    if (IsCatalogRecord()) return;
    m_uuidData = std::make_shared<ZTData>(data.GetBytes(), data.GetSize());
}

// Returns 0 and leaves out alone both for a catalog record and for a file record that has no uuid
// data yet.
int32_t ZTMaterialModifier::GetUuidData(ZTData& out) const {
    if (IsCatalogRecord() || !m_uuidData) return 0;
    out.Assign(m_uuidData->GetBytes(), m_uuidData->GetSize());
    return 1;
}

void ZTMaterialModifier::SetContentType(int32_t type) {
    if (!IsCatalogRecord()) m_contentType = type;
}

// Replaces the whole set at once: a null text clears that identifier, it does not keep the old
// one. The kind of the record is not checked.
void ZTMaterialModifier::SetCatalogIds(std::shared_ptr<ZTString> catalogUuid, uint32_t catalogContentId,
                                       uint32_t catalogUserId, std::shared_ptr<ZTString> materialUuid,
                                       uint32_t materialContentId, uint32_t materialUserId,
                                       std::shared_ptr<ZTString> parentUuid) {
    m_ids.catalogUuid = CopyText(catalogUuid);
    m_ids.catalogContentId = catalogContentId;
    m_ids.catalogUserId = catalogUserId;
    m_ids.materialUuid = CopyText(materialUuid);
    m_ids.materialContentId = materialContentId;
    m_ids.materialUserId = materialUserId;
    m_ids.parentUuid = CopyText(parentUuid);
}

void ZTMaterialModifier::SetCatalogIds(const SMaterialCatalogIds& ids) {
    // The order has to match the parameter list exactly. The content and user ids share the type
    // uint32_t, so the compiler would accept them swapped.
    SetCatalogIds(ids.catalogUuid, ids.catalogContentId, ids.catalogUserId, ids.materialUuid, ids.materialContentId,
                  ids.materialUserId, ids.parentUuid);
}

// Overwrites all seven outputs; an identifier that is not set comes back as null. The texts are
// copies the caller may change freely.
void ZTMaterialModifier::GetCatalogIds(std::shared_ptr<ZTString>& catalogUuid, uint32_t& catalogContentId,
                                       uint32_t& catalogUserId, std::shared_ptr<ZTString>& materialUuid,
                                       uint32_t& materialContentId, uint32_t& materialUserId,
                                       std::shared_ptr<ZTString>& parentUuid) const {
    catalogUuid = CopyText(m_ids.catalogUuid);
    catalogContentId = m_ids.catalogContentId;
    catalogUserId = m_ids.catalogUserId;
    materialUuid = CopyText(m_ids.materialUuid);
    materialContentId = m_ids.materialContentId;
    materialUserId = m_ids.materialUserId;
    parentUuid = CopyText(m_ids.parentUuid);
}

SMaterialCatalogIds ZTMaterialModifier::GetCatalogIds() const {
    SMaterialCatalogIds ids;
    GetCatalogIds(ids.catalogUuid, ids.catalogContentId, ids.catalogUserId, ids.materialUuid, ids.materialContentId,
                  ids.materialUserId, ids.parentUuid);
    return ids;
}

// A file record has no creation time to give, so out is left as it was and the caller should
// initialize it.
void ZTMaterialModifier::GetCreateTime(SDateTime& out, bool toUTC) const {
    if (IsCatalogRecord()) ReadTime(out, m_createTime, toUTC);
}

void ZTMaterialModifier::SetCreateTime(const SDateTime& time, bool fromUTC) {
    if (IsCatalogRecord()) WriteTime(m_createTime, time, fromUTC);
}

// Works for both kinds, each with its own field, unlike the creation time.
void ZTMaterialModifier::GetUpdateTime(SDateTime& out, bool toUTC) const {
    ReadTime(out, IsCatalogRecord() ? m_catalogUpdateTime : m_fileUpdateTime, toUTC);
}

void ZTMaterialModifier::SetUpdateTime(const SDateTime& time, bool fromUTC) {
    // Both members have the same type, so the conditional yields the chosen member itself and
    // WriteTime changes it in place. A conversion in either branch would stop the reference from
    // binding.
    WriteTime(IsCatalogRecord() ? m_catalogUpdateTime : m_fileUpdateTime, time, fromUTC);
}

// In info, contentId and userId belong to the catalog, while uuid, elementId and elementUserId
// belong to the material. The texts are duplicated, so the result does not depend on the lifetime
// of info. parentUuid is not filled and stays null.
SMaterialCatalogIds MakeMaterialCatalogIds(const SCatalogInfo& info) {
    SMaterialCatalogIds ids;
    ids.catalogUuid = info.catalogUuid ? std::make_shared<ZTString>(*info.catalogUuid) : nullptr;
    ids.catalogContentId = uint32_t(info.contentId);
    ids.catalogUserId = uint32_t(info.userId);
    ids.materialUuid = info.uuid ? std::make_shared<ZTString>(*info.uuid) : nullptr;
    ids.materialContentId = uint32_t(info.elementId);
    ids.materialUserId = uint32_t(info.elementUserId);
    return ids;
}

} // namespace Zantor
