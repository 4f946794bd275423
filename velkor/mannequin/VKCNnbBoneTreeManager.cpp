/*
 * Ties the bones of a source skeleton to those of a destination skeleton and carries attachments
 * from one to the other. Construction ranks and indexes both trees, loads the rest matrices, then
 * turns each bone-group pair into two chains whose joints are given as fractions of chain length;
 * bones at like fractions become map entries. Name matches and the source hips then fill in for
 * destination bones outside the pairs. Bone queries read those maps, while attachment queries
 * rebuild the two chains on the spot and work in their rest frames. If both roots are the same
 * object, no maps are built and bone lookups return their input.
 */
#include "velkor/mannequin/VKCNnbBoneTreeManager.h"

#include <cmath>
#include <limits>

#include <Imath/ImathMatrixAlgo.h>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKFindNode.h"

namespace Velkor {

namespace {

using BonePtr = VKCNnbBoneTreeManager::BonePtr;
using PairPtr = std::shared_ptr<VKIBoneGroupPair>;

int32_t NameCount(const VKIBoneGroupPair& pair, int side) {
    return side == 0 ? pair.GetSrcNameCount() : pair.GetDstNameCount();
}

VKDName NameAt(const VKIBoneGroupPair& pair, int side, int32_t index) {
    return side == 0 ? pair.GetSrcName(index) : pair.GetDstName(index);
}

// Pre-order over the pair tree, children in index order, empty children skipped; stops at the first
// pair for which visit answers true and returns it.
template <class Visit>
PairPtr FirstPair(const PairPtr& root, Visit visit) {
    std::vector<PairPtr> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        PairPtr pair = std::move(stack.back());
        stack.pop_back();
        if (visit(pair)) return pair;
        const auto children = pair->GetChildren();
        // Pushing in reverse leaves child 0 on top of the stack, which is what keeps the walk
        // pre-order: a root with children A and B is visited as root, A, everything below A, then
        // B.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) stack.push_back(*it);
    }
    return nullptr;
}

using BoneKey = VKCNnbBoneTreeManager::BoneKey;

// A linear scan, since the maps are keyed the other way. Several keys may share one value; the
// first in the map's key order wins. A null value is turned away at once, so it can't match an
// empty entry.
BonePtr ReverseFind(const VKCNnbBoneTreeManager::BoneMap& map, const BonePtr& value) {
    if (!value) return nullptr;
    for (const auto& [key, mapped] : map)
        if (mapped == value) return key.bone;
    return nullptr;
}

BonePtr Lookup(const VKCNnbBoneTreeManager::BoneMap& map, const BoneKey& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

// Needs ranks filled in parallel with bones, which BuildChain does once the chain's links are
// verified.
BoneKey KeyAt(const VKDBoneChain& chain, size_t k) { return BoneKey{chain.ranks[k], chain.bones[k]}; }

V3d Translation(const M44d& m) { return V3d(m[3][0], m[3][1], m[3][2]); }

// With row vectors the translation is the fourth row; the rotation part stays as it is.
void SetTranslation(M44d& m, const V3d& t) {
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
}

} // namespace

// A bone's rank is its position in the constructor's walk of its tree. A bone outside that tree,
// null included, gets the largest rank, so its key doesn't equal that of a ranked bone.
VKCNnbBoneTreeManager::BoneKey VKCNnbBoneTreeManager::KeyOf(const BonePtr& bone, int side) const {
    const auto& order = side == 0 ? m_sourceOrder : m_destinationOrder;
    const auto it = order.find(bone.get());
    return BoneKey{it == order.end() ? std::numeric_limits<uint32_t>::max() : it->second, bone};
}

VKCNnbBoneTreeManager::VKCNnbBoneTreeManager(std::shared_ptr<VKIBoneMappingInfo> mappingInfo, BonePtr sourceRoot,
                                             BonePtr destinationRoot)
    : m_info(std::move(mappingInfo)), m_sourceRoot(std::move(sourceRoot)), m_destinationRoot(std::move(destinationRoot)) {
    // Two null roots compare equal too and count as identity.
    m_identity = m_sourceRoot == m_destinationRoot ? 1 : 0;
    if (m_identity) return;
    for (int side = 0; side < 2; ++side) {
        auto& order = side == 0 ? m_sourceOrder : m_destinationOrder;
        if (!Root(side)) continue;
        for (auto it = Root(side)->BeginSubtree(); !(it == Root(side)->EndSubtree()); ++it) {
            // The map's size before insertion is the rank, so the first bone visited gets 0, the
            // next 1.
            order.emplace((*it).get(), uint32_t(order.size()));
            // emplace keeps the first bone of a repeated name, the same one the tree walk in
            // FindBones would settle on.
            m_index[side].emplace((*it)->GetName(), *it);
        }
    }
    if (m_info) {
        m_sourceRest.Load(m_info->GetSrcNameMatrices(), true);
        m_destinationRest.Load(m_info->GetDstNameMatrices(), true);
    }
    // Must come after the index and both rest tables are filled: the chains built here look up
    // their bones in the one and their matrices in the other.
    BuildMaps();
    // From here on name lookups walk the live tree, so the index can be dropped.
    m_building = false;
    m_index[0].clear();
    m_index[1].clear();
}

void VKCRestMatrixTable::Load(const std::vector<VKDNameMatrix>& list, bool generatedRootsAsRootGroup) {
    m_entries.clear();
    m_byName.clear();
    m_entries.reserve(list.size());
    m_byName.reserve(list.size());
    const VKDName& rootGroup = GetHumanoidBoneNameById(kRootGroupBone);
    for (const auto& entry : list) {
        // Generated root names are stored under the root group's name, so a lookup by that name
        // finds them whatever they were called in the list.
        const VKDName& name =
            generatedRootsAsRootGroup && IsGeneratedRootName(entry.name.GetText(0)) ? rootGroup : entry.name;
        // The first entry for a name wins and later ones are dropped. The index is taken before
        // push_back, so it is the slot the new entry is about to fill.
        if (m_byName.emplace(name, m_entries.size()).second) m_entries.push_back({name, entry.matrix});
    }
}

bool VKCRestMatrixTable::Lookup(const VKDName& name, M44d& out) const {
    const auto it = m_byName.find(name);
    if (it != m_byName.end()) {
        out = m_entries[it->second].matrix;
        return true;
    }
    // Falls back to comparing texts when the key isn't found, in list order. On a miss, out is
    // left untouched.
    for (const auto& entry : m_entries) {
        if (entry.name.TextEquals(name)) {
            out = entry.matrix;
            return true;
        }
    }
    return false;
}

bool IsRigidRestMatrix(const M44d& matrix) {
    V3d scale, shear;
    if (!Imath::extractScalingAndShear(matrix, scale, shear, false)) return false;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(scale[k] - 1.0) > 0.01 || std::fabs(shear[k]) > 0.01) return false;
    return true;
}

bool VKCNnbBoneTreeManager::LookupRestMatrix(const VKDName& name, int side, M44d& out) const {
    return (side == 0 ? m_sourceRest : m_destinationRest).Lookup(name, out);
}

BonePtr VKCNnbBoneTreeManager::FindBone(const VKDName& name, int side) const {
    if (m_building) {
        const auto it = m_index[side].find(name);
        return it == m_index[side].end() ? nullptr : it->second;
    }
    return FindNodeById(Root(side), name);
}

std::vector<BonePtr> VKCNnbBoneTreeManager::FindBones(const std::vector<VKDName>& names, int side) const {
    // The result runs parallel to names; a name without a bone leaves a null at its place.
    std::vector<BonePtr> bones(names.size());
    if (m_building) {
        for (size_t i = 0; i < names.size(); ++i) bones[i] = FindBone(names[i], side);
        return bones;
    }
    // One walk for all of them, ended once each has its first bone.
    size_t missing = names.size();
    const auto& root = Root(side);
    if (!root) return bones;
    for (auto it = root->BeginSubtree(); missing && !(it == root->EndSubtree()); ++it) {
        const VKDName name = (*it)->GetName();
        for (size_t i = 0; i < names.size(); ++i) {
            if (!bones[i] && names[i].Equals(name)) {
                bones[i] = *it;
                --missing;
            }
        }
    }
    return bones;
}

PairPtr VKCNnbBoneTreeManager::FindGroupPair(const VKDName& name, int side) const {
    if (!m_info) return nullptr;
    return FirstPair(m_info->GetRootGroupPair(), [&](const PairPtr& pair) {
        const int32_t count = NameCount(*pair, side);
        // In the long format entry 0 is the anchor, not a bone of the chain proper, so it is
        // skipped here as in BuildChain.
        for (int32_t i = pair->IsLongFormat() ? 1 : 0; i < count; ++i)
            if (NameAt(*pair, side, i).Equals(name)) return true;
        return false;
    });
}

// With a short-format chain B, C whose B hangs under A, asking for A gives B and asking for B
// gives C. C gets no answer from this pair, but a later pair anchored at C can supply one. Where
// several chains leave the same bone, the first pair in pre-order decides. Without a match the
// name returned is empty.
VKDName VKCNnbBoneTreeManager::FindNextChainBone(const VKDName& name, int side) const {
    if (!m_info) return VKDName();
    VKDName answer;
    FirstPair(m_info->GetRootGroupPair(), [&](const PairPtr& pair) {
        if (pair->IsLongFormat() == 0) {
            // A short-format chain starts at the skeleton child of its anchor.
            const VKDName first = NameAt(*pair, side, 0);
            const auto bone = FindBone(first, side);
            const auto parent = bone ? bone->GetParent() : nullptr;
            if (parent && parent->GetName().Equals(name)) {
                answer = first;
                return true;
            }
        }
        const int32_t count = NameCount(*pair, side);
        for (int32_t j = 0; j + 1 < count; ++j) {
            if (NameAt(*pair, side, j).Equals(name)) {
                answer = NameAt(*pair, side, j + 1);
                return true;
            }
        }
        return false;
    });
    return answer;
}

// On success bones, ranks, restMatrices and parameters have n entries, names and lengths n - 1,
// because the anchor is added in front of the named bones. On failure the chain may be partly
// filled and must not be used.
bool VKCNnbBoneTreeManager::BuildChain(VKDBoneChain& chain, const PairPtr& pair, int side,
                                       bool lengthsFromLocalPositions) const {
    chain = VKDBoneChain();
    if (!pair) return false;
    const int32_t count = NameCount(*pair, side);
    for (int32_t i = pair->IsLongFormat() ? 1 : 0; i < count; ++i) chain.names.push_back(NameAt(*pair, side, i));

    auto found = FindBones(chain.names, side);
    for (size_t i = 0; i < chain.names.size(); ++i) {
        auto bone = std::move(found[i]);
        if (!bone) return false;
        if (i == 0) {
            auto anchor = bone->GetParent();
            if (!anchor) return false;
            chain.bones.push_back(std::move(anchor));
        }
        chain.bones.push_back(std::move(bone));
    }
    if (chain.bones.size() < 2) return false;
    // Each bone must be the direct child of the one before; otherwise its local position would not
    // span the segment between them.
    for (size_t i = 1; i < chain.bones.size(); ++i)
        if (chain.bones[i]->GetParent() != chain.bones[i - 1]) return false;
    for (const auto& bone : chain.bones) chain.ranks.push_back(KeyOf(bone, side).rank);

    for (const auto& bone : chain.bones) {
        M44d m;
        // Every bone, the anchor included, needs a rigid rest matrix, even when lengths come from
        // local positions. MapSegment relies on this when it inverts one.
        if (!LookupRestMatrix(bone->GetName(), side, m) || !IsRigidRestMatrix(m)) return false;
        chain.restMatrices.push_back(m);
    }

    const size_t n = chain.bones.size();
    for (size_t i = 1; i < n; ++i) {
        double length = lengthsFromLocalPositions
                            ? chain.bones[i]->GetLocation().GetPosition().length()
                            : (Translation(chain.restMatrices[i]) - Translation(chain.restMatrices[i - 1])).length();
        // The floor keeps the total above zero for the division below and makes the parameters
        // strictly increasing, even where two joints coincide.
        if (length < 0.1) length = 0.1;
        chain.lengths.push_back(length);
    }
    chain.parameters.assign(n, 0.0);
    // Running sums, then fractions of the whole: lengths 10 and 30 give 0, 10, 40 and end as 0,
    // 0.25, 1.
    for (size_t k = 0; k + 1 < n; ++k) chain.parameters[k + 1] = chain.parameters[k] + chain.lengths[k];
    const double total = chain.parameters[n - 1];
    for (size_t k = 1; k + 1 < n; ++k) chain.parameters[k] /= total;
    // Set outright rather than divided, so the end is exactly 1 and searches along the chain can
    // count on it.
    chain.parameters[n - 1] = 1.0;
    return true;
}

// Gives each key bone two value bones: the nearest by parameter and the first at or beyond it.
// With value parameters 0, 0.5, 1 the midpoints are 0.25 and 0.75, so a key at 0.2 gets bone 0 as
// nearest and bone 1 as following, while a key at 0.3 gets bone 1 for both. Chain ends are tied to
// chain ends directly. Entries already made by an earlier pair stay, since emplace doesn't
// overwrite.
void VKCNnbBoneTreeManager::MapChainBones(const VKDBoneChain& values, const VKDBoneChain& keys, BoneMap& nearest,
                                          BoneMap& following) {
    const auto& pA = values.parameters;
    const auto& pB = keys.parameters;
    const size_t nA = pA.size(), nB = pB.size();
    if (nA < 2 || nB < 2) return;
    std::vector<double> mid(nA, 1.0);
    for (size_t k = 0; k + 1 < nA; ++k) mid[k] = (pA[k] + pA[k + 1]) / 2.0;
    for (BoneMap* map : {&nearest, &following}) {
        map->emplace(KeyAt(keys, 0), values.bones.front());
        map->emplace(KeyAt(keys, nB - 1), values.bones.back());
    }
    // The searches end at the last bone at the latest: its midpoint and parameter are 1.
    size_t i = 0, j = 0;
    for (size_t k = 1; k + 1 < nB; ++k) {
        const double q = pB[k];
        while (i + 1 < nA && mid[i] < q) ++i;
        while (j + 1 < nA && pA[j] < q) ++j;
        nearest.emplace(KeyAt(keys, k), values.bones[i]);
        following.emplace(KeyAt(keys, k), values.bones[j]);
    }
}

void VKCNnbBoneTreeManager::BuildMaps() {
    m_innerSource.clear();
    m_innerDestination.clear();
    for (BoneMap* map : {&m_nearestSource, &m_followingSource, &m_nearestDestination, &m_followingDestination,
                         &m_chainEnds, &m_names})
        map->clear();
    // The order matters: NameMatching skips bones the pairs have mapped, and TrunkStep reads the
    // results of both. If the pair step fails, the other two are skipped, but entries from pairs
    // handled before the failure remain.
    if (!m_info || !PairStep(m_info->GetRootGroupPair())) return;
    NameMatching();
    TrunkStep();
}

bool VKCNnbBoneTreeManager::PairStep(const PairPtr& root) {
    // The first pair whose chains cannot be built stops the walk and fails every pair above it.
    bool failed = false;
    FirstPair(root, [&](const PairPtr& pair) {
        VKDBoneChain source, destination;
        // Both chains must be complete before anything is inserted, so a failing pair adds no
        // entries of its own.
        if (!BuildChain(source, pair, 0, true) || !BuildChain(destination, pair, 1, true)) return failed = true;
        // The last bone is left out: it counts as inner only if some chain holds it before its
        // end.
        for (size_t k = 0; k + 1 < source.bones.size(); ++k) m_innerSource.insert(KeyAt(source, k));
        for (size_t k = 0; k + 1 < destination.bones.size(); ++k) m_innerDestination.insert(KeyAt(destination, k));
        MapChainBones(source, destination, m_nearestSource, m_followingSource);
        MapChainBones(destination, source, m_nearestDestination, m_followingDestination);
        // A bone that ends one chain and starts another keeps the partner from the pair visited
        // first.
        m_chainEnds.emplace(KeyAt(destination, 0), source.bones.front());
        m_chainEnds.emplace(KeyAt(destination, destination.bones.size() - 1), source.bones.back());
        return false;
    });
    return root && !failed;
}

void VKCNnbBoneTreeManager::NameMatching() {
    if (!m_destinationRoot) return;
    for (auto it = m_destinationRoot->BeginSubtree(); !(it == m_destinationRoot->EndSubtree()); ++it) {
        const BoneKey key = KeyOf(*it, 1);
        if (m_nearestSource.count(key)) continue;
        if (auto source = FindBone((*it)->GetName(), 0)) m_names.emplace(key, std::move(source));
    }
}

// Maps the destination bones that neither a chain nor a name accounts for to the source hips. It
// walks down from the root and stops at the chains of the other pairs.
void VKCNnbBoneTreeManager::TrunkStep() {
    BoneSet inner = m_innerDestination;
    VKDBoneChain chain;
    if (!BuildChain(chain, m_info->GetRootGroupPair(), 1, true)) return;
    // The root pair's own bones are taken out of the barrier set, or the walk would halt at them
    // and never get past the trunk.
    for (size_t i = 0; i + 1 < chain.bones.size(); ++i) inner.erase(KeyAt(chain, i));
    const auto hips = FindBone(GetHumanoidBoneNameById(kHipsBone), 0);
    const auto hipsPartner = ReverseFind(m_chainEnds, hips);
    if (!hipsPartner) return;

    const VKDName& rootGroup = GetHumanoidBoneNameById(kRootGroupBone);
    std::vector<BoneKey> trunk;
    std::vector<BonePtr> stack{m_destinationRoot};
    while (!stack.empty()) {
        BonePtr bone = std::move(stack.back());
        stack.pop_back();
        const BoneKey key = KeyOf(bone, 1);
        const bool inChain = inner.count(key) != 0;
        // The hips' partner may also belong to another chain; letting it through keeps the bones
        // below it reachable.
        if (inChain && bone != hipsPartner) continue;  // another chain's bones and all below them
        if (!inChain && !m_names.count(key) && !bone->GetName().Equals(rootGroup)) trunk.push_back(key);
        const auto children = bone->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it) stack.push_back(*it);
    }
    for (const auto& key : trunk) {
        // Trunk bones may include root chain bones that already have entries; emplace leaves those
        // as the pair step set them.
        m_nearestSource.emplace(key, hips);
        m_followingSource.emplace(key, hips);
    }
}

// Kind 0 asks for the nearest bone, 1 for the following one, 2 for chain ends; other kinds give
// null. A bone missing from the chosen map falls back to its name match.
BonePtr VKCNnbBoneTreeManager::GetSourceBone(const BonePtr& destinationBone, int32_t kind) const {
    if (m_identity) return destinationBone;
    const BoneMap* first = kind == 0 ? &m_nearestSource : kind == 1 ? &m_followingSource : kind == 2 ? &m_chainEnds : nullptr;
    if (!first) return nullptr;
    const BoneKey key = KeyOf(destinationBone, 1);
    if (auto found = Lookup(*first, key)) return found;
    return Lookup(m_names, key);
}

// The mirror of GetSourceBone, except that chain ends and names are scanned backwards. TrunkStep
// adds nothing to the destination maps, so the source hips don't lead back to the trunk bones
// mapped to them.
BonePtr VKCNnbBoneTreeManager::GetDestinationBone(const BonePtr& sourceBone, int32_t kind) const {
    if (m_identity) return sourceBone;
    BonePtr found;
    switch (kind) {
    case 0: found = Lookup(m_nearestDestination, KeyOf(sourceBone, 0)); break;
    case 1: found = Lookup(m_followingDestination, KeyOf(sourceBone, 0)); break;
    case 2: found = ReverseFind(m_chainEnds, sourceBone); break;
    default: return nullptr;
    }
    return found ? found : ReverseFind(m_names, sourceBone);
}

std::shared_ptr<const VKINode> VKCNnbBoneTreeManager::MapBone(const std::shared_ptr<const VKINode>& bone) const {
    // The maps only compare the pointer; nothing is changed through it.
    return GetSourceBone(std::const_pointer_cast<VKINode>(bone), 0);
}

// An attachment names the end bone of a segment; its ratio runs from 0 at that bone's parent to 1
// at the bone. The point is found as a fraction of the whole input chain, placed at the same
// fraction of the output chain, and its offset is re-expressed in the rest frame there.
VKDAttachInfo VKCNnbBoneTreeManager::MapSegment(const VKDAttachInfo& in, int inputSide) const {
    if (m_identity) return in;
    const int outputSide = 1 - inputSide;
    const auto bone = FindBone(in.boneName, inputSide);
    const auto parent = bone ? bone->GetParent() : nullptr;
    if (!parent) return VKDAttachInfo();
    const auto pair = FindGroupPair(in.boneName, inputSide);
    if (!pair) return VKDAttachInfo();
    VKDBoneChain chains[2];
    if (!BuildChain(chains[0], pair, 0, false) || !BuildChain(chains[1], pair, 1, false))
        return inputSide == 0 ? VKDAttachInfo() : in;
    const VKDBoneChain& I = chains[inputSide];
    const VKDBoneChain& O = chains[outputSide];

    size_t i = 0;
    while (i + 1 < I.bones.size() && I.bones[i] != parent) ++i;
    if (i + 1 >= I.bones.size()) return VKDAttachInfo();
    const double t = in.GetRatio();
    // For parameters 0, 0.25, 1 and a ratio of 0.5 in the second segment, u is 0.625.
    const double u = (1.0 - t) * I.parameters[i] + t * I.parameters[i + 1];

    if (O.bones.size() < 2) return VKDAttachInfo();
    // Takes the first segment ending at or after u, so a point right on a joint belongs to the
    // segment before it. The negated test also lets a NaN run off the end and give an empty
    // result.
    size_t j = 1;
    while (j < O.bones.size() && !(u <= O.parameters[j])) ++j;
    if (j == O.bones.size()) return VKDAttachInfo();
    const double d = O.parameters[j] - O.parameters[j - 1];
    if (d == 0.0) return VKDAttachInfo();
    // Continuing with output parameters 0, 0.5, 1: u = 0.625 falls in the second segment, and w is
    // 0.125 / 0.5 = 0.25.
    const double w = (u - O.parameters[j - 1]) / d;

    double lengthI = 0.0, lengthO = 0.0;
    for (double l : I.lengths) lengthI += l;
    for (double l : O.lengths) lengthO += l;
    if (lengthI < 0.1 || lengthO < 0.1) return VKDAttachInfo();
    const double z = lengthI / lengthO;

    const auto T = [](const VKDBoneChain& c, size_t k) { return Translation(c.restMatrices[k]); };
    M44d a = I.restMatrices[i];
    // Positions are taken relative to the chain's first bone, here and for the output, so where
    // each skeleton stands drops out.
    SetTranslation(a, (1.0 - t) * T(I, i) + t * T(I, i + 1) - T(I, 0));
    const V3d dO = (1.0 - w) * T(O, j - 1) + w * T(O, j) - T(O, 0);
    M44d b = O.restMatrices[j - 1];
    SetTranslation(b, dO);

    M44d k;
    const M33d r = in.GetOffsetRotation().toMatrix33();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) k[row][col] = r[row][col];
    SetTranslation(k, in.GetOffsetPosition());

    // Row vectors: the offset k applies first, then the segment's rest frame, giving the
    // attachment in input chain space.
    M44d c = k * a;
    const V3d cT = Translation(c);
    // Scales the place along the chain but keeps the offset's size. On one axis, with an input
    // chain twice as long (z = 2), a point at 42 and dO = 20: 21 - 20 = 1, times 2 is 2, plus 20
    // is 22, still 2 units off the chain point.
    SetTranslation(c, (cT * (1.0 / z) - dO) * z + dO);
    const M44d f = c * b.gjInverse();

    VKDAttachInfo out;
    out.boneName = O.bones[j]->GetName();
    out.SetRatio(w);
    out.SetOffsetPosition(Translation(f));
    out.SetOffsetRotation(Imath::extractQuat(f));
    out.SetScale(in.GetScale());
    return out;
}

// Rewrites an attachment on a source bone as one at ratio 0 of the segment starting there. At
// ratio 0 the segment's frame sits on the bone itself, so position and rotation carry over
// unchanged. Without a next chain bone, out isn't written.
bool VKCNnbBoneTreeManager::BoneToSegmentAttachment(const VKDNodeAttachInfo& in, VKDAttachInfo& out) const {
    const VKDName next = FindNextChainBone(in.nodeName, 0);
    if (!next.GetUuid().IsValid()) return false;
    VKDAttachInfo segment;
    segment.boneName = next;
    segment.SetRatio(0.0);
    segment.SetOffsetPosition(in.GetPosition());
    segment.SetOffsetRotation(in.GetRotation());
    segment.SetScale(in.GetScale());
    out = MapAttachInfo(segment);
    return out.IsValid();
}

bool VKCNnbBoneTreeManager::MapBoneAttachment(const VKDNodeAttachInfo& in, VKDNodeAttachInfo& out) const {
    VKDAttachInfo segment;
    const auto fail = [&] {
        // Only the name is cleared on failure; the other fields of out keep their old values.
        out.nodeName = VKDName();
        return false;
    };
    if (!BoneToSegmentAttachment(in, segment) || !segment.IsValid()) return fail();
    const auto bone = FindBone(segment.boneName, 1);
    const auto parent = bone ? bone->GetParent() : nullptr;
    if (!parent) return fail();
    out.nodeName = parent->GetName();
    // A segment offset counts from the point at the ratio, a bone attachment from the bone. Adding
    // that share of the segment bridges the two: a ratio of 0.25 on a bone 20 units from its
    // parent adds 5.
    out.SetPosition(segment.GetOffsetPosition() + segment.GetRatio() * bone->GetLocation().GetPosition());
    out.SetRotation(segment.GetOffsetRotation());
    out.SetScale(segment.GetScale());
    return true;
}

// The result follows the order of the standard list, not of the skeleton, and a name borne by two
// inner bones appears twice.
void VKCNnbBoneTreeManager::GetMappedStandardBoneNames(std::vector<VKDName>& out) const {
    out.clear();
    std::vector<VKDName> innerNames;
    innerNames.reserve(m_innerSource.size());
    for (const auto& key : m_innerSource) innerNames.push_back(key.bone->GetName());
    for (const auto& standard : PosableHumanoidBoneNames())
        for (const auto& name : innerNames)
            if (name.Equals(standard)) out.push_back(standard);
}

} // namespace Velkor
