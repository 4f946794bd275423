/*
 * Builds stored items row by row and turns them into deformable ones, so that a test can state its
 * skeleton and meshes in a few lines. StoredItem makes the bone nodes in its constructor; meshes,
 * skins and shapes are then added, and Deform runs the preset through the prototype item into a
 * new deformable item. Skins and shapes refer to meshes by the name that AddMesh returns, so the
 * mesh has to be added first. The counting filters share one counter, held by the item filter and
 * raised by its mesh filters.
 */
#pragma once
// Stored items for the deformable-item tests: bone trees, meshes, skins and shapes from small tables,
// and counting filters that show how often a chain runs.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "velkor/core/VKCDeformItem.h"
#include "velkor/core/VKCMesh.h"
#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKI3DItem.h"

namespace velkortest {

inline std::string NameText(const Velkor::VKDName& name) {
    const auto v = name.GetText(0).GetView();
    return std::string(v.begin(), v.end());
}

// Each call makes a new identifier, so two names with the same text are not equal. Keep the
// returned name and pass it on instead of making it again from the text.
inline Velkor::VKDName NewName(const std::string& text) { return Velkor::VKDName(Zantor::ZTString(text.c_str())); }

// parent -1: the root. "hips" stands for the humanoid hips name.
struct BoneRow {
    std::string name;
    // An index into the same table of rows. The parent may stand before or after its child, since
    // the names of all rows are made before the first node.
    int parent;
    Velkor::VKDLocation location;
};

struct StoredItem {
    Velkor::VKDPreset3DItem preset;
    // In the order of the rows, so that AddSkin can pick a bone by its row number.
    std::vector<Velkor::VKDName> bones;

    explicit StoredItem(const std::vector<BoneRow>& rows) {
        std::vector<Velkor::VKDPresetNode> nodes;
        for (const auto& row : rows)
            bones.push_back(row.name == "hips" ? Velkor::GetHumanoidBoneNameById(Velkor::kHipsBone) : NewName(row.name));
        for (size_t i = 0; i < rows.size(); ++i) {
            Velkor::VKDPresetNode node;
            node.name = bones[i];
            // The root keeps an empty parent name, which is what marks it as the root when the
            // tree is built.
            if (rows[i].parent >= 0) node.parentName = bones[size_t(rows[i].parent)];
            node.SetLocation(rows[i].location);
            nodes.push_back(node);
        }
        preset.name = NewName("stored");
        // Differs from the default of 0, so a test can see that the value was passed on.
        preset.derivedModelKind = 3;
        preset.SetBoneNodes(nodes);
    }

    Velkor::VKDName AddMesh(const std::string& name, const Velkor::VKDVec3fVector& positions,
                            const Velkor::VKDVec3fVector& normals,
                            const Velkor::VKDLocation& location = Velkor::VKDLocation()) {
        Velkor::VKDPresetMesh mesh;
        mesh.name = NewName(name);
        mesh.GetVertexArray().SetPositions(positions);
        mesh.GetVertexArray().SetNormals(normals);
        mesh.SetLocation(location);
        // The list is read, extended and set again as a whole, so meshes added earlier stay in
        // place and keep their order. Skins and shapes are added in the same way.
        auto meshes = preset.GetMeshes();
        meshes.push_back(mesh);
        preset.SetMeshes(meshes);
        return mesh.name;
    }

    // The bone is a row number and must lie inside the table. The weights go from vertex index to
    // weight, and the bind matrix is the identity unless one is given.
    void AddSkin(const Velkor::VKDName& mesh, size_t bone, const Velkor::VKDWeightMap& weights,
                 const Velkor::M44d& bind = Velkor::M44d()) {
        Velkor::VKDPresetSkin skin;
        skin.meshName = mesh;
        skin.boneName = bones[bone];
        skin.SetWeightInfo(weights);
        skin.SetBindMatrix(bind);
        auto skins = preset.GetSkins();
        skins.push_back(skin);
        preset.SetSkins(skins);
    }

    // The deltas go from vertex index to a position delta and a normal delta. The returned name is
    // the key under which SetShapeWeights and GetShapeWeights know the shape.
    Velkor::VKDName AddShape(const std::string& name, const Velkor::VKDName& mesh, const Velkor::VKDShapeDeltas& deltas) {
        Velkor::VKDPresetShape shape;
        shape.name = NewName(name);
        shape.meshName = mesh;
        shape.deltas = deltas;
        auto shapes = preset.GetShapes();
        shapes.push_back(shape);
        preset.SetShapes(shapes);
        return shape.name;
    }

    // Leaves the preset as it is and builds a new item at each call. The result is null if the
    // cast does not fit, so tests check it or rely on it being set.
    std::shared_ptr<Velkor::VKCDeformItem> Deform() const {
        return std::dynamic_pointer_cast<Velkor::VKCDeformItem>(
            Velkor::CreateDeformItem(Velkor::Create3DItemFromPreset(preset)));
    }
};

inline Velkor::VKDLocation At(double x, double y, double z) {
    return Velkor::VKDLocation(Velkor::V3d(x, y, z), Velkor::Quatd(1, 0, 0, 0));
}

// Passes its input through and counts its runs.
class CountingMeshFilter final : public Velkor::VKIMeshDeformFilter {
public:
    explicit CountingMeshFilter(int& runs) : m_runs(runs) {}
    void SetInput(const std::shared_ptr<Velkor::VKIMeshDeformFilter>& input) override { m_input = input; }
    std::shared_ptr<Velkor::VKIMeshDeformFilter> GetInput() const override { return m_input; }
    uint32_t GetVertexCount() const override { return m_input ? m_input->GetVertexCount() : 0; }
    void GetOutput(Velkor::VKDVertexData& output) override {
        // Counted before the input is looked at, so a run without an input counts too and leaves
        // the output untouched.
        ++m_runs;
        if (m_input) m_input->GetOutput(output);
    }

private:
    // Refers to the counter inside the CountingItemFilter, which must therefore outlive the mesh
    // filters it made.
    int& m_runs;
    std::shared_ptr<Velkor::VKIMeshDeformFilter> m_input;
};

class CountingItemFilter final : public Velkor::VKIItemDeformFilter {
public:
    std::shared_ptr<Velkor::VKIMeshDeformFilter> CreateMeshFilter(const std::shared_ptr<Velkor::VKIMesh>& mesh) override {
        return mesh ? std::make_shared<CountingMeshFilter>(runs) : nullptr;
    }
    // One total for the mesh filters of all meshes; an item with two meshes would add two for each
    // full run.
    int runs = 0;
};

} // namespace velkortest
