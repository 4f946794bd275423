#pragma once
// The filter chain that makes a deformable mesh's vertices: a mesh filter takes its input's positions and
// normals and gives new ones; an item filter makes the mesh filter that belongs to a given mesh.
#include <memory>
#include <vector>

#include "velkor/core/VKIFlyweightDataT.h"

namespace Velkor {

class VKIMesh;

// Two lists of one length, by vertex number.
struct VKDVertexData {
    VKDVec3fVector positions;
    VKDVec3fVector normals;
};

class VKIMeshDeformFilter {
public:
    virtual ~VKIMeshDeformFilter() = default;
    virtual void SetInput(const std::shared_ptr<VKIMeshDeformFilter>& input) = 0;
    // Empty for the first filter of a chain.
    virtual std::shared_ptr<VKIMeshDeformFilter> GetInput() const = 0;
    virtual uint32_t GetVertexCount() const = 0;
    virtual void GetOutput(VKDVertexData& output) = 0;
};

class VKIItemDeformFilter {
public:
    virtual ~VKIItemDeformFilter() = default;
    // Empty when the filter has nothing for that mesh.
    virtual std::shared_ptr<VKIMeshDeformFilter> CreateMeshFilter(const std::shared_ptr<VKIMesh>& mesh) = 0;
};

using VKDItemFilterList = std::vector<std::shared_ptr<VKIItemDeformFilter>>;

} // namespace Velkor
