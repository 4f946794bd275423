#pragma once
// How a character's own skeleton relates to another: a tree of bone-group pairs, each naming a chain of
// source bones and a chain of destination bones, and the rest matrices of both skeletons by bone name.
#include <cstdint>
#include <memory>
#include <vector>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"
#include "velkor/core/VKITreeNodeT.h"

namespace Velkor {

class VKIBoneGroupPair : public VKITreeNodeT<VKIBoneGroupPair> {
public:
    // Non-zero: each name list starts with the group's anchor, which is not a member of the chain.
    virtual int32_t IsLongFormat() const = 0;
    virtual void SetLongFormat(int32_t flag) = 0;
    virtual int32_t GetSrcNameCount() const = 0;
    virtual int32_t GetDstNameCount() const = 0;
    // A default name for an index out of range.
    virtual VKDName GetSrcName(int32_t index) const = 0;
    virtual VKDName GetDstName(int32_t index) const = 0;
    virtual void SetSrcNames(const std::vector<VKDName>& names) = 0;
    virtual void SetDstNames(const std::vector<VKDName>& names) = 0;
};

struct VKDNameMatrix {
    VKDName name;
    M44d matrix;
};

class VKIBoneMappingInfo {
public:
    virtual ~VKIBoneMappingInfo() = default;
    virtual std::shared_ptr<VKIBoneGroupPair> GetRootGroupPair() const = 0;
    // In the order in which they were set.
    virtual const std::vector<VKDNameMatrix>& GetSrcNameMatrices() const = 0;
    virtual const std::vector<VKDNameMatrix>& GetDstNameMatrices() const = 0;
    virtual void SetSrcNameMatrices(const std::vector<VKDNameMatrix>& entries) = 0;
    virtual void SetDstNameMatrices(const std::vector<VKDNameMatrix>& entries) = 0;
};

} // namespace Velkor
