#pragma once
// A character body's skirt as the skirt deformer takes it: a net of 16 columns of 7 guide points that the
// skirt mesh follows (column 15 neighbours column 0), five capsule collisions in fixed slots, and the faces
// of the meshes that form the skirt.
#include <array>
#include <cstdint>
#include <vector>

#include "velkor/core/VKDLocation.h"
#include "velkor/core/VKDName.h"

namespace Velkor {

class VKDSkirtPresetCollision {
public:
    VKDName boneName;
    double radius = 0.0;
    double length = 0.0;

    const VKDLocation& GetLocation() const noexcept { return m_location; }
    void SetLocation(const VKDLocation& location) noexcept { m_location = location; }

private:
    VKDLocation m_location;
};

class VKDSkirtPresetFaceArray {
public:
    VKDName belongMeshName;

    const std::vector<uint32_t>& GetIndices() const noexcept { return m_indices; }
    void SetIndices(const std::vector<uint32_t>& indices) { m_indices = indices; }

private:
    std::vector<uint32_t> m_indices;
};

class VKDSkirtPresetNet {
public:
    static constexpr int32_t kColumnCount = 16;
    static constexpr int32_t kRowCount = 7;
    static constexpr int32_t kPointCount = kColumnCount * kRowCount;

    // Every point at the origin, the identity location.
    VKDSkirtPresetNet() {
        for (auto& column : m_points) column.fill(V3d(0.0, 0.0, 0.0));
    }

    int32_t GetColumnCount() const noexcept { return kColumnCount; }
    int32_t GetRowCount() const noexcept { return kRowCount; }
    // Row 0..6, column 0..15; not checked.
    const V3d& GetPoint(int32_t row, int32_t column) const { return m_points[size_t(column)][size_t(row)]; }
    void SetPoint(int32_t row, int32_t column, const V3d& point) { m_points[size_t(column)][size_t(row)] = point; }
    const VKDLocation& GetInitWorldLocation() const noexcept { return m_initWorldLocation; }
    void SetInitWorldLocation(const VKDLocation& location) noexcept { m_initWorldLocation = location; }

private:
    std::array<std::array<V3d, kRowCount>, kColumnCount> m_points;
    VKDLocation m_initWorldLocation;
};

class VKDSkirtPreset {
public:
    static constexpr int32_t kCollisionCount = 5;

    const VKDSkirtPresetNet& GetNet() const noexcept { return m_net; }
    void SetNet(const VKDSkirtPresetNet& net) { m_net = net; }
    // A default collision past the last slot.
    VKDSkirtPresetCollision GetCollision(int32_t index) const {
        return index >= 0 && index < kCollisionCount ? m_collisions[size_t(index)] : VKDSkirtPresetCollision();
    }
    // Nothing past the last slot.
    void SetCollision(int32_t index, const VKDSkirtPresetCollision& collision) {
        if (index >= 0 && index < kCollisionCount) m_collisions[size_t(index)] = collision;
    }
    const std::vector<VKDSkirtPresetFaceArray>& GetFaceArrays() const noexcept { return m_faceArrays; }
    void SetFaceArrays(const std::vector<VKDSkirtPresetFaceArray>& faceArrays) { m_faceArrays = faceArrays; }
    bool HasFaceArrays() const noexcept { return !m_faceArrays.empty(); }

private:
    VKDSkirtPresetNet m_net;
    std::array<VKDSkirtPresetCollision, kCollisionCount> m_collisions;
    std::vector<VKDSkirtPresetFaceArray> m_faceArrays;
};

} // namespace Velkor
