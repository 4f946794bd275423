#pragma once
// One loaded model in a 3D core scene.
#include <cstdint>

#include <Imath/ImathMatrix.h>

namespace N3DCore {

class N3DObjectLayerBase {
public:
    N3DObjectLayerBase();
    N3DObjectLayerBase(const N3DObjectLayerBase&) = delete;
    N3DObjectLayerBase& operator=(const N3DObjectLayerBase&) = delete;
    virtual ~N3DObjectLayerBase() = default;

    int32_t GetId() const { return id; }
    bool IsVisible() const { return visible; }

    // Unique per layer: the next value of a process-wide counter that starts at 0.
    int32_t id;
    bool visible = true;
};

class N3DObjectLayer : public N3DObjectLayerBase {
public:
    N3DObjectLayer() = default;
    ~N3DObjectLayer() override = default;
};

// Inverse of an OpenGL-style projection in row-vector form; the identity for a projection with a zero scale.
Imath::M44f InvertProjectionMatrix(const Imath::M44f& projection);

} // namespace N3DCore
