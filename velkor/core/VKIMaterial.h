#pragma once
// A material of the library; meshes hold their materials in a list. Implemented by the material code.
namespace Velkor {

class VKIMaterial {
public:
    virtual ~VKIMaterial() = default;
};

} // namespace Velkor
