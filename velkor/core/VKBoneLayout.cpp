/*
 * Reads node locations out of a tree into a map keyed by node name and writes them back into a
 * tree. CollectBoneLayout does the reading; the writing ends in LayoutWalk, which the four
 * exported walkers run once and the item-level functions run twice through TwoPasses. ApplyPose
 * puts further steps around those passes, resetting the root and putting the hips back. Item-level
 * writes happen under a VKPlacementSignalBatch whose scope closes before the item's Update is
 * called.
 */
#include "velkor/core/VKBoneLayout.h"

#include <Imath/ImathEuler.h>

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"
#include "velkor/core/VKI3DItem.h"
#include "velkor/core/VKIPlacement.h"

namespace Velkor {

namespace {

// The threshold keeps zero, negative and very small scales away from the division in
// CollectBoneLayout, which has no such test of its own.
BoneLayout Capture(const std::shared_ptr<const VKINode>& root, double scale) {
    BoneLayout layout;
    if (root && scale > 0.0001) CollectBoneLayout(root, layout, scale);
    return layout;
}

std::u16string TextOf(const VKDName& name) { return std::u16string(name.GetText(0).GetView()); }

enum class Lookup { ById, ByText };
enum class Setting { Rotation, Location };

// One walker run over one or more subtrees with the same lists. The text lookups and the skip test go
// through indexes made once, in place of a scan of the layout and of the skip list per node; they answer
// as the scans would (the first entry in iteration order, any node of the skip list).
class LayoutWalk {
public:
    // Copies skip and done into sets and indexes the layout once, so later additions to the skip
    // list are not seen. The layout itself is held by reference and m_byText points at its
    // entries: it must outlive the walker and stay unchanged.
    LayoutWalk(const BoneLayout& layout, double scale, Lookup lookup, Setting setting, const VKNodeList& skip,
               const VKNodeList& done)
        : m_layout(layout), m_scale(scale), m_lookup(lookup), m_setting(setting) {
        for (const auto& node : skip) {
            if (!node) continue;
            m_skipNodes.insert(node.get());
            m_skipTexts.insert(TextOf(node->GetName()));
        }
        for (const auto& node : done) m_done.insert(node.get());
        if (lookup == Lookup::ByText)
            for (const auto& entry : layout) m_byText.emplace(entry.first.GetText(0).GetView(), &entry);
    }

    void Run(const std::shared_ptr<VKINode>& top, VKNodeList& done) {
        if (!top) return;
        std::vector<std::shared_ptr<VKINode>> pending{top};
        while (!pending.empty()) {
            const std::shared_ptr<VKINode> node = std::move(pending.back());
            pending.pop_back();
            Visit(node, done);
            const auto children = node->GetChildren();
            // Pushed in reverse so that the first child is popped first: of children A and B, B
            // goes in before A, and A's whole subtree is done before B.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (*it) pending.push_back(*it);
        }
    }

private:
    const BoneLayout::value_type* Find(const VKDName& name) const {
        if (m_lookup == Lookup::ById) {
            const auto found = m_layout.find(name);
            return found != m_layout.end() ? &*found : nullptr;
        }
        const auto found = m_byText.find(name.GetText(0).GetView());
        return found != m_byText.end() ? found->second : nullptr;
    }

    // A node the layout lacks is neither set nor noted, yet Run still goes on to its children. A
    // skipped node counts as done without being set, and enters the list only if m_done lacks it.
    void Visit(const std::shared_ptr<VKINode>& node, VKNodeList& done) {
        const VKDName name = node->GetName();
        const auto* entry = Find(name);
        if (!entry) return;
        const bool skipped = m_skipNodes.count(node.get()) != 0 || m_skipTexts.count(TextOf(name)) != 0;
        if (skipped) {
            if (m_done.insert(node.get()).second) done.push_back(node);
            return;
        }
        const VKDLocation& e = entry->second;
        if (m_setting == Setting::Rotation) {
            node->SetLocation(VKDLocation(node->GetLocation().GetPosition(), e.GetRotation()));
        } else {
            VKDLocation location = e;
            location.SetPosition(e.GetPosition() * m_scale);
            node->SetLocation(location);
        }
        m_done.insert(node.get());
        done.push_back(node);
    }

    const BoneLayout& m_layout;
    const double m_scale;
    const Lookup m_lookup;
    const Setting m_setting;
    std::unordered_set<const VKINode*> m_skipNodes;
    std::unordered_set<std::u16string> m_skipTexts;
    std::unordered_set<const VKINode*> m_done;
    std::unordered_map<std::u16string_view, const BoneLayout::value_type*> m_byText;
};

void Walk(const std::shared_ptr<VKINode>& node, const BoneLayout& layout, double scale, Lookup lookup, Setting setting,
          const VKNodeList& skip, VKNodeList& done) {
    VKPlacementSignalBatch batch;
    LayoutWalk(layout, scale, lookup, setting, skip, done).Run(node, done);
}

// Pass 1 by identifier, pass 2 by text skipping what pass 1 set, over the given tops.
void TwoPasses(const VKNodeList& tops, const BoneLayout& layout, double scale, Setting setting) {
    VKNodeList first, second;
    LayoutWalk byId(layout, scale, Lookup::ById, setting, {}, first);
    for (const auto& top : tops) byId.Run(top, first);
    // Must be made after the first loop: the constructor copies the first list, so a walker made
    // earlier would skip nothing and the text pass could overwrite what was set by identifier.
    LayoutWalk byText(layout, scale, Lookup::ByText, setting, first, second);
    for (const auto& top : tops) byText.Run(top, second);
}

void ApplyLayout(const std::shared_ptr<VKI3DItem>& item, const std::shared_ptr<VKINode>& root, const BoneLayout& layout,
                 double scale, Setting setting) {
    if (!item || !root) return;
    {
        VKPlacementSignalBatch batch;
        TwoPasses(root->GetChildren(), layout, scale, setting);
    }
    item->Update();
}

} // namespace

// Divides by the scale as given, so a direct caller must pass a nonzero one. At scale 2 a node at
// (4, 0, 2) is stored at (2, 0, 1); rotations are stored as they are.
void CollectBoneLayout(const std::shared_ptr<const VKINode>& node, BoneLayout& layout, double scale) {
    if (!node) return;
    std::vector<std::shared_ptr<const VKINode>> pending{node};
    while (!pending.empty()) {
        const std::shared_ptr<const VKINode> n = std::move(pending.back());
        pending.pop_back();
        VKDLocation location = n->GetLocation();
        const V3d& p = location.GetPosition();
        location.SetPosition(V3d(p.x / scale, p.y / scale, p.z / scale));
        layout.emplace(n->GetName(), location);
        const auto children = n->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) pending.push_back(*it);
    }
}

BoneLayout CaptureBoneLayout(const std::shared_ptr<const VKI3DItem>& item, double scale) {
    return item ? Capture(item->GetBoneRoot(), scale) : BoneLayout();
}

BoneLayout CaptureNodeLayout(const std::shared_ptr<const VKI3DItem>& item, double scale) {
    return item ? Capture(item->GetRigidRoot(), scale) : BoneLayout();
}

const BoneLayout::value_type* FindLayoutEntryByText(const VKDName& name, const BoneLayout& layout) {
    for (const auto& entry : layout)
        if (entry.first.TextEquals(name)) return &entry;
    return nullptr;
}

// The scale is carried along but never read, since Visit uses it for Setting::Location only.
void ApplyLayoutRotationsById(const std::shared_ptr<VKINode>& node, const BoneLayout& layout, double scale,
                              const VKNodeList& skip, VKNodeList& done) {
    Walk(node, layout, scale, Lookup::ById, Setting::Rotation, skip, done);
}

void ApplyLayoutRotationsByText(const std::shared_ptr<VKINode>& node, const BoneLayout& layout, double scale,
                                const VKNodeList& skip, VKNodeList& done) {
    Walk(node, layout, scale, Lookup::ByText, Setting::Rotation, skip, done);
}

void ApplyLayoutLocationsById(const std::shared_ptr<VKINode>& node, const BoneLayout& layout, double scale,
                              const VKNodeList& skip, VKNodeList& done) {
    Walk(node, layout, scale, Lookup::ById, Setting::Location, skip, done);
}

void ApplyLayoutLocationsByText(const std::shared_ptr<VKINode>& node, const BoneLayout& layout, double scale,
                                const VKNodeList& skip, VKNodeList& done) {
    Walk(node, layout, scale, Lookup::ByText, Setting::Location, skip, done);
}

void ApplyBoneLayout(const std::shared_ptr<VKI3DItem>& item, const BoneLayout& layout) {
    if (item) ApplyLayout(item, item->GetBoneRoot(), layout, 1.0, Setting::Rotation);
}

void ApplyNodeLayout(const std::shared_ptr<VKI3DItem>& item, const BoneLayout& layout, double scale) {
    if (item) ApplyLayout(item, item->GetRigidRoot(), layout, scale, Setting::Location);
}

void ApplyPose(const std::shared_ptr<VKI3DItem>& item, const VKDPoseData& pose, bool keepHeading) {
    if (pose.IsHandPose()) {
        ApplyBoneLayout(item, pose.GetBoneLayout());
        return;
    }
    const auto root = item ? item->GetBoneRoot() : nullptr;
    if (!root) return;
    const BoneLayout& layout = pose.GetBoneLayout();
    {
        VKPlacementSignalBatch batch;
        const auto hips = FindNodeById(root, GetHumanoidBoneNameById(kHipsBone));
        if (hips) {
            // Taken before the root is reset and the rotations go in, because both can move the
            // hips in the world.
            const VKDLocation before = hips->GetWorldLocation();
            // The root keeps its world position and gets the identity rotation. Unlike
            // ApplyLayout, the passes below start at the root itself, so a layout entry for it
            // then sets its rotation.
            root->SetWorldLocation(VKDLocation(root->GetWorldLocation().GetPosition(), Quatd(1.0, 0.0, 0.0, 0.0)));
            TwoPasses({root}, layout, 1.0, Setting::Rotation);
            const VKDLocation after = hips->GetWorldLocation();
            const auto parent = hips->GetParent();
            const VKDLocation parentWorld = parent ? parent->GetWorldLocation() : VKDLocation();
            if (keepHeading) {
                hips->SetLocation(
                    VKDLocation(ComputeHipsLocalMatrix(after.ToMatrix(), before.ToMatrix(), parentWorld.ToMatrix())));
            } else {
                // World position from before, world rotation from the pose; composing with the
                // parent's inverse turns the result into a local location.
                const VKDLocation kept(before.GetPosition(), after.GetRotation());
                hips->SetLocation(kept.Compose(parentWorld.Inverse()));
            }
        } else {
            TwoPasses({root}, layout, 1.0, Setting::Rotation);
        }
    }
    item->Update();
}

// Matrices act on row vectors, so row 3 holds the translation and world is local times parent.
// Both branches build a world rotation, and the position is then taken from before.
M44d ComputeHipsLocalMatrix(const M44d& after, const M44d& before, const M44d& parent) {
    M33d a3, b3;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            a3[i][j] = after[i][j];
            b3[i][j] = before[i][j];
        }
    // The world's up direction in the hips' own axes, after and before.
    const V3d a(a3[0][1], a3[1][1], a3[2][1]);
    const V3d b(b3[0][1], b3[1][1], b3[2][1]);
    // The cosines of 60 and 120 degrees from the single-precision values of pi/3 and 2 pi/3.
    const double c60 = std::cos(1.0471975803375244), c120 = std::cos(2.094395160675049);
    M44d r;
    // For unit axes the limits are about 0.5 and -0.5. With b (0, 1, 0) and a (0, -1, 0) both x
    // parts are 0 and the dot product is -1, so this branch runs; with a (0, 0, 1) the product is
    // 0 and the other one runs.
    if (std::fabs(b.x) < c60 && std::fabs(a.x) < c60 && a.dot(b) < c120) {
        // Turned over: keep the turn about Y from before.
        Imath::Eulerd e1(Imath::Eulerd::XZY), e2(Imath::Eulerd::XZY);
        e1.extract(a3);
        e2.extract(b3);
        // In XZY order the third stored angle, z, is the one about Y.
        e1.z = e2.z;
        r = e1.toMatrix44();
    } else {
        Quatd q;
        q.setRotation(b, a);
        // q turns b into a, so column 1 of n equals a: the tilt comes from after, the rest from
        // before by the shortest turn. If a equals b, q is the identity and n is b3.
        const M33d n = q.toMatrix33().transposed() * b3;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r[i][j] = n[i][j];
    }
    for (int j = 0; j < 4; ++j) r[3][j] = before[3][j];
    return r * InverseOrIdentity(parent);
}

} // namespace Velkor
