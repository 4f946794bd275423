#pragma once
// One "DocumentModifier" row in memory: what the row writer stores, what the row reader fills in, and the
// element id that links the document's other rows. A plain value: no lock, no database access. Times are
// local wall-clock times.
#include <cstdint>
#include <memory>

#include "framework/foundation/ZTClock.h"
#include "framework/foundation/ZTString.h"

namespace Zantor {

// The element id of a record linked to no row.
constexpr int32_t kDocumentNoElement = int32_t(0x80000000u);

// The seven identity values of a document, in the order the accessors take them.
struct SDocumentIdentity {
    std::shared_ptr<ZTString> catalogUuid;
    uint32_t catalogContentId = 0;
    uint32_t catalogUserId = 0;
    std::shared_ptr<ZTString> documentUuid;
    uint32_t documentContentId = 0;
    uint32_t documentUserId = 0;
    std::shared_ptr<ZTString> parentUuid;
};

// The same values with every text a fresh copy (null stays null).
SDocumentIdentity CopyIdentity(const SDocumentIdentity& ids);

class ZTDocumentModifier {
public:
    ZTDocumentModifier();
    // Shares no string with its source.
    ZTDocumentModifier(const ZTDocumentModifier& other);
    ZTDocumentModifier& operator=(const ZTDocumentModifier&) = delete;
    virtual ~ZTDocumentModifier();

    int32_t GetElementId() const noexcept { return m_elementId; }
    void SetElementId(int32_t id) noexcept { m_elementId = id; }

    // 0, out untouched, when the field is unset.
    int32_t GetPath(ZTString& out) const { return CopyOut(m_path, out); }
    int32_t GetDocumentPath(ZTString& out) const { return CopyOut(m_documentPath, out); }
    int32_t GetName(ZTString& out) const { return CopyOut(m_name, out); }
    void SetPath(const ZTString& path) { Store(m_path, path); }
    void SetDocumentPath(const ZTString& path) { Store(m_documentPath, path); }
    void SetName(const ZTString& name) { Store(m_name, name); }

    void GetIdentity(std::shared_ptr<ZTString>& catalogUuid, uint32_t& catalogContentId, uint32_t& catalogUserId,
                     std::shared_ptr<ZTString>& documentUuid, uint32_t& documentContentId,
                     uint32_t& documentUserId, std::shared_ptr<ZTString>& parentUuid) const;
    void SetIdentity(const std::shared_ptr<ZTString>& catalogUuid, uint32_t catalogContentId, uint32_t catalogUserId,
                     const std::shared_ptr<ZTString>& documentUuid, uint32_t documentContentId,
                     uint32_t documentUserId, const std::shared_ptr<ZTString>& parentUuid);
    SDocumentIdentity GetIdentity() const { return CopyIdentity(m_ids); }
    void SetIdentity(const SDocumentIdentity& ids) { m_ids = CopyIdentity(ids); }
    // The stored values themselves, for the row writer.
    const SDocumentIdentity& Identity() const noexcept { return m_ids; }

    // With toUTC the copy is converted to universal time.
    void GetCreateTime(SDateTime& out, bool toUTC) const;
    void GetUpdateTime(SDateTime& out, bool toUTC) const;
    // With fromUTC the value is universal time and kept as local time.
    void SetCreateTime(const SDateTime& time, bool fromUTC);
    void SetUpdateTime(const SDateTime& time, bool fromUTC);

private:
    static int32_t CopyOut(const std::shared_ptr<ZTString>& field, ZTString& out);
    static void Store(std::shared_ptr<ZTString>& field, const ZTString& text);

    int32_t m_elementId = kDocumentNoElement;
    std::shared_ptr<ZTString> m_path;
    std::shared_ptr<ZTString> m_documentPath;
    std::shared_ptr<ZTString> m_name;
    SDocumentIdentity m_ids;
    SDateTime m_createTime;
    SDateTime m_updateTime;
};

} // namespace Zantor
