#pragma once
// One face: four vertex indices; a fourth index of 0xFFFFFFFF marks a triangle.
#include <cstdint>

namespace Velkor {

class VKDFaceData {
public:
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    VKDFaceData() = default;
    VKDFaceData(uint32_t a, uint32_t b, uint32_t c, uint32_t d = kNoIndex) : m_index{a, b, c, d} {}

    uint32_t GetVertexCount() const noexcept { return m_index[3] == kNoIndex ? 3 : 4; }
    // Positions past 3 read as 0: indices come from files.
    uint32_t GetIndex(uint32_t position) const noexcept { return position < 4 ? m_index[position] : 0; }
    void SetIndex(uint32_t position, uint32_t index) noexcept {
        if (position < 4) m_index[position] = index;
    }
    bool operator==(const VKDFaceData& other) const noexcept {
        return m_index[0] == other.m_index[0] && m_index[1] == other.m_index[1] && m_index[2] == other.m_index[2] &&
               m_index[3] == other.m_index[3];
    }

private:
    uint32_t m_index[4] = {kNoIndex, kNoIndex, kNoIndex, kNoIndex};
};

} // namespace Velkor
