/*
 * Holds the texts, identity and times of one document row and copies strings at its boundary, so a
 * caller that changes its own string object does not change the stored one. A text that was never
 * set is a null pointer, and the first store creates the string. Both SetIdentity and both
 * GetIdentity forms go through CopyIdentity, while Identity() hands out the stored values
 * themselves. Times are kept as local time and converted on the way in or out on request.
 */
#include "framework/library/document/ZTDocumentModifier.h"

#include "framework/library/catalog/ZTCatalogDateTime.h"

namespace Zantor {

namespace {

// Null stays null, so an unset field is not turned into an empty text.
std::shared_ptr<ZTString> CopyOf(const std::shared_ptr<ZTString>& text) {
    return text ? std::make_shared<ZTString>(*text) : nullptr;
}

} // namespace

SDocumentIdentity CopyIdentity(const SDocumentIdentity& ids) {
    // This assignment brings the numbers over but still shares the three string pointers; the
    // lines below replace each with a copy.
    SDocumentIdentity out = ids;
    out.catalogUuid = CopyOf(ids.catalogUuid);
    out.documentUuid = CopyOf(ids.documentUuid);
    out.parentUuid = CopyOf(ids.parentUuid);
    return out;
}

ZTDocumentModifier::ZTDocumentModifier() = default;

ZTDocumentModifier::ZTDocumentModifier(const ZTDocumentModifier& other)
    : m_elementId(other.m_elementId),
      m_path(CopyOf(other.m_path)),
      m_documentPath(CopyOf(other.m_documentPath)),
      m_name(CopyOf(other.m_name)),
      m_ids(CopyIdentity(other.m_ids)),
      m_createTime(other.m_createTime),
      m_updateTime(other.m_updateTime) {}

ZTDocumentModifier::~ZTDocumentModifier() = default;

// The result tells an unset field (0) from one holding an empty text (1).
int32_t ZTDocumentModifier::CopyOut(const std::shared_ptr<ZTString>& field, ZTString& out) {
    if (!field) return 0;
    out = *field;
    return 1;
}

void ZTDocumentModifier::Store(std::shared_ptr<ZTString>& field, const ZTString& text) {
    // Allocates on the first store; later stores overwrite the same object.
    if (!field) field = std::make_shared<ZTString>();
    *field = text;
}

void ZTDocumentModifier::GetIdentity(std::shared_ptr<ZTString>& catalogUuid, uint32_t& catalogContentId,
                                     uint32_t& catalogUserId, std::shared_ptr<ZTString>& documentUuid,
                                     uint32_t& documentContentId, uint32_t& documentUserId,
                                     std::shared_ptr<ZTString>& parentUuid) const {
    const SDocumentIdentity ids = CopyIdentity(m_ids);
    catalogUuid = ids.catalogUuid;
    catalogContentId = ids.catalogContentId;
    catalogUserId = ids.catalogUserId;
    documentUuid = ids.documentUuid;
    documentContentId = ids.documentContentId;
    documentUserId = ids.documentUserId;
    parentUuid = ids.parentUuid;
}

void ZTDocumentModifier::SetIdentity(const std::shared_ptr<ZTString>& catalogUuid, uint32_t catalogContentId,
                                     uint32_t catalogUserId, const std::shared_ptr<ZTString>& documentUuid,
                                     uint32_t documentContentId, uint32_t documentUserId,
                                     const std::shared_ptr<ZTString>& parentUuid) {
    // These pointers are still the caller's; the copying happens in the overload called last.
    SDocumentIdentity ids;
    ids.catalogUuid = catalogUuid;
    ids.catalogContentId = catalogContentId;
    ids.catalogUserId = catalogUserId;
    ids.documentUuid = documentUuid;
    ids.documentContentId = documentContentId;
    ids.documentUserId = documentUserId;
    ids.parentUuid = parentUuid;
    SetIdentity(ids);
}

void ZTDocumentModifier::GetCreateTime(SDateTime& out, bool toUTC) const {
    out = m_createTime;
    // Converts the caller's copy, so the stored time stays local.
    if (toUTC) LocalToUniversalDateTime(out);
}

void ZTDocumentModifier::GetUpdateTime(SDateTime& out, bool toUTC) const {
    out = m_updateTime;
    if (toUTC) LocalToUniversalDateTime(out);
}

void ZTDocumentModifier::SetCreateTime(const SDateTime& time, bool fromUTC) {
    m_createTime = time;
    if (fromUTC) UniversalToLocalDateTime(m_createTime);
}

void ZTDocumentModifier::SetUpdateTime(const SDateTime& time, bool fromUTC) {
    m_updateTime = time;
    if (fromUTC) UniversalToLocalDateTime(m_updateTime);
}

} // namespace Zantor
