#pragma once
// Test fixture: the skeleton of the public motion capture /usr/share/assimp/models/BVH/01_01.bvh
// (assimp-testmodels) renamed to the humanoid bones. python3 hands the joints (name, parent, offset);
// joints without a humanoid bone are folded into their children, or kept as unnamed nodes. Two
// conventions: as recorded (each offset as the capture has it), or re-expressed as the humanoid skeleton
// expects, each bone along its parent's x axis (+x on the left and in the middle, -x on the right).
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/PythonOracle.h"
#include "velkor/core/VKCNodeT.h"
#include "velkor/core/VKDHumanoidNames.h"

namespace bvhtest {

inline constexpr const char* kBvhPath = "/usr/share/assimp/models/BVH/01_01.bvh";

struct Joint {
    std::string name, parent;
    Velkor::V3d offset;
};

// The joints in file order; End Sites are left out.
inline std::vector<Joint> ReadJoints() {
    const auto lines = testkit::RunPython(
        "import sys\n"
        "path = sys.stdin.readline().strip()\n"
        "stack, name, pending = [], None, None\n"
        "for raw in open(path):\n"
        "    w = raw.split()\n"
        "    if not w:\n"
        "        continue\n"
        "    if w[0] in ('ROOT', 'JOINT'):\n"
        "        pending = w[1]\n"
        "    elif w[0] == 'End':\n"
        "        pending = None\n"
        "    elif w[0] == '{':\n"
        "        stack.append(pending)\n"
        "    elif w[0] == '}':\n"
        "        stack.pop()\n"
        "    elif w[0] == 'OFFSET' and stack and stack[-1] is not None:\n"
        "        parents = [s for s in stack[:-1] if s is not None]\n"
        "        print(stack[-1], parents[-1] if parents else '-', w[1], w[2], w[3])\n"
        "    elif w[0] == 'MOTION':\n"
        "        break\n",
        {kBvhPath});
    std::vector<Joint> joints;
    for (const auto& l : lines) {
        std::istringstream in(l);
        Joint j;
        in >> j.name >> j.parent >> j.offset.x >> j.offset.y >> j.offset.z;
        if (j.parent == "-") j.parent.clear();
        joints.push_back(j);
    }
    return joints;
}

// Capture joint -> humanoid bone number; 0 for none. Joints at their parent's place fold into children.
inline uint32_t HumanoidNumber(const std::string& joint) {
    static const std::map<std::string, uint32_t> kMap = {
        {"Hips", 2002}, {"LowerBack", 2004}, {"Spine", 2005}, {"Spine1", 2006}, {"Neck1", 2007}, {"Head", 2008},
        {"LeftArm", 2013}, {"LeftForeArm", 2014}, {"LeftHand", 2015}, {"LFingers", 2024},
        {"RightArm", 2037}, {"RightForeArm", 2038}, {"RightHand", 2039}, {"RFingers", 2048},
        {"LeftUpLeg", 2060}, {"LeftLeg", 2061}, {"LeftFoot", 2062}, {"LeftToeBase", 2063},
        {"RightUpLeg", 2065}, {"RightLeg", 2066}, {"RightFoot", 2067}, {"RightToeBase", 2068},
    };
    const auto it = kMap.find(joint);
    return it == kMap.end() ? 0 : it->second;
}

// Builds the tree; keep names the joints (like the hip joints) that would otherwise be folded.
inline std::shared_ptr<Velkor::VKINode> BuildSkeleton(const std::vector<Joint>& joints, bool humanoidConvention,
                                                      const std::vector<std::string>& keep = {}) {
    using namespace Velkor;
    std::map<std::string, std::shared_ptr<VKINode>> nodes;
    std::map<std::string, V3d> carried; // offsets of folded joints, handed on to their children
    std::map<std::string, std::string> standIn; // a folded joint's nearest kept ancestor
    std::shared_ptr<VKINode> root;
    for (const Joint& j : joints) {
        const std::string parent = standIn.count(j.parent) ? standIn[j.parent] : j.parent;
        const V3d offset = j.offset + (carried.count(j.parent) ? carried[j.parent] : V3d(0, 0, 0));
        const uint32_t number = HumanoidNumber(j.name);
        const bool kept = number != 0 || std::find(keep.begin(), keep.end(), j.name) != keep.end();
        if (!kept) {
            standIn[j.name] = parent;
            carried[j.name] = offset;
            continue;
        }
        const bool right = j.name.rfind("Right", 0) == 0 || j.name[0] == 'R';
        VKDPresetNode preset;
        preset.name = number ? GetHumanoidBoneNameById(number) : VKDName(Zantor::ZTString(j.name.c_str()));
        const V3d local = humanoidConvention ? V3d((right ? -1.0 : 1.0) * offset.length(), 0, 0) : offset;
        preset.SetLocation(VKDLocation(local, Imath::Quatd()));
        auto node = std::make_shared<VKCNodeT<0>>(preset);
        if (parent.empty())
            root = node;
        else if (nodes.count(parent))
            nodes[parent]->AddChild(node);
        nodes[j.name] = node;
    }
    return root;
}

} // namespace bvhtest
