#pragma once
// Test fixture: a deform item with a cylinder skirt mesh hanging from its hips and the matching skirt
// preset (a 16 x 7 guide net just outside the mesh, every face listed). The skeleton is either a small
// hips-and-legs tree or one the caller built.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKCMesh.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKDSkirtPreset.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKIPlacement.h"
#include "velkor/core/VKIVertexArray.h"

namespace skirttest {

using namespace Velkor;

struct Cylinder {
    V3d top{0.0, 10.0, 0.0};
    double radius = 3.0;
    double length = 6.0;
    int segments = 32;
    int rings = 13;
};

inline VKDName MeshName() {
    static const VKDName name = [] {
        VKDUuid id;
        id.Generate();
        return VKDName(id, Zantor::ZTString("skirt_mesh"));
    }();
    return name;
}

inline std::shared_ptr<VKINode> Bone(uint32_t number, const V3d& offset) {
    VKDPresetNode preset;
    preset.name = GetHumanoidBoneNameById(number);
    preset.SetLocation(VKDLocation(offset, Imath::Quatd()));
    return std::make_shared<VKCBoneNode>(preset);
}

// root_group_ > hips_bb_ at y 10 > both upper legs > both lower legs; without legs when asked.
inline std::shared_ptr<VKINode> HipsSkeleton(bool legs = true) {
    auto root = Bone(kRootGroupBone, V3d(0, 0, 0));
    auto hips = Bone(kHipsBone, V3d(0, 10, 0));
    root->AddChild(hips);
    if (legs) {
        auto rightUp = Bone(2065, V3d(-1, 0, 0)), leftUp = Bone(2060, V3d(1, 0, 0));
        hips->AddChild(rightUp);
        hips->AddChild(leftUp);
        rightUp->AddChild(Bone(2066, V3d(0, -4, 0)));
        leftUp->AddChild(Bone(2061, V3d(0, -4, 0)));
    }
    return root;
}

// Stored in the frame of the bone it is skinned to, whose world position is `bone`.
inline std::shared_ptr<VKCMesh> CylinderMesh(const Cylinder& c, const V3d& bone) {
    VKDVec3fVector positions, normals;
    for (int r = 0; r < c.rings; ++r)
        for (int s = 0; s < c.segments; ++s) {
            // Half a segment off the net's columns, so no vertex lies on a seam of two elements.
            const double a = 2.0 * M_PI * (s + 0.5) / c.segments;
            positions.emplace_back(float(c.top.x - bone.x + c.radius * std::cos(a)),
                                   float(c.top.y - bone.y - c.length * r / (c.rings - 1)),
                                   float(c.top.z - bone.z + c.radius * std::sin(a)));
            normals.emplace_back(float(std::cos(a)), 0.0f, float(std::sin(a)));
        }
    VKDFaceVector faces;
    for (int r = 0; r + 1 < c.rings; ++r)
        for (int s = 0; s < c.segments; ++s) {
            const int n = (s + 1) % c.segments;
            faces.emplace_back(uint32_t(r * c.segments + s), uint32_t(r * c.segments + n),
                               uint32_t((r + 1) * c.segments + n), uint32_t((r + 1) * c.segments + s));
        }
    VKDPresetVertexArray vertices;
    vertices.SetPositions(positions);
    vertices.SetNormals(normals);
    VKDPresetFaceArray faceArray;
    faceArray.SetFaceData(faces);
    auto mesh = std::make_shared<VKCMesh>(VKDLocation());
    mesh->SetName(MeshName());
    mesh->SetVertexArray(std::make_shared<VKCVertexArray>(vertices));
    mesh->SetFaceArray(std::make_shared<VKCFaceArray>(faceArray));
    return mesh;
}

// The guide net a little outside the cylinder, every face of the mesh listed.
inline VKDSkirtPreset CylinderPreset(const Cylinder& c) {
    VKDSkirtPreset preset;
    VKDSkirtPresetNet net;
    const double netRadius = c.radius + 0.2;
    for (int row = 0; row < net.GetRowCount(); ++row)
        for (int column = 0; column < net.GetColumnCount(); ++column) {
            const double a = 2.0 * M_PI * column / net.GetColumnCount();
            net.SetPoint(row, column,
                         V3d(c.top.x + netRadius * std::cos(a), c.top.y - c.length * row / (net.GetRowCount() - 1),
                             c.top.z + netRadius * std::sin(a)));
        }
    preset.SetNet(net);
    for (int slot = 0; slot < VKDSkirtPreset::kCollisionCount; ++slot) {
        VKDSkirtPresetCollision collision;
        collision.radius = slot == 0 ? 2.0 : 1.0;
        collision.length = slot == 0 ? 1.0 : 4.0;
        // Hips capsule across the body, leg capsules down the legs.
        const Imath::Quatd alongLeg(std::sqrt(0.5), 0, 0, std::sqrt(0.5));
        collision.SetLocation(slot == 0 ? VKDLocation() : VKDLocation(V3d(0, -2, 0), alongLeg));
        preset.SetCollision(slot, collision);
    }
    VKDSkirtPresetFaceArray faceArray;
    faceArray.belongMeshName = MeshName();
    std::vector<uint32_t> indices;
    for (int f = 0; f < (c.rings - 1) * c.segments; ++f) indices.push_back(uint32_t(f));
    faceArray.SetIndices(indices);
    preset.SetFaceArrays({faceArray});
    return preset;
}

// The mesh skinned wholly to the hips (without a skin the skinning stage leaves every vertex at the origin).
inline std::shared_ptr<VKCDeformItem> SkirtItem(const std::shared_ptr<VKINode>& skeleton, const Cylinder& c) {
    auto stored = std::make_shared<VKC3DItem>();
    stored->SetBoneRoot(skeleton);
    const auto hips = FindNodeById(skeleton, GetHumanoidBoneNameById(kHipsBone));
    const auto mesh = CylinderMesh(c, hips ? hips->GetWorldLocation().GetPosition() : V3d(0, 0, 0));
    stored->SetMeshes({mesh});
    VKDPresetSkin skin;
    skin.meshName = mesh->GetName();
    skin.boneName = GetHumanoidBoneNameById(kHipsBone);
    VKDWeightMap weights;
    for (int i = 0; i < mesh->GetVertexCount(); ++i) weights[uint32_t(i)] = 1.0;
    skin.SetWeightInfo(weights);
    stored->SetSkins({CreateSkin(skin)});
    return std::dynamic_pointer_cast<VKCDeformItem>(CreateDeformItem(stored));
}

inline std::shared_ptr<VKINode> Hips(const std::shared_ptr<VKIDeformItem>& item) {
    return FindNodeById(item->GetBoneRootNode(), GetHumanoidBoneNameById(kHipsBone));
}

} // namespace skirttest
