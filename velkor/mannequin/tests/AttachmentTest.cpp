// Bone chains and attachment retargeting: chain parameters and both mapping rules against a Python model,
// segment conversions against a numpy version of the steps, forward and back between equal skeletons,
// and the edge cases of the conversions.
#include <gtest/gtest.h>

#include <sstream>

#include "testkit/PythonOracle.h"
#include "velkor/core/tests/VelkorTestKit.h"
#include "velkor/mannequin/tests/MannequinTestKit.h"

using namespace mannequintest;
using velkortest::Join;
using velkortest::Num;
using velkortest::Parse;

namespace {

// Empty parts between separators are kept, but one after the last separator is not: "a||b" gives
// three parts and "a|b|" only two.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// Recomputes the chain rules independently. Each segment counts as at least 0.1 long, and a bone's
// parameter is the length up to it divided by the total, with the ends set to exactly 0 and 1. The
// ends map to the ends. Between them, the nearest bone is the first whose midpoint to its
// successor is not below the parameter, and the following bone the first whose own parameter is
// not below it. For parameters 0, 0.5, 1 and a query of 0.25 the midpoint is met exactly, so
// nearest gives index 0 and following index 1.
constexpr const char* kChainModel = R"(
import sys, math
def params(vectors):
    lengths = [max(math.sqrt(x * x + y * y + z * z), 0.1) for x, y, z in vectors]
    p = [0.0]
    for l in lengths:
        p.append(p[-1] + l)
    total = p[-1]
    return [0.0] + [v / total for v in p[1:-1]] + [1.0]
def mapping(pa, pb):
    na = len(pa)
    mid = [(pa[k] + pa[k + 1]) / 2 for k in range(na - 1)] + [1.0]
    near = {0: 0, len(pb) - 1: na - 1}
    follow = dict(near)
    for k in range(1, len(pb) - 1):
        q = pb[k]
        near.setdefault(k, next(i for i in range(na) if mid[i] >= q))
        follow.setdefault(k, next(i for i in range(na) if pa[i] >= q))
    return ' '.join(str(near[k]) for k in range(len(pb))), ' '.join(str(follow[k]) for k in range(len(pb)))
for line in sys.stdin:
    a, b = line.split('|')
    va, vb = [float(x) for x in a.split()], [float(x) for x in b.split()]
    pa = params([va[i:i + 3] for i in range(0, len(va), 3)])
    pb = params([vb[i:i + 3] for i in range(0, len(vb), 3)])
    print('|'.join([' '.join(repr(v) for v in pa), ' '.join(repr(v) for v in pb), *mapping(pa, pb), *mapping(pb, pa)]))
)";

// Writes a bone map as the model prints it: for each bone of the key chain, the index of its
// partner in the value chain. A missing key becomes "-", and a partner outside the chain gives the
// chain's size, so either one shows up as a text mismatch rather than a crash.
std::string Indices(const VKCNnbBoneTreeManager::BoneMap& map, const VKDBoneChain& keys, const VKDBoneChain& values) {
    std::string s;
    for (size_t k = 0; k < keys.bones.size(); ++k) {
        // The key needs the rank as well as the bone, both taken from the same place in the chain.
        const auto it = map.find(VKCNnbBoneTreeManager::BoneKey{keys.ranks[k], keys.bones[k]});
        size_t index = 0;
        while (it != map.end() && index < values.bones.size() && values.bones[index] != it->second) ++index;
        s += (s.empty() ? "" : " ") + (it == map.end() ? std::string("-") : std::to_string(index));
    }
    return s;
}

} // namespace

// Builds 200 random pairs of chains from a fixed seed, collects one input line for each, and asks
// the Python model about all of them in a single run. The managers and chains are kept until the
// answers arrive, because the maps are compared only then.
TEST(VelkorBoneChains, ParametersAndBothMappingRulesAgreeWithAPythonModel) {
    std::mt19937_64 engine(7);
    std::uniform_real_distribution<double> coordinate(-0.9, 0.9);
    std::uniform_int_distribution<int> count(1, 8);
    std::vector<std::string> lines;
    std::vector<std::pair<VKDBoneChain, VKDBoneChain>> chains;
    std::vector<std::shared_ptr<VKCNnbBoneTreeManager>> managers;
    for (int run = 0; run < 200; ++run) {
        NameBook names;
        std::vector<BoneRow> rows[2];
        std::vector<std::string> members[2];
        std::string vectors[2];
        for (int side = 0; side < 2; ++side) {
            const std::string prefix = side ? "d" : "s";
            // The root stands above the members, so n members give n segments and n + 1
            // parameters.
            rows[side].push_back({prefix + "root", "", {0, 0, 0}});
            // Each side draws its own count from 1 to 8, so the two chains usually differ in
            // length and the mapping has to skip or repeat bones.
            const int n = count(engine);
            for (int k = 0; k < n; ++k) {
                // Some segments shorter than 0.1.
                const double shrink = run % 3 == 0 && k % 2 ? 0.05 : 1.0;
                // Shrunken coordinates stay below 0.9 * 0.05 = 0.045, so the segment is at most
                // about 0.078 long and always meets the 0.1 minimum. The compiler may order the
                // three draws as it likes; this does no harm, since the same v goes into both the
                // skeleton and the model's line.
                const V3d v(coordinate(engine) * shrink, coordinate(engine) * shrink, coordinate(engine) * shrink);
                rows[side].push_back({prefix + std::to_string(k), k ? prefix + std::to_string(k - 1) : prefix + "root", v});
                members[side].push_back(prefix + std::to_string(k));
                vectors[side] += (vectors[side].empty() ? "" : " ") + Join({v.x, v.y, v.z});
            }
        }
        const auto source = Bones(names, rows[0]), destination = Bones(names, rows[1]);
        auto info = VKCBoneMappingInfo::Create(Pair(names, 0, members[0], members[1]));
        // The rest matrices are set before the manager is made, because its constructor already
        // computes the maps checked below.
        info->SetSrcNameMatrices(RestList(source));
        info->SetDstNameMatrices(RestList(destination));
        auto manager = std::make_shared<VKCNnbBoneTreeManager>(info, source, destination);
        VKDBoneChain a, b;
        ASSERT_TRUE(manager->BuildChain(a, info->GetRootGroupPair(), 0, true));
        ASSERT_TRUE(manager->BuildChain(b, info->GetRootGroupPair(), 1, true));
        chains.emplace_back(a, b);
        managers.push_back(manager);
        lines.push_back(vectors[0] + "|" + vectors[1]);
    }
    const auto expected = testkit::RunPython(kChainModel, lines);
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t run = 0; run < lines.size(); ++run) {
        const auto& [a, b] = chains[run];
        const auto fields = Split(expected[run], '|');
        // The fields are the source and destination parameters, then nearest and following for the
        // destination bones, then the same two for the source bones.
        ASSERT_EQ(fields.size(), 6u);
        velkortest::ExpectNear(a.parameters, Parse(fields[0]), 1e-15, "source parameters " + lines[run]);
        velkortest::ExpectNear(b.parameters, Parse(fields[1]), 1e-15, "destination parameters " + lines[run]);
        // The constructor's own maps, keyed by the destination chain; and the static rule both ways.
        const auto& m = *managers[run];
        // The key chain comes first and the value chain second, so a source map takes b, a and a
        // destination map a, b.
        EXPECT_EQ(Indices(m.GetNearestSourceMap(), b, a), fields[2]) << lines[run];
        EXPECT_EQ(Indices(m.GetFollowingSourceMap(), b, a), fields[3]) << lines[run];
        EXPECT_EQ(Indices(m.GetNearestDestinationMap(), a, b), fields[4]) << lines[run];
        EXPECT_EQ(Indices(m.GetFollowingDestinationMap(), a, b), fields[5]) << lines[run];
        VKCNnbBoneTreeManager::BoneMap nearest, following;
        VKCNnbBoneTreeManager::MapChainBones(a, b, nearest, following);
        EXPECT_EQ(Indices(nearest, b, a), fields[2]) << lines[run];
        EXPECT_EQ(Indices(following, b, a), fields[3]) << lines[run];
    }
}

namespace {

// Recomputes the conversion of one attachment. The parent's place in the input chain gives segment
// i, the ratio gives a parameter u, and the first output bone after the start with a parameter not
// below u ends the new segment. With input 0, 0.5, 1, segment 1 and ratio 0.25, u is 0.625; in an
// output chain 0, 0.25, 1 that falls in the last segment at 0.375 / 0.75 = 0.5. The offset is
// measured from the output point scaled by the ratio of chain lengths, z, and turned into the
// output frame. Quaternion matrices are transposed because the translations sit in row 3.
constexpr const char* kSegmentModel = R"(
import sys
import numpy as np
from transforms3d.quaternions import mat2quat, quat2mat
def nums(s):
    return [float(x) for x in s.split()]
for line in sys.stdin:
    f = line.rstrip('\n').split('|')
    names_i, parent = f[0].split(), f[1].strip()
    p_i, m_i, l_i = nums(f[2]), np.array(nums(f[3])).reshape(-1, 4, 4), sum(nums(f[4]))
    names_o = f[5].split()
    p_o, m_o, l_o = nums(f[6]), np.array(nums(f[7])).reshape(-1, 4, 4), sum(nums(f[8]))
    t, k_t, k_q = float(f[9]), nums(f[10]), nums(f[11])
    if parent not in names_i[:-1]:
        print('default'); continue
    i = names_i[:-1].index(parent)
    u = (1 - t) * p_i[i] + t * p_i[i + 1]
    js = [j for j in range(1, len(p_o)) if u <= p_o[j]]
    if not js or p_o[js[0]] - p_o[js[0] - 1] == 0 or l_i < 0.1 or l_o < 0.1:
        print('default'); continue
    j = js[0]
    w = (u - p_o[j - 1]) / (p_o[j] - p_o[j - 1])
    z = l_i / l_o
    t_i, t_o = m_i[:, 3, :3], m_o[:, 3, :3]
    a = m_i[i].copy(); a[3, :3] = (1 - t) * t_i[i] + t * t_i[i + 1] - t_i[0]
    d = (1 - w) * t_o[j - 1] + w * t_o[j] - t_o[0]
    b = m_o[j - 1].copy(); b[3, :3] = d
    k = np.eye(4); k[:3, :3] = quat2mat(k_q).T; k[3, :3] = k_t
    c = k @ a
    c[3, :3] = ((c[3, :3] * (1 / z)) - d) * z + d
    f_m = c @ np.linalg.inv(b)
    q = mat2quat(f_m[:3, :3].T)
    print(names_o[j], repr(w), *[repr(v) for v in f_m[3, :3]], *[repr(v) for v in q])
)";

// Gives four fields split by "|": bone names, parameters, sixteen numbers for each rest matrix,
// and segment lengths. The order must match the model's unpacking, and the names must contain no
// spaces.
std::string ChainText(const VKDBoneChain& chain) {
    std::string names;
    std::vector<double> matrices;
    for (size_t k = 0; k < chain.bones.size(); ++k) {
        names += (k ? " " : "") + Short(chain.bones[k]->GetName());
        const auto m = velkortest::MatrixFields(chain.restMatrices[k]);
        matrices.insert(matrices.end(), m.begin(), m.end());
    }
    return names + "|" + Join(chain.parameters) + "|" + Join(matrices) + "|" + Join(chain.lengths);
}

VKDAttachInfo Attachment(const VKDName& bone, double ratio, const V3d& position, const Quatd& rotation, double scale) {
    VKDAttachInfo info;
    info.boneName = bone;
    info.SetRatio(ratio);
    info.SetOffsetPosition(position);
    info.SetOffsetRotation(rotation);
    info.SetScale(scale);
    return info;
}

} // namespace

// Converts attachments on source and destination bones alike, four for each bone, and compares
// them with the numpy model. The chains that feed the model come from the manager under test, so
// this checks the conversion steps and not the building of chains.
TEST(VelkorBoneChains, SegmentConversionsAgreeWithANumpyModel) {
    Rig rig(true);
    const auto m = rig.Manager();
    std::mt19937_64 engine(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0), offset(-0.5, 0.5);
    // Index 0 holds source bones and index 1 destination bones. The same number later selects the
    // chain and the direction of the conversion.
    const std::vector<std::string> bones[2] = {
        {"spine", "spine1", "neck", "leftshoulder", "leftarm", "leftforearm", "lefthand", "leftupleg", "leftleg",
         "leftfoot", "head"},
        {"Waist", "Chest", "Neck", "L_Clavicle", "L_UpperArm", "L_UpperArmTwist", "L_Forearm", "L_Hand", "L_Thigh",
         "L_Calf", "L_Foot", "Head"}};
    std::vector<std::string> lines;
    std::vector<VKDAttachInfo> inputs, outputs;
    for (int side = 0; side < 2; ++side) {
        for (const auto& text : bones[side]) {
            for (int run = 0; run < 4; ++run) {
                const auto bone = side ? rig.Dst(text) : rig.Src(text);
                ASSERT_TRUE(bone) << text;
                Quatd q(offset(engine), offset(engine), offset(engine), offset(engine));
                q.normalize();
                // The first two runs pin the ratio to the segment's ends, where the choice between
                // neighbouring output segments is decided by equality; random ratios would hardly
                // ever land there.
                const double t = run == 0 ? 0.0 : run == 1 ? 1.0 : unit(engine);
                const auto in = Attachment(bone->GetName(), t, V3d(offset(engine), offset(engine), offset(engine)), q,
                                           0.5 + unit(engine));
                // The bone is looked up on its own side, but both chains are built from the pair
                // found, since the conversion needs input and output together.
                const auto pair = m->FindGroupPair(bone->GetName(), side);
                ASSERT_TRUE(pair) << text;
                VKDBoneChain chains[2];
                ASSERT_TRUE(m->BuildChain(chains[0], pair, 0, false)) << text;
                ASSERT_TRUE(m->BuildChain(chains[1], pair, 1, false)) << text;
                const auto& p = in.GetOffsetPosition();
                // Input chain's names | parent | parameters | matrices | lengths | the output chain's | t | K.
                const auto inputChain = Split(ChainText(chains[side]), '|');
                // The parent's name is sent along because an attachment names the bone that ends
                // its segment; the model finds the segment by the bone that starts it. Taking
                // chains[side] as input and chains[1 - side] as output lets one line format serve
                // both directions.
                lines.push_back(inputChain[0] + "|" + Short(bone->GetParent()->GetName()) + "|" + inputChain[1] + "|" +
                                inputChain[2] + "|" + inputChain[3] + "|" + ChainText(chains[1 - side]) + "|" + Num(t) +
                                "|" + Join({p.x, p.y, p.z}) + "|" + Join({q.r, q.v.x, q.v.y, q.v.z}));
                inputs.push_back(in);
                outputs.push_back(side == 0 ? m->MapAttachInfo(in) : m->UnmapAttachInfo(in));
            }
        }
    }
    const auto expected = testkit::RunPython(kSegmentModel, lines);
    ASSERT_EQ(expected.size(), lines.size());
    int converted = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const auto& out = outputs[k];
        // The model answers "default" when the parent is not in the chain, when no output segment
        // of non-zero width fits, or when a chain is shorter than 0.1 in total. The conversion
        // must then return an invalid attachment.
        if (expected[k] == "default") {
            EXPECT_FALSE(out.IsValid()) << lines[k];
            continue;
        }
        ++converted;
        std::istringstream answer(expected[k]);
        std::string name;
        answer >> name;
        std::string rest;
        std::getline(answer, rest);
        const auto values = Parse(rest);
        // One ratio, three translation numbers and four of the quaternion, real part first.
        ASSERT_EQ(values.size(), 8u);
        EXPECT_EQ(Short(out.boneName), name) << lines[k];
        EXPECT_NEAR(out.GetRatio(), values[0], 1e-12) << lines[k];
        const auto& t = out.GetOffsetPosition();
        velkortest::ExpectNear({t.x, t.y, t.z}, {values[1], values[2], values[3]}, 1e-9, "translation " + lines[k]);
        // Compared as turns because a quaternion and its negative describe the same rotation, and
        // the two computations may differ in sign.
        velkortest::ExpectSameTurn(out.GetOffsetRotation(), {values[4], values[5], values[6], values[7]}, 1e-9,
                                   "rotation " + lines[k]);
        // The attachment's scale is no part of the model; the conversion must hand it on exactly.
        EXPECT_EQ(out.GetScale(), inputs[k].GetScale());
    }
    // Keeps the test from passing on defaults alone. The 11 source and 12 destination bones make
    // 23 * 4 = 92 cases, so at most 11 of them may be defaults.
    EXPECT_GT(converted, 80);
}

// With equal chains the output segment is the input segment, the length ratio is 1 and both
// segment frames agree, so they cancel and leave the offset as it was. The result must therefore
// equal the input after the first conversion already, not only after the way back.
TEST(VelkorBoneChains, ForwardThenBackBetweenEqualSkeletonsReturnsTheInput) {
    NameBook names;
    const std::vector<BoneRow> rows = {
        {"hips_bb_", "none", {0, 1, 0}, Quatd(0.9, 0.1, 0.3, 0.1)},
        {"spine_bb_", "hips_bb_", {0, 0.3, 0.05}, Quatd(0.95, 0.2, 0.0, 0.1)},
        {"spine1_bb_", "spine_bb_", {0, 0.2, 0}, Quatd(0.9, 0.0, 0.2, 0.3)},
        {"neck_bb_", "spine1_bb_", {0, 0.45, 0}},
        {"leftshoulder_bb_", "spine1_bb_", {0.2, 0.1, 0}, Quatd(0.8, 0.3, 0.1, 0.4)},
        {"leftarm_bb_", "leftshoulder_bb_", {0.3, 0, 0}, Quatd(0.7, 0.1, 0.6, 0.1)},
        {"leftforearm_bb_", "leftarm_bb_", {0.6, 0, 0.02}},
        {"lefthand_bb_", "leftforearm_bb_", {0.5, 0, 0}},
    };
    auto description = Description(names, rows);
    // The rotations in the rows are not unit quaternions: 0.9, 0.1, 0.3, 0.1 has a squared length
    // of 0.92. They are normalized before the skeletons are built, so that the rest matrices hold
    // pure rotations.
    for (auto& node : description) {
        VKDLocation l = node.GetLocation();
        Quatd q = l.GetRotation();
        l.SetRotation(q.normalize());
        node.SetLocation(l);
    }
    // Two separate skeletons from one description, so the manager gets different bone objects with
    // equal rest poses.
    const auto source = BuildNnbSkeleton(description), destination = BuildNnbSkeleton(description);
    const std::vector<std::string> spine = {"hips_bb_", "spine_bb_", "spine1_bb_", "neck_bb_"};
    const std::vector<std::string> arm = {"leftshoulder_bb_", "leftarm_bb_", "leftforearm_bb_", "lefthand_bb_"};
    auto root = Pair(names, 1, spine, spine);
    root->AddChild(Pair(names, 0, arm, arm));
    auto info = VKCBoneMappingInfo::Create(root);
    info->SetSrcNameMatrices(RestList(source));
    info->SetDstNameMatrices(RestList(destination));
    VKCNnbBoneTreeManager m(info, source, destination);
    // Equal results could also come from an identity mode; this makes sure that the manager is not
    // in it.
    EXPECT_FALSE(m.IsIdentityMode());

    std::mt19937_64 engine(5);
    // Ratios keep clear of 0 and 1. At exactly 0 the point lies on the bone that ends the segment
    // before, and the answer would be that segment with ratio 1 instead of the input.
    std::uniform_real_distribution<double> unit(0.05, 0.95), offset(-1, 1);
    for (const auto& text : {"spine_bb_", "spine1_bb_", "neck_bb_", "leftshoulder_bb_", "leftarm_bb_", "leftforearm_bb_",
                             "lefthand_bb_"}) {
        for (int run = 0; run < 5; ++run) {
            Quatd q(offset(engine), offset(engine), offset(engine), offset(engine));
            q.normalize();
            const auto in = Attachment(names(text), unit(engine), V3d(offset(engine), offset(engine), offset(engine)),
                                       q, 2.0);
            const auto there = m.MapAttachInfo(in);
            const auto back = m.UnmapAttachInfo(there);
            for (const auto* out : {&there, &back}) {
                EXPECT_TRUE(out->boneName.Equals(in.boneName)) << text;
                EXPECT_NEAR(out->GetRatio(), in.GetRatio(), 1e-12) << text;
                const auto& a = out->GetOffsetPosition();
                const auto& b = in.GetOffsetPosition();
                velkortest::ExpectNear({a.x, a.y, a.z}, {b.x, b.y, b.z}, 1e-9, text);
                velkortest::ExpectSameTurn(out->GetOffsetRotation(), {q.r, q.v.x, q.v.y, q.v.z}, 1e-9, text);
                EXPECT_EQ(out->GetScale(), 2.0);
            }
        }
    }
}

// Runs single attachments with known answers through both directions, then a group with a missing
// destination bone. The table covers segment borders, a twist bone that only the destination has,
// a group of one bone, and inputs that belong to no segment.
TEST(VelkorBoneChains, EdgeCasesOfTheConversions) {
    Rig rig;
    const auto m = rig.Manager();
    const Quatd turn(std::sqrt(0.5), 0, std::sqrt(0.5), 0);
    struct Case {
        const char* what;
        int side;
        const char* bone;
        double ratio;
        const char* name;  // "-" for the default
        double outRatio;
    };
    // The twist rows fit together: the twist bone sits halfway along the source forearm segment.
    // Ratio 0.5 therefore ends on it, 0.75 is halfway through the L_Forearm segment behind it, and
    // 0.5 of the twist's own segment leads back to 0.25. Ratio 0 on leftforearm touches the end of
    // L_UpperArm and so gives that bone with ratio 1, whereas at the start of a chain no earlier
    // segment exists and ratio 0 stays 0.
    const Case cases[] = {
        {"ratio 0 on the anchor's segment", 0, "leftshoulder_bb_", 0.0, "L_Clavicle", 0.0},
        {"on an output bone's parameter", 0, "leftforearm_bb_", 0.0, "L_UpperArm", 1.0},
        {"through the twist bone", 0, "leftforearm_bb_", 0.75, "L_Forearm", 0.5},
        {"onto the twist bone", 0, "leftforearm_bb_", 0.5, "L_UpperArmTwist", 1.0},
        {"twist back onto the forearm", 1, "L_UpperArmTwist", 0.5, "leftforearm", 0.25},
        {"head group of one bone", 0, "head_bb_", 0.25, "Head", 0.25},
        {"bone outside every group", 0, "jaw_bb_", 0.5, "-", 0.0},
        {"group anchor is no member", 0, "hips_bb_", 0.5, "-", 0.0},
        {"unknown bone", 0, "nobody", 0.5, "-", 0.0},
    };
    for (const auto& c : cases) {
        const auto in = Attachment(rig.names(c.bone), c.ratio, V3d(0.1, 0.2, 0.3), turn, 1.5);
        const auto out = c.side == 0 ? m->MapAttachInfo(in) : m->UnmapAttachInfo(in);
        EXPECT_EQ(out.IsValid() ? Short(out.boneName) : "-", c.name) << c.what;
        // A refused conversion must not carry over parts of the input: scale 1.5 and the offset
        // have to be back at 1 and zero.
        if (!out.IsValid()) {
            EXPECT_EQ(out.GetScale(), 1.0) << c.what;
            EXPECT_EQ(out.GetOffsetPosition(), V3d(0, 0, 0)) << c.what;
            continue;
        }
        EXPECT_NEAR(out.GetRatio(), c.outRatio, 1e-12) << c.what;
        EXPECT_EQ(out.GetScale(), 1.5) << c.what;
        velkortest::ExpectSameTurn(out.GetOffsetRotation(), {turn.r, turn.v.x, turn.v.y, turn.v.z}, 1e-12, c.what);
    }

    // A group whose destination names lack a bone: back gives the input, forth the default.
    auto root = Pair(rig.names, 0, {"leftshoulder_bb_", "leftarm_bb_"}, {"L_Clavicle", "L_Missing"});
    auto info = VKCBoneMappingInfo::Create(root);
    info->SetSrcNameMatrices(rig.info->GetSrcNameMatrices());
    info->SetDstNameMatrices(rig.info->GetDstNameMatrices());
    // Skeletons and rest matrices are those of the intact rig, so only the mapping information can
    // cause the different outcome.
    VKCNnbBoneTreeManager broken(info, rig.source, rig.destination);
    const auto back = broken.UnmapAttachInfo(Attachment(rig.names("L_Clavicle"), 0.25, V3d(1, 2, 3), turn, 3.0));
    EXPECT_EQ(Short(back.boneName), "L_Clavicle");
    // Compared exactly, since the input is handed back without any calculation.
    EXPECT_EQ(back.GetRatio(), 0.25);
    EXPECT_EQ(back.GetOffsetPosition(), V3d(1, 2, 3));
    EXPECT_FALSE(broken.MapAttachInfo(Attachment(rig.names("leftshoulder_bb_"), 0.25, V3d(1, 2, 3), turn, 3.0)).IsValid());
}

// Attachments to a bone, rather than to a segment, are converted by way of the segment that ends
// at the next chain bone. Checks the full conversion, the intermediate segment, and what is left
// in the output when there is no next bone.
TEST(VelkorBoneChains, BoneAttachmentsThroughTheNextChainBone) {
    Rig rig;
    const auto m = rig.Manager();
    const Quatd turn(std::sqrt(0.5), std::sqrt(0.5), 0, 0);
    const auto attached = [&](const char* bone) {
        VKDNodeAttachInfo in;
        in.nodeName = rig.names(bone);
        in.SetPosition(V3d(0.1, 0.2, 0.3));
        in.SetRotation(turn);
        in.SetScale(2.0);
        return in;
    };
    // The arm's next chain bone is the forearm, which lands on the upper arm's end: the clavicle's frame.
    VKDNodeAttachInfo out;
    ASSERT_TRUE(m->MapNodeAttachInfo(attached("leftarm_bb_"), out));
    EXPECT_EQ(Short(out.nodeName), "L_Clavicle");
    // The x offset grows from 0.1 to 0.35 because it is now measured from the clavicle, whose
    // origin lies 0.25 further back along x; y and z stay the same.
    velkortest::ExpectNear({out.GetPosition().x, out.GetPosition().y, out.GetPosition().z}, {0.35, 0.2, 0.3}, 1e-12,
                           "position");
    velkortest::ExpectSameTurn(out.GetRotation(), {turn.r, turn.v.x, turn.v.y, turn.v.z}, 1e-12, "rotation");
    EXPECT_EQ(out.GetScale(), 2.0);

    // The hips lead to the spine (the long group's anchor is followed by its first member).
    VKDAttachInfo segment;
    ASSERT_TRUE(m->ToBoneAttachInfo(attached("hips_bb_"), segment));
    EXPECT_EQ(Short(segment.boneName), "Waist");
    // The ratio is 0 because the attachment sits on the hips themselves, the start of the segment
    // that leads to the next chain bone.
    EXPECT_EQ(segment.GetRatio(), 0.0);
    // The neck ends its group; the head's short group starts below it.
    ASSERT_TRUE(m->ToBoneAttachInfo(attached("neck_bb_"), segment));
    EXPECT_EQ(Short(segment.boneName), "Head");

    // The last bone of a group has no next bone: false, an empty name, the rest untouched.
    VKDNodeAttachInfo last;
    // The output is filled with recognizable values first, so the checks can tell a cleared field
    // from one that was left alone.
    last.nodeName = rig.names("Somewhere");
    last.SetPosition(V3d(9, 9, 9));
    EXPECT_FALSE(m->MapNodeAttachInfo(attached("lefthand_bb_"), last));
    EXPECT_FALSE(last.nodeName.GetUuid().IsValid());
    EXPECT_EQ(last.GetPosition(), V3d(9, 9, 9));
    VKDAttachInfo untouched;
    untouched.SetRatio(0.7);
    // Unlike MapNodeAttachInfo, which empties the name on failure, this is checked to leave the
    // ratio set beforehand in place.
    EXPECT_FALSE(m->ToBoneAttachInfo(attached("lefthand_bb_"), untouched));
    EXPECT_EQ(untouched.GetRatio(), 0.7);
}
