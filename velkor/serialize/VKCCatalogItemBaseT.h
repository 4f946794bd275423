#pragma once
// The common body of the catalog item kinds: identifier, information record (its common part first),
// thumbnail and lock, and the saves of the whole item (its kind's item table, row 0) or of its record
// alone (its kind's information table, row 0), each written to a 3D data file matching the item's kind. A load fills
// copies and changes the item only once it has succeeded.
#include <memory>

#include "framework/foundation/ZTData.h"
#include "framework/foundation/ZTException.h"
#include "velkor/core/VKCCatalogItemPool.h"
#include "velkor/serialize/VKSerializeCatalog.h"

namespace Velkor {

template <class Interface, class Info, VKDCatalogKind Kind>
class VKCCatalogItemBaseT : public VKCIntrusiveHookT<Interface>, public VKCPooledItem {
public:
    using ItemPtr = boost::intrusive_ptr<Interface>;

    VKDUuid GetUuid() const override { return m_uuid; }
    void SetUuid(const VKDUuid& uuid) override { m_uuid = uuid; }
    const VKDName& GetKindName() const override { return GetCatalogKindName(Kind); }
    VKDName GetName() const override { return m_info.base.name; }
    void SetName(const VKDName& name) override {
        if (!m_locked) m_info.base.SetName(name);
    }
    Zantor::ZTString GetComment() const override { return m_info.base.comment; }
    void SetComment(const Zantor::ZTString& comment) override {
        if (!m_locked) m_info.base.SetComment(comment);
    }
    std::shared_ptr<Zantor::ZTVOffscreen> GetThumbnail() const override { return m_thumbnail; }
    void SetThumbnail(const std::shared_ptr<Zantor::ZTVOffscreen>& thumbnail) override {
        if (!m_locked) m_thumbnail = thumbnail;
    }
    bool IsLocked() const override { return m_locked; }
    void Lock() override { m_locked = true; }

    const Info& GetInfo() const noexcept { return m_info; }

    // Under the identifier the item has now.
    void JoinItemPool() override {
        VKCCatalogItemPool::GetInstance().Register(*this, *this, m_uuid, this->ReferenceCounter());
    }

    // The whole item as row 0 of its item table.
    bool SaveToStream(VKIExportStream& stream) const {
        auto manager = serialize::CreateExporterManager();
        serialize::GetOrCreateExporter<ItemPtr>(manager)->Add(Self());
        manager->Export(stream, GetKindName());
        return true;
    }

    // Fails with ZTException code 100 when the file is of another kind, has no row 0, or holds rows the
    // item does not name or reaches out of its writer's order (links its writer never made).
    bool LoadFromStream(VKIImportStream& stream) {
        auto manager = serialize::CreateImporterManager(GetKindName());
        auto importer = serialize::GetOrCreateImporter<ItemPtr>(manager);
        manager->Import(stream);
        ItemPtr loaded;
        importer->GetObject(0, loaded);
        const auto* item = dynamic_cast<const VKCCatalogItemBaseT*>(loaded.get());
        if (!item) throw Zantor::ZTException(100, __FILE__, __LINE__, "no item of the kind in row 0");
        // A link moved to another row of its table leaves the row it named unasked for, as in a bank.
        RequireRowsAsWritten(*manager);
        m_uuid = item->m_uuid;
        m_info = item->m_info;
        m_thumbnail = item->m_thumbnail;
        TakeGroupsOf(*item);
        return true;
    }

    // The information record alone, as row 0 of its information table; the thumbnail and the
    // identifier are not stored.
    bool SaveToData(Zantor::ZTData& data) const {
        auto manager = serialize::CreateExporterManager();
        serialize::GetOrCreateExporter<Info>(manager)->Add(m_info);
        VKCBinaryExportStream stream;
        manager->Export(stream, GetKindName());
        const auto& bytes = stream.GetBytes();
        data = Zantor::ZTData(bytes.data(), int32_t(bytes.size()));
        return true;
    }

    bool LoadFromData(const Zantor::ZTData& data) {
        auto manager = serialize::CreateImporterManager(GetKindName());
        auto importer = serialize::GetOrCreateImporter<Info>(manager);
        VKCBinaryImportStream stream(data.GetBytes(), size_t(data.GetSize()));
        manager->Import(stream);
        // A copy, so that cells of -1 keep what the record held.
        Info loaded = m_info;
        importer->GetObject(0, loaded);
        m_info = std::move(loaded);
        return true;
    }

protected:
    VKCCatalogItemBaseT() = default;

    // Kinds that own groups take the loaded item's groups in place of their own.
    virtual void TakeGroupsOf(const VKCCatalogItemBaseT&) {}

    ItemPtr Self() const { return ItemPtr(const_cast<VKCCatalogItemBaseT*>(this)); }

    VKDUuid m_uuid;
    Info m_info;
    std::shared_ptr<Zantor::ZTVOffscreen> m_thumbnail;
    bool m_locked = false;
};

} // namespace Velkor
