/*
 * Stores a tree of paired source and destination name lists, and an info object that holds the
 * tree's root beside two lists of name matrices. The tree links come from VKCTreeInnerNodeT; the
 * classes here add plain storage and do not check the lists against each other. Setters copy whole
 * lists in.
 */
#pragma once
// The bone-group pair node and the bone mapping information.
#include "velkor/core/VKCTreeNodeT.h"
#include "velkor/core/VKIBoneMappingInfo.h"

namespace Velkor {

class VKCBoneGroupPair final : public VKCTreeInnerNodeT<VKIBoneGroupPair> {
public:
    // Long format, no names, no parent, no children.
    static std::shared_ptr<VKIBoneGroupPair> Create();

    int32_t IsLongFormat() const override { return m_longFormat; }
    void SetLongFormat(int32_t flag) override { m_longFormat = flag; }
    // The two counts can differ, as each list is set on its own.
    int32_t GetSrcNameCount() const override { return int32_t(m_srcNames.size()); }
    int32_t GetDstNameCount() const override { return int32_t(m_dstNames.size()); }
    VKDName GetSrcName(int32_t index) const override { return At(m_srcNames, index); }
    VKDName GetDstName(int32_t index) const override { return At(m_dstNames, index); }
    void SetSrcNames(const std::vector<VKDName>& names) override { m_srcNames = names; }
    void SetDstNames(const std::vector<VKDName>& names) override { m_dstNames = names; }

private:
    // An index outside the list gives a default name: with two names, both -1 and 2 do.
    static VKDName At(const std::vector<VKDName>& names, int32_t index) {
        return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : VKDName();
    }

    int32_t m_longFormat = 1;
    std::vector<VKDName> m_srcNames;
    std::vector<VKDName> m_dstNames;
};

class VKCBoneMappingInfo final : public VKIBoneMappingInfo {
public:
    // Empty for an empty root.
    static std::shared_ptr<VKIBoneMappingInfo> Create(const std::shared_ptr<VKIBoneGroupPair>& root);

    // Public so that make_shared can reach it; the null test is in Create, not here.
    explicit VKCBoneMappingInfo(std::shared_ptr<VKIBoneGroupPair> root) : m_root(std::move(root)) {}

    std::shared_ptr<VKIBoneGroupPair> GetRootGroupPair() const override { return m_root; }
    // Refers to the stored list, so a later set call changes what the caller sees.
    const std::vector<VKDNameMatrix>& GetSrcNameMatrices() const override { return m_src; }
    const std::vector<VKDNameMatrix>& GetDstNameMatrices() const override { return m_dst; }
    void SetSrcNameMatrices(const std::vector<VKDNameMatrix>& entries) override { m_src = entries; }
    void SetDstNameMatrices(const std::vector<VKDNameMatrix>& entries) override { m_dst = entries; }

private:
    std::shared_ptr<VKIBoneGroupPair> m_root;
    std::vector<VKDNameMatrix> m_src;
    std::vector<VKDNameMatrix> m_dst;
};

} // namespace Velkor
