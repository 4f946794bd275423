/*
 * Keeps all of a situation's own state in the record m_info, so either load of the base carries it
 * and no TakeGroupsOf override is needed.
 */
#pragma once
// The situation item: the angle, form and layout it uses, by identifier, and its character alignments.
#include "velkor/serialize/VKCCatalogItemBaseT.h"
#include "velkor/serialize/VKSerializeStage.h"

namespace Velkor {

class VKCCatalogSituation final
    : public VKCCatalogItemBaseT<VKICatalogSituation, VKDCatalogInfoSituation, kCatalogKindSituation> {
public:
    // Unlocked, nil identifiers, no character alignments.
    static boost::intrusive_ptr<VKCCatalogSituation> Create() {
        return boost::intrusive_ptr<VKCCatalogSituation>(new VKCCatalogSituation);
    }

    // Just the identifier is handed back; looking up the angle it names is left to the caller.
    VKDUuid GetAngleID() const override { return m_info.GetAngleId(); }
    void SetAngleID(const VKDUuid& id) override {
        if (!m_locked) m_info.SetAngleId(id);
    }
    VKDUuid GetFormID() const override { return m_info.GetFormId(); }
    void SetFormID(const VKDUuid& id) override {
        if (!m_locked) m_info.SetFormId(id);
    }
    VKDUuid GetLayoutID() const override { return m_info.GetLayoutId(); }
    void SetLayoutID(const VKDUuid& id) override {
        if (!m_locked) m_info.SetLayoutId(id);
    }
    int32_t GetCharacterAlignmentCount() const override { return m_info.GetCharacterAlignmentCount(); }
    const VKDPresetCharacterAlignment& GetCharacterAlignment(int32_t index) const override {
        return m_info.GetCharacterAlignment(index);
    }
    // Alignments can be appended but not removed or replaced one by one; a whole-item load swaps
    // the complete list with the rest of the record.
    void AddCharacterAlignment(const VKDPresetCharacterAlignment& alignment) override {
        if (!m_locked) m_info.AddCharacterAlignment(alignment);
    }

private:
    VKCCatalogSituation() = default;
};

} // namespace Velkor
