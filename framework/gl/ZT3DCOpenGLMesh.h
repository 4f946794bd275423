#pragma once
// What a caller fills to describe a draw of the 3D renderer: the render state, meshes and their parts, a
// screen-space image rectangle, and the per-view context the shaders read.
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/gl/ZT3DCOpenGLLighting.h"
#include "framework/gl/ZT3DCOpenGLVertexArrays.h"

namespace Zantor {

class ZT3DIVertexBuffer;

using ZT3DMatrix4d = std::array<double, 16>;
inline constexpr ZT3DMatrix4d kZT3DIdentityD = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Element by element, as the matrix reaches OpenGL.
inline ZT3DMatrix4f ZT3DToFloats(const ZT3DMatrix4d& m) {
    ZT3DMatrix4f f{};
    for (size_t i = 0; i < 16; ++i) f[i] = float(m[i]);
    return f;
}

class ZT3DCOpenGLRenderState {
public:
    enum Flag : size_t { kScreenSpace = 0, kTextured, kLighting, kDepthTest, kAlphaTest, kPolygonOffset, kStencil };

    // 0 filled, 1 lines; other values leave the GL mode alone.
    void SetPolygonMode(int32_t mode) { m_polygonMode = mode; }
    int32_t GetPolygonMode() const { return m_polygonMode; }
    // 0 none, 1 back faces, 2 front faces; other values leave culling alone.
    void SetCullMode(int32_t mode) { m_cullMode = mode; }
    int32_t GetCullMode() const { return m_cullMode; }
    // 0 nearest, 1 linear, 2 mipmapped; others act as 1.
    void SetTextureFilter(int32_t filter) { m_textureFilter = filter; }
    int32_t GetTextureFilter() const { return m_textureFilter; }
    void SetShaderKey(int32_t key) { m_shaderKey = key; }
    int32_t GetShaderKey() const { return m_shaderKey; }
    // An index of 7 or more throws std::out_of_range.
    void SetFlag(size_t index, bool value) { m_flags.set(CheckedFlag(index), value); }
    bool TestFlag(size_t index) const { return m_flags.test(CheckedFlag(index)); }
    // 0 alpha-test reference, 1 polygon-offset factor, 2 polygon-offset units.
    void SetParameter(size_t index, double value) { m_parameters.at(index) = value; }
    double GetParameter(size_t index) const { return m_parameters.at(index); }

    // The bound 2D texture's filters by the state's choice.
    void ApplyTextureFilter() const;

private:
    static size_t CheckedFlag(size_t index) {
        if (index >= 7) throw std::out_of_range("invalid bitset<N> position");
        return index;
    }

    int32_t m_polygonMode = 0;
    int32_t m_cullMode = 1;
    int32_t m_textureFilter = 2;
    int32_t m_shaderKey = 0;
    std::bitset<7> m_flags{0b0001110};
    std::array<double, 3> m_parameters{0, 0, 0};
};

class ZT3DCOpenGLMeshPart {
public:
    // Point size and line width; applied only above 0.01.
    void SetSize(float size) { m_size = size; }
    float GetSize() const { return m_size; }
    void SetPrimitive(int32_t code) { m_primitive = code; }
    int32_t GetPrimitive() const { return m_primitive; }
    ZT3DCOpenGLMaterialParams& Material() { return m_material; }
    const ZT3DCOpenGLMaterialParams& Material() const { return m_material; }
    void SetIndexBuffer(uint32_t name, int32_t count) {
        m_indexBuffer = name;
        m_indexCount = count;
    }
    uint32_t GetIndexBuffer() const { return m_indexBuffer; }
    int32_t GetIndexCount() const { return m_indexCount; }
    // Also forgets the index buffer.
    void SetIndices(std::vector<uint32_t> indices) {
        m_indices = std::move(indices);
        m_indexBuffer = 0;
        m_indexCount = 0;
    }
    const std::vector<uint32_t>& GetIndices() const { return m_indices; }

private:
    float m_size = 1.0f;
    int32_t m_primitive = 301;
    ZT3DCOpenGLMaterialParams m_material;
    uint32_t m_indexBuffer = 0;
    int32_t m_indexCount = 0;
    std::vector<uint32_t> m_indices;
};

// The GL mode of a part's primitive code; unknown codes draw triangles.
uint32_t ZT3DPrimitiveMode(int32_t code);

struct ZT3DCOpenGLMeshBase {
    ZT3DMatrix4d modelMatrix = kZT3DIdentityD;
    ZT3DCOpenGLRenderState renderState;
    std::vector<ZT3DCOpenGLMeshPart> parts;
};

// Vertices held by the caller; the colour list is not used.
struct ZT3DCOpenGLMesh : ZT3DCOpenGLMeshBase {
    ZT3DCOpenGLVertexArrays vertices;
};

// Vertices in GPU memory.
struct ZT3DCOpenGLBufferMesh : ZT3DCOpenGLMeshBase {
    std::shared_ptr<ZT3DIVertexBuffer> vertexBuffer;
};

// A textured rectangle in the units of the renderer's viewport rectangle, y growing upwards.
struct ZT3DCOpenGLImageRect {
    uint32_t texture = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    float opacity = 1.0f;
};

using ZT3DClipPlane = std::array<double, 4>;  // a·x + b·y + c·z = d, world space

struct ZT3DCOpenGLRendererInfo {
    ZT3DCOpenGLLighting lighting;
    std::array<int32_t, 4> viewport{0, 0, 0, 0};
    ZT3DMatrix4f projection = kZT3DIdentity;
    ZT3DMatrix4f projection2D = kZT3DIdentity;
    ZT3DMatrix4f view = kZT3DIdentity;
    std::vector<ZT3DClipPlane> clipPlanes;
};

} // namespace Zantor
