#pragma once
// The per-vertex lists a mesh hands to the GPU: positions (3 floats a vertex), normals (3), texture
// coordinates (2) and colours (4, RGBA), each flat. A list other than the positions is empty or has exactly
// one entry per position.
#include <cstddef>
#include <vector>

namespace Zantor {

class ZT3DCOpenGLVertexArrays {
public:
    ZT3DCOpenGLVertexArrays() = default;
    explicit ZT3DCOpenGLVertexArrays(std::vector<float> positions) : m_positions(std::move(positions)) {}

    size_t GetVertexCount() const { return m_positions.size() / 3; }
    const std::vector<float>& GetPositions() const { return m_positions; }
    const std::vector<float>& GetNormals() const { return m_normals; }
    const std::vector<float>& GetTexCoords() const { return m_texCoords; }
    const std::vector<float>& GetColors() const { return m_colors; }

    // Each stores the list only when it is empty or matches the positions entry for entry.
    void SetNormals(std::vector<float> normals) { Store(m_normals, std::move(normals), 3); }
    void SetTexCoords(std::vector<float> texCoords) { Store(m_texCoords, std::move(texCoords), 2); }
    void SetColors(std::vector<float> colors) { Store(m_colors, std::move(colors), 4); }

private:
    void Store(std::vector<float>& list, std::vector<float> values, size_t width) {
        if (values.empty() || (values.size() % width == 0 && values.size() / width == GetVertexCount()))
            list = std::move(values);
    }

    std::vector<float> m_positions;
    std::vector<float> m_normals;
    std::vector<float> m_texCoords;
    std::vector<float> m_colors;
};

} // namespace Zantor
