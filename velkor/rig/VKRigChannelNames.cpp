/*
 * Translates between pose channels and their names, and records a rig's pose under those names.
 * Names are joined from family, bone, quantity and axis, and parsed by cutting from both ends, so
 * both directions rely on the same words and axis order. A capture fills one map in three stages:
 * node values by the rows of a fixed table, Euler angles of bones outside the humanoid body by a
 * walk over the bone tree, and quaternions by body region. The flag word decides what each stage
 * adds. The bone name lists are built on first use and kept for the life of the program.
 */
#include "velkor/rig/VKRigChannelNames.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <Imath/ImathEuler.h>

#include "velkor/core/VKDHumanoidNames.h"
#include "velkor/core/VKINode.h"
#include "velkor/rig/VKIAniconRoot.h"

namespace Velkor {

namespace {

using Zantor::ZTString;

// Imath gives Euler angles in radians and the channels hold degrees, so pi/2 is stored as 90.
constexpr double kRadiansToDegrees = 57.295779513082323;
// The index is the axis number that parsing adds to the base component and that joining looks up,
// so the order has to stay x, y, z.
constexpr std::u16string_view kAxisWords[3] = {u"X", u"Y", u"Z"};

// The family word first, the quantity and the axis last, the bone name everything between: a bone's own
// name may hold dashes.
bool ParseChannelName(const ZTString& name, std::u16string_view family, ZTString& boneName, int32_t& component) {
    const std::u16string_view text = name.GetView();
    // For "RY-a-b-ROT-Y" first is 2, last is 10 and the dash before the quantity is at 6. The bone
    // is then "a-b", the quantity "ROT", and the component 3 + 1 = 4.
    const size_t first = text.find(u'-');
    const size_t last = text.rfind(u'-');
    if (first == std::u16string_view::npos || text.substr(0, first) != family || last == first) return false;
    // Two different dashes are known to exist here, so last is at least 1 and the search finds at
    // least the first dash. If it finds that one, as in "RY-ROT-X", there is no place for a bone;
    // "RY--ROT-X" passes with an empty bone name.
    const size_t quantityDash = text.rfind(u'-', last - 1);
    if (quantityDash == first) return false;
    const std::u16string_view bone = text.substr(first + 1, quantityDash - first - 1);
    const std::u16string_view quantity = text.substr(quantityDash + 1, last - quantityDash - 1);
    const std::u16string_view axisWord = text.substr(last + 1);
    int32_t base;
    if (quantity == u"POS")
        base = kRigChannelPositionX;
    else if (quantity == u"ROT")
        base = kRigChannelRotationX;
    else
        return false;
    for (int32_t axis = 0; axis < 3; ++axis)
        if (axisWord == kAxisWords[axis]) {
            // Written only after family, quantity and axis have all matched; every earlier exit
            // leaves the caller's variables as they were.
            boneName = ZTString(bone);
            component = base + axis;
            return true;
        }
    return false;
}

ZTString JoinChannelName(std::u16string_view family, const ZTString& name, std::u16string_view quantity, int32_t axis) {
    std::u16string text(family);
    text += u'-';
    text += name.GetView();
    text += u'-';
    text += quantity;
    text += u'-';
    // An axis outside 0 to 2 is written as X, so axis 5 gives the same name as axis 0 and the
    // array is not read past its end.
    text += kAxisWords[axis >= 0 && axis < 3 ? axis : 0];
    return ZTString(std::u16string_view(text));
}

// One node to record. The first 18 rows have a bit of their own; the 24 length rows share one bit
// and therefore come together, which makes 72 values from that bit alone if the node names differ.
struct ChannelRow {
    bool rotation;
    int32_t node;
    uint32_t mask;
};

// clang-format off
constexpr ChannelRow kRigChannelTable[] = {
    {false, 1, 0x1}, {false, 2, 0x2}, {false, 5, 0x4}, {false, 6, 0x8}, {false, 3, 0x10}, {false, 4, 0x20},
    {false, 7, 0x40},
    {true, 37, 0x80}, {true, 50, 0x100}, {true, 46, 0x200}, {true, 67, 0x400}, {true, 82, 0x800},
    {true, 97, 0x1000}, {true, 121, 0x2000}, {true, 93, 0x4000}, {true, 117, 0x8000}, {true, 66, 0x10000},
    {true, 81, 0x20000},
    {false, 136, kRigChannelLengths}, {false, 143, kRigChannelLengths}, {false, 141, kRigChannelLengths},
    {false, 145, kRigChannelLengths}, {false, 147, kRigChannelLengths}, {false, 142, kRigChannelLengths},
    {false, 140, kRigChannelLengths}, {false, 144, kRigChannelLengths}, {false, 146, kRigChannelLengths},
    {false, 137, kRigChannelLengths}, {false, 139, kRigChannelLengths}, {false, 135, kRigChannelLengths},
    {false, 151, kRigChannelLengths}, {false, 149, kRigChannelLengths}, {false, 153, kRigChannelLengths},
    {false, 155, kRigChannelLengths}, {false, 157, kRigChannelLengths}, {false, 150, kRigChannelLengths},
    {false, 148, kRigChannelLengths}, {false, 152, kRigChannelLengths}, {false, 154, kRigChannelLengths},
    {false, 156, kRigChannelLengths},
    {false, 11, kRigChannelLengths}, {false, 12, kRigChannelLengths},
};
// clang-format on

std::vector<VKDName> NamesOf(std::initializer_list<const char*> texts) {
    std::vector<VKDName> names;
    for (const char* text : texts) names.push_back(GetHumanoidBoneName(ZTString(text)));
    return names;
}

// The generated skeleton root is matched by its text: it has no fixed identifier.
const std::vector<VKDName>& ExtraBoneExcludeList() {
    // A static local is filled on the first call, so the 27 names are not looked up again for each
    // bone of a walk.
    static const std::vector<VKDName> names = NamesOf(
        {"root_group_", "hips_bb_", "hips_end_bb_", "spine_bb_", "spine1_bb_", "spine2_bb_", "neck_bb_", "head_bb_",
         "head_end_bb_", "rightshoulder_bb_", "leftshoulder_bb_", "rightarm_bb_", "leftarm_bb_", "rightforearm_bb_",
         "leftforearm_bb_", "righthand_bb_", "lefthand_bb_", "rightupleg_bb_", "leftupleg_bb_", "rightleg_bb_",
         "leftleg_bb_", "rightfoot_bb_", "leftfoot_bb_", "righttoebase_bb_", "lefttoebase_bb_",
         "righttoebase_end_bb_", "lefttoebase_end_bb_"});
    return names;
}

// Four names for each of five fingers, 20 in all, from "righthandmiddle1_bb_" to
// "righthandthumb4_bb_" for the right side.
std::vector<VKDName> FingerBoneList(const char* side) {
    std::vector<VKDName> names;
    for (const char* finger : {"middle", "index", "ring", "pinky", "thumb"})
        for (int k = 1; k <= 4; ++k)
            names.push_back(GetHumanoidBoneName(
                ZTString((std::string(side) + "hand" + finger + std::to_string(k) + "_bb_").c_str())));
    return names;
}

const std::vector<VKDName>& RightFingerBoneList() {
    static const std::vector<VKDName> names = FingerBoneList("right");
    return names;
}

const std::vector<VKDName>& LeftFingerBoneList() {
    static const std::vector<VKDName> names = FingerBoneList("left");
    return names;
}

bool Holds(const std::vector<VKDName>& list, const VKDName& name) {
    for (const VKDName& n : list)
        if (n == name) return true;
    return false;
}

// The masks are low bits that also select position rows. With kRigChannelQuaternions set, 0x40
// adds the neck and head quaternions to node 7's position; 0x1 has no group here.
struct QuaternionGroup {
    uint32_t mask;
    std::vector<VKDName> names;
};

// Torso, head, right leg, left leg, right arm, left arm.
const std::vector<QuaternionGroup>& QuaternionBoneGroups() {
    static const std::vector<QuaternionGroup> groups = {
        {0x2, NamesOf({"hips_bb_", "spine_bb_", "spine1_bb_", "spine2_bb_"})},
        {0x40, NamesOf({"neck_bb_", "head_bb_"})},
        {0x4, NamesOf({"rightupleg_bb_", "rightleg_bb_", "rightfoot_bb_", "righttoebase_bb_"})},
        {0x8, NamesOf({"leftupleg_bb_", "leftleg_bb_", "leftfoot_bb_", "lefttoebase_bb_"})},
        {0x10, NamesOf({"rightshoulder_bb_", "rightarm_bb_", "rightforearm_bb_", "righthand_bb_"})},
        {0x20, NamesOf({"leftshoulder_bb_", "leftarm_bb_", "leftforearm_bb_", "lefthand_bb_"})},
    };
    return groups;
}

void CaptureExtraBones(Zantor::ZTNamedValueMap& map, const std::shared_ptr<VKINode>& top, uint32_t flags,
                       const std::unordered_set<std::u16string>& shared);

} // namespace

// Looks at the prefix alone: "RY-a" passes here and is still refused by ParseRigChannelName.
bool IsRigChannelName(const ZTString& name) { return name.GetLength() >= 4 && name.GetView().substr(0, 3) == u"RY-"; }

bool IsExtraChannelName(const ZTString& name) {
    return name.GetLength() >= 4 && name.GetView().substr(0, 4) == u"EXT-";
}

bool ParseRigChannelName(const ZTString& name, ZTString& boneName, int32_t& component) {
    return ParseChannelName(name, u"RY", boneName, component);
}

// POS is accepted as well, though MakeExtraChannelName writes ROT names alone; a caller that wants
// rotations has to check that the component is below 6.
bool ParseExtraChannelName(const ZTString& name, ZTString& boneName, int32_t& component) {
    return ParseChannelName(name, u"EXT", boneName, component);
}

ZTString MakeRigChannelName(const ZTString& node, bool rotation, int32_t axis) {
    return JoinChannelName(u"RY", node, rotation ? u"ROT" : u"POS", axis);
}

ZTString MakeExtraChannelName(const ZTString& bone, int32_t axis) { return JoinChannelName(u"EXT", bone, u"ROT", axis); }

std::shared_ptr<Zantor::ZTNamedValueMap> CaptureRigChannels(uint32_t flags, const VKIAniconRoot* rig) {
    // Null means no rig. A rig with no matching flag gives an empty map instead, so callers have
    // to tell the two apart.
    if (!rig) return nullptr;
    auto map = std::make_shared<Zantor::ZTNamedValueMap>();
    for (const ChannelRow& row : kRigChannelTable) {
        if ((flags & row.mask) == 0) continue;
        const VKIAniconRoot::Node* node = rig->GetNode(row.node);
        ZTString name;
        rig->GetNodeName(name, node);
        Imath::V3d values(0.0, 0.0, 0.0);
        if (row.rotation) {
            rig->GetNodeAnglesDegrees(node, values);
        } else {
            Imath::M44d m;
            rig->GetNodeLocalMatrix(node, m);
            values = Imath::V3d(m[3][0], m[3][1], m[3][2]);
        }
        for (int32_t axis = 0; axis < 3; ++axis)
            map->Add(std::make_shared<Zantor::ZTNamedDoubleValue>(MakeRigChannelName(name, row.rotation, axis),
                                                                 values[axis]));
    }
    if ((flags & (kRigChannelRightFingers | kRigChannelLeftFingers | kRigChannelOtherBones)) != 0) {
        if (const std::shared_ptr<VKINode> root = rig->GetRootBone()) {
            // Counted from the root over the whole tree, not per child, so that two bones of one
            // name in different branches are both left out.
            const std::unordered_set<std::u16string> shared = FindSharedBoneNames(root);
            for (auto child = root->GetFirstChild(); child; child = child->GetNextSibling())
                CaptureExtraBones(*map, child, flags, shared);
        }
    }
    if ((flags & kRigChannelQuaternions) != 0)
        for (const QuaternionGroup& group : QuaternionBoneGroups())
            if ((flags & group.mask) != 0)
                CaptureBoneQuaternions(*map, *rig, group.names.data(), int32_t(group.names.size()));
    return map;
}

namespace {

void CaptureExtraBoneRotation(Zantor::ZTNamedValueMap& map, const VKINode& bone, uint32_t flags,
                              const std::unordered_set<std::u16string>& shared) {
    const VKDName name = bone.GetName();
    const ZTString& text = name.GetText(0);
    if (!Holds(ExtraBoneExcludeList(), name) && !IsGeneratedRootName(text) &&
        !shared.contains(std::u16string(text.GetView()))) {
        // Each remaining bone needs exactly one bit: that of its hand's fingers, or the one for
        // other bones.
        uint32_t needed = kRigChannelOtherBones;
        if (Holds(RightFingerBoneList(), name))
            needed = kRigChannelRightFingers;
        else if (Holds(LeftFingerBoneList(), name))
            needed = kRigChannelLeftFingers;
        if ((flags & needed) != 0) {
            Imath::Eulerd euler(Imath::Eulerd::XYZ);
            euler.extract(bone.GetLocation().GetRotation());
            for (int32_t axis = 0; axis < 3; ++axis)
                map.Add(std::make_shared<Zantor::ZTNamedDoubleValue>(MakeExtraChannelName(text, axis),
                                                                    euler[axis] * kRadiansToDegrees));
        }
    }
}

void CaptureExtraBones(Zantor::ZTNamedValueMap& map, const std::shared_ptr<VKINode>& top, uint32_t flags,
                       const std::unordered_set<std::u16string>& shared) {
    if (!top) return;
    // By the links, not by recursion: a bone tree may be as deep as it is long.
    for (auto it = top->BeginSubtree(); !(it == top->EndSubtree()); ++it)
        CaptureExtraBoneRotation(map, **it, flags, shared);
}

} // namespace

std::unordered_set<std::u16string> FindSharedBoneNames(const std::shared_ptr<VKINode>& top) {
    std::unordered_set<std::u16string> seen, shared;
    if (!top) return shared;
    for (auto it = top->BeginSubtree(); !(it == top->EndSubtree()); ++it) {
        std::u16string text((*it)->GetName().GetText(0).GetView());
        // The second bone of a name fails to insert and puts the name into shared; a third changes
        // nothing more. insert took a copy, so text can still be moved.
        if (!seen.insert(text).second) shared.insert(std::move(text));
    }
    return shared;
}

void CaptureExtraBoneRotations(Zantor::ZTNamedValueMap& map, const std::shared_ptr<VKINode>& top, uint32_t flags) {
    // Names are counted below top alone, so a bone whose namesake sits elsewhere in the character
    // is recorded here but not by CaptureRigChannels.
    CaptureExtraBones(map, top, flags, FindSharedBoneNames(top));
}

void CaptureBoneQuaternions(Zantor::ZTNamedValueMap& map, const VKIAniconRoot& rig, const VKDName* names,
                            int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (auto value = FindBoneQuaternion(names[i].GetText(0), rig)) map.Add(value);
}

// Takes the first joint whose bone name equals the text, by trying them in order; null when none
// does, which CaptureBoneQuaternions skips.
std::shared_ptr<Zantor::ZTNamedQuatValue> FindBoneQuaternion(const ZTString& name, const VKIAniconRoot& rig) {
    for (int32_t i = 0; i < rig.GetJointCount(); ++i) {
        ZTString bone;
        if (!ZTString::IsEqual(rig.GetJointBoneName(bone, i), name)) continue;
        Imath::Quatd q;
        rig.GetJointRotation(q, i);
        return std::make_shared<Zantor::ZTNamedQuatValue>(name, q.r, q.v.x, q.v.y, q.v.z);
    }
    return nullptr;
}

} // namespace Velkor
