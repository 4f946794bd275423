#pragma once
// The 3D object item: its 3D item and four groups that live as long as the object (forms, alignments,
// movables, motions). Loading a whole object gives it the loaded object's groups.
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerialize3DObject.h"

namespace Velkor {

class VKCCatalog3DObject final
    : public VKCCatalogItemBaseT<VKICatalog3DObject, VKDCatalogInfo3DObject, kCatalogKind3DObject> {
public:
    // Unlocked, a default 3D item and four empty unlocked groups.
    static boost::intrusive_ptr<VKCCatalog3DObject> Create() {
        return boost::intrusive_ptr<VKCCatalog3DObject>(new VKCCatalog3DObject);
    }

    VKDPreset3DItem Get3DItem() const override { return m_info.item; }
    void Set3DItem(const VKDPreset3DItem& item) override {
        if (!m_locked) m_info.item = item;
    }
    VKDCatalogGroupPtr<VKICatalogForm> GetForms() const override { return m_forms; }
    VKDCatalogGroupPtr<VKICatalogAlignment> GetAlignments() const override { return m_alignments; }
    VKDCatalogGroupPtr<VKICatalogMovable> GetMovables() const override { return m_movables; }
    VKDCatalogGroupPtr<VKICatalogMotion> GetMotions() const override { return m_motions; }

private:
    VKCCatalog3DObject() = default;

    void TakeGroupsOf(const VKCCatalogItemBaseT& loaded) override {
        const auto& object = dynamic_cast<const VKCCatalog3DObject&>(loaded);
        m_forms = object.m_forms;
        m_alignments = object.m_alignments;
        m_movables = object.m_movables;
        m_motions = object.m_motions;
    }

    VKDCatalogGroupPtr<VKICatalogForm> m_forms = VKCCatalogGroupT<VKICatalogForm>::Create(kCatalogKindForm);
    VKDCatalogGroupPtr<VKICatalogAlignment> m_alignments =
        VKCCatalogGroupT<VKICatalogAlignment>::Create(kCatalogKindAlignment);
    VKDCatalogGroupPtr<VKICatalogMovable> m_movables = VKCCatalogGroupT<VKICatalogMovable>::Create(kCatalogKindMovable);
    VKDCatalogGroupPtr<VKICatalogMotion> m_motions = VKCCatalogGroupT<VKICatalogMotion>::Create(kCatalogKindMotion);
};

} // namespace Velkor
