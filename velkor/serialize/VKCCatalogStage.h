/*
 * Presents a stage as a node list in the record m_info plus five group pointers held beside it.
 * Node data goes through the record and respects the lock; the groups have no setter and change
 * only when TakeGroupsOf runs at the end of a whole-item load. LoadFromData therefore replaces the
 * record and leaves the groups as they are.
 */
#pragma once
// The stage item: its nodes and five groups (angles, forms, layouts, movables, situations) that live as
// long as the stage. Loading a whole stage gives it the loaded stage's groups.
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerializeStage.h"

namespace Velkor {

class VKCCatalogStage final : public VKCCatalogItemBaseT<VKICatalogStage, VKDCatalogInfoStage, kCatalogKindStage> {
public:
    // Unlocked, no nodes, five empty unlocked groups.
    static boost::intrusive_ptr<VKCCatalogStage> Create() { return boost::intrusive_ptr<VKCCatalogStage>(new VKCCatalogStage); }

    std::vector<VKDPresetNode> GetNodeData() const override { return m_info.nodeData; }
    void SetNodeData(const std::vector<VKDPresetNode>& nodes) override {
        if (!m_locked) m_info.SetNodeData(nodes);
    }
    VKDCatalogGroupPtr<VKICatalogAngle> GetAngles() const override { return m_angles; }
    VKDCatalogGroupPtr<VKICatalogForm> GetForms() const override { return m_forms; }
    VKDCatalogGroupPtr<VKICatalogLayout> GetLayouts() const override { return m_layouts; }
    VKDCatalogGroupPtr<VKICatalogMovable> GetMovables() const override { return m_movables; }
    VKDCatalogGroupPtr<VKICatalogSituation> GetSituations() const override { return m_situations; }

private:
    VKCCatalogStage() = default;

    // The reference form of dynamic_cast throws std::bad_cast for an item of another class, so
    // there is no null to check. All five pointers have to be taken: one left out would keep the
    // old stage's group beside the newly loaded ones.
    void TakeGroupsOf(const VKCCatalogItemBaseT& loaded) override {
        const auto& stage = dynamic_cast<const VKCCatalogStage&>(loaded);
        m_angles = stage.m_angles;
        m_forms = stage.m_forms;
        m_layouts = stage.m_layouts;
        m_movables = stage.m_movables;
        m_situations = stage.m_situations;
    }

    // Member initialisers give each stage its groups before Create returns, so the getters need no
    // load first.
    VKDCatalogGroupPtr<VKICatalogAngle> m_angles = VKCCatalogGroupT<VKICatalogAngle>::Create(kCatalogKindAngle);
    VKDCatalogGroupPtr<VKICatalogForm> m_forms = VKCCatalogGroupT<VKICatalogForm>::Create(kCatalogKindForm);
    VKDCatalogGroupPtr<VKICatalogLayout> m_layouts = VKCCatalogGroupT<VKICatalogLayout>::Create(kCatalogKindLayout);
    VKDCatalogGroupPtr<VKICatalogMovable> m_movables = VKCCatalogGroupT<VKICatalogMovable>::Create(kCatalogKindMovable);
    VKDCatalogGroupPtr<VKICatalogSituation> m_situations =
        VKCCatalogGroupT<VKICatalogSituation>::Create(kCatalogKindSituation);
};

} // namespace Velkor
