/*
 * Two abstract interfaces offer a mesh's vertices and faces for reading, and two final classes
 * answer them from preset data. The vertex class holds a preset array object and forwards to it,
 * while the face class takes the face list and the material list out of its preset once, in the
 * constructor. Lookups by index are checked against the very list they read, so lists of unequal
 * length do no harm.
 */
#pragma once
// The vertex and face arrays of meshes, and the stored forms that hold a preset's shared arrays.
#include <cstdint>
#include <functional>

#include "velkor/core/VKDPreset3DItem.h"

namespace boost::signals2 {
// A declaration is enough for the return types below; code that calls ConnectChanged needs the
// full type from the Boost header.
class connection;
}

namespace Velkor {

class VKIVertexArray {
public:
    virtual ~VKIVertexArray() = default;
    virtual int32_t GetVertexCount() const = 0;
    virtual const VKDVec3fVector& GetPositions() const = 0;
    virtual const VKDVec3fVector& GetNormals() const = 0;
    virtual const VKDVec2fVector& GetUVs() const = 0;
    virtual int32_t GetNextLinkIndex(int32_t vertex) const = 0;
    virtual boost::signals2::connection ConnectChanged(const std::function<void()>& slot) = 0;
};

class VKIFaceArray {
public:
    virtual ~VKIFaceArray() = default;
    virtual int32_t GetFaceCount() const = 0;
    virtual VKDFaceData GetFace(int32_t index) const = 0;
    virtual int32_t GetMaterialIndex(int32_t face) const = 0;
    virtual boost::signals2::connection ConnectChanged(const std::function<void()>& slot) = 0;
};

// Stored arrays never change: their change connections are empty. Indices outside the arrays read as 0
// (a default face for faces): they may come from files.
class VKCVertexArray final : public VKIVertexArray {
public:
    explicit VKCVertexArray(const VKDPresetVertexArray& preset) : m_preset(preset) {}

    int32_t GetVertexCount() const override { return m_preset.GetVertexCount(); }
    const VKDVec3fVector& GetPositions() const override { return m_preset.GetPositions(); }
    const VKDVec3fVector& GetNormals() const override { return m_preset.GetNormals(); }
    const VKDVec2fVector& GetUVs() const override { return m_preset.GetUVs(); }
    // The bound is the link list's own size, not the vertex count. With 3 links, vertex 2 reads
    // its link, while -1 and 3 give 0, which a caller cannot tell from a stored link to vertex 0.
    int32_t GetNextLinkIndex(int32_t vertex) const override {
        const auto& links = m_preset.GetNextLinkIndices();
        return vertex >= 0 && size_t(vertex) < links.size() ? int32_t(links[size_t(vertex)]) : 0;
    }
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override;

private:
    VKDPresetVertexArray m_preset;
};

class VKCFaceArray final : public VKIFaceArray {
public:
    explicit VKCFaceArray(const VKDPresetFaceArray& preset)
        : m_faces(preset.GetFaceData()), m_materialIndex(preset.GetMaterialIndex()) {}

    int32_t GetFaceCount() const override { return int32_t(m_faces.size()); }
    VKDFaceData GetFace(int32_t index) const override {
        return index >= 0 && size_t(index) < m_faces.size() ? m_faces[size_t(index)] : VKDFaceData();
    }
    // Bounded apart from the faces: a face that exists but lies past the end of a shorter material
    // list gets material 0.
    int32_t GetMaterialIndex(int32_t face) const override {
        return face >= 0 && size_t(face) < m_materialIndex.size() ? int32_t(m_materialIndex[size_t(face)]) : 0;
    }
    boost::signals2::connection ConnectChanged(const std::function<void()>& slot) override;

private:
    VKDFaceVector m_faces;
    VKDIndexVector m_materialIndex;
};

} // namespace Velkor
