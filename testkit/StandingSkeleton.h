#pragma once
// A standing humanoid skeleton in a character rig's own axis convention: y up, facing +z, the left side at
// +x, arms out to the sides, elbows and knees bent a little forward. Under a root at the origin, every
// bone's x axis runs along the bone toward the child it aims at (+x on the left and in the middle, -x on
// the right); the hips aim down at their end, the spine starts at the hips' origin, the upper legs hang
// from the hips beside the hips' end and the shoulders from the top of the spine beside the neck, so that
// every limb sits several bones below the root. The numbers are the humanoid bone numbers; lengths are in
// the character's units.
#include <cmath>
#include <cstdint>
#include <vector>

#include <Imath/ImathMatrix.h>
#include <Imath/ImathVec.h>

namespace testkit {

struct StandingBone {
    uint32_t number;
    int parent;      // index into the table, -1 for the root
    Imath::V3d head; // world position of the bone's origin
    int aim;         // index of the child the x axis points at; -1: the parent's direction
    bool right;
    bool arm; // the arms' and hands' z axes face backward, so that their y axes point down
};

struct PlacedBone {
    uint32_t number;
    int parent;
    Imath::M44d world; // rows 0 to 2 the axes, row 3 the origin (row vectors)
    Imath::M44d local; // world relative to the parent's world
};

// clang-format off
inline const std::vector<StandingBone>& StandingBones() {
    static const std::vector<StandingBone> bones = {
        {2001, -1, {0.0, 0.0, 0.0}, -1, false, false},  // 0 the root group, the character's own frame
        {2002,  0, {0.0, 17.0, 0.0},  2, false, false},  // 1 hips, aiming down at its end
        {2003,  1, {0.0, 16.0, 0.0}, -1, false, false},  // 2 hips end
        {2060,  1, {1.6, 16.0, 0.0},  4, false, false},  // 3 left upper leg
        {2061,  3, {1.6, 8.5, 0.3},  6, false, false},  // 4 left leg (the thigh 7.5 long)
        {2004,  1, {0.0, 17.0, 0.0},  7, false, false},  // 5 spine, from the hips' origin up
        {2062,  4, {1.6, 1.0, 0.0}, 12, false, false},  // 6 left foot
        {2005,  5, {0.0, 20.0, 0.0},  8, false, false},  // 7 spine1
        {2006,  7, {0.0, 22.0, 0.0},  9, false, false},  // 8 spine2
        {2007,  8, {0.0, 25.0, 0.0}, 10, false, false},  // 9 neck
        {2008,  9, {0.0, 26.5, 0.0}, 11, false, false},  // 10 head
        {2009, 10, {0.0, 29.5, 0.0}, -1, false, false},  // 11 head end
        {2063,  6, {1.6, 0.0, 2.5}, 13, false, false},  // 12 left toe
        {2064, 12, {1.6, 0.0, 4.0}, -1, false, false},  // 13 left toe end
        {2012,  8, {0.5, 24.5, 0.0}, 15, false, false},  // 14 left shoulder
        {2013, 14, {2.5, 24.5, 0.0}, 16, false, true},  // 15 left arm
        {2014, 15, {7.5, 24.5, 0.3}, 17, false, true},  // 16 left forearm
        {2015, 16, {11.0, 24.5, 0.0}, 18, false, true},  // 17 left hand
        {2024, 17, {12.0, 24.5, 0.0}, 19, false, true},  // 18 left middle finger
        {2025, 18, {12.6, 24.5, 0.0}, -1, false, true},  // 19
        {2016, 17, {11.3, 24.4, 0.5}, 21, false, true},  // 20 left thumb
        {2017, 20, {11.7, 24.4, 0.9}, 22, false, true},  // 21
        {2018, 21, {12.0, 24.4, 1.1}, 23, false, true},  // 22
        {2019, 22, {12.3, 24.4, 1.2}, -1, false, true},  // 23
        {2065,  1, {-1.6, 16.0, 0.0}, 25, true, false},  // 24 right upper leg
        {2066, 24, {-1.6, 8.5, 0.3}, 26, true, false},  // 25 right leg
        {2067, 25, {-1.6, 1.0, 0.0}, 27, true, false},  // 26 right foot
        {2068, 26, {-1.6, 0.0, 2.5}, 28, true, false},  // 27 right toe
        {2069, 27, {-1.6, 0.0, 4.0}, -1, true, false},  // 28 right toe end
        {2036,  8, {-0.5, 24.5, 0.0}, 30, true, false},  // 29 right shoulder
        {2037, 29, {-2.5, 24.5, 0.0}, 31, true, true},  // 30 right arm
        {2038, 30, {-7.5, 24.5, 0.3}, 32, true, true},  // 31 right forearm
        {2039, 31, {-11.0, 24.5, 0.0}, 33, true, true},  // 32 right hand
        {2048, 32, {-12.0, 24.5, 0.0}, 34, true, true},  // 33 right middle finger
        {2049, 33, {-12.6, 24.5, 0.0}, -1, true, true},  // 34
        {2040, 32, {-11.3, 24.4, 0.5}, 36, true, true},  // 35 right thumb
        {2041, 35, {-11.7, 24.4, 0.9}, 37, true, true},  // 36
        {2042, 36, {-12.0, 24.4, 1.1}, 38, true, true},  // 37
        {2043, 37, {-12.3, 24.4, 1.2}, -1, true, true},  // 38
    };
    return bones;
}
// clang-format on

// The standing skeleton's variants every rig test runs whole: the plain one first, then bodies whose one
// limb bone is longer or shorter than its mirror (captured bodies are rarely symmetric). A row lengthens
// the bone ending at `child` by `extra`, moving that bone and everything under it along the bone.
// A row may also give the item a scale, hang the extra bones below on the skeleton, start posed (the left
// knee bent a quarter turn before any rig is made), or move one limb's middle joint forward or back, leaving
// every other head in place: a knee or elbow bent at rest the other way than a rig bends it, or straight.
struct StandingRow {
    const char* what;
    uint32_t child; // 0: the plain skeleton
    double extra;
    double scale = 1.0;
    bool extraBones = false;
    bool posed = false;
    double quaternionLength = 1.0; // every bone's rotation stored as a quaternion of this length
    uint32_t joint = 0;            // the middle joint moved, 0 for none
    double jointZ = 0.0;           // its head's z, forward positive
};

// Extra bones a row may hang on the skeleton: names with dashes, two bones of one name and two unnamed.
struct StandingExtraBone {
    const char* name;
    uint32_t parent;
    Imath::V3d degrees; // the bone's own turn, x y z Euler angles
};

inline const std::vector<StandingExtraBone>& StandingExtraBones() {
    static const std::vector<StandingExtraBone> bones = {
        {"hair-1", 2008, {0, 0, 30}}, {"a-b-c", 2008, {0, 15, 0}}, {"tail", 2002, {0, 0, 20}},
        {"tail", 2005, {0, 0, -40}},  {"", 2002, {10, 0, 0}},      {"", 2006, {0, 25, 0}},
    };
    return bones;
}

// The turns a posed row starts with: bone number and x y z Euler degrees, applied after the bone's own.
struct StandingTurn {
    uint32_t bone;
    Imath::V3d degrees;
};

inline const std::vector<StandingTurn>& StandingPosedTurns() {
    static const std::vector<StandingTurn> turns = {{2061, {0, 0, 90}}};
    return turns;
}

inline const std::vector<StandingRow>& StandingRows() {
    static const std::vector<StandingRow> rows = {
        {"plain", 0, 0.0},
        {"left shin 0.4 longer", 2062, 0.4},
        {"left shin 1.5 longer", 2062, 1.5},
        {"left forearm 0.2 longer", 2015, 0.2},
        {"left thigh 0.5 shorter", 2061, -0.5},
        {"left upper arm 0.6 longer", 2014, 0.6},
        {"right forearm 0.3 shorter", 2039, -0.3},
        {"left forearm 3 shorter", 2015, -3.0},
        {"item scale 0", 0, 0.0, 0.0},
        {"item scale 0.0001", 0, 0.0, 0.0001},
        {"item scale -1", 0, 0.0, -1.0},
        {"dashed, shared and empty extra bone names", 0, 0.0, 1.0, true},
        {"posed start", 0, 0.0, 1.0, false, true},
        {"posed start, left shin 0.4 longer, extra bones", 2062, 0.4, 1.0, true, true},
        {"bone quaternions of length 0.1", 0, 0.0, 1.0, false, false, 0.1},
        {"bone quaternions of length 7", 0, 0.0, 1.0, false, false, 7.0},
        {"left knee bent back at rest", 0, 0.0, 1.0, false, false, 1.0, 2061, -0.3},
        {"left knee straight", 0, 0.0, 1.0, false, false, 1.0, 2061, 0.0},
        {"right elbow bent back at rest", 0, 0.0, 1.0, false, false, 1.0, 2038, -0.3},
        {"right elbow straight", 0, 0.0, 1.0, false, false, 1.0, 2038, 0.0},
    };
    return rows;
}

inline std::vector<StandingBone> StandingBones(const StandingRow& row) {
    std::vector<StandingBone> bones = StandingBones();
    size_t child = bones.size();
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].number == row.child) child = i;
        if (bones[i].number == row.joint) bones[i].head.z = row.jointZ;
    }
    if (child == bones.size()) return bones;
    const StandingBone& parent = bones[size_t(bones[child].parent)];
    const Imath::V3d by = (bones[child].head - parent.head).normalized() * row.extra;
    std::vector<bool> under(bones.size(), false);
    under[child] = true;
    // Parents come before their children in the table.
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].parent >= 0 && under[size_t(bones[i].parent)]) under[i] = true;
        if (under[i]) bones[i].head += by;
    }
    return bones;
}

// Each bone's frame: x along the bone (negated on the right); z the facing direction (backward for the
// arms) made square to x, up where x runs along the facing as the toes do, and turned half a turn on the
// right so that the sides mirror; y = z x x completes a right-handed frame. The root keeps the identity:
// it is the character's frame.
inline std::vector<PlacedBone> PlaceStandingBones(const std::vector<StandingBone>& bones = StandingBones()) {
    std::vector<PlacedBone> placed(bones.size());
    std::vector<Imath::V3d> along(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        const StandingBone& b = bones[i];
        along[i] = b.aim >= 0 ? (bones[size_t(b.aim)].head - b.head).normalized()
                              : (b.parent >= 0 ? along[size_t(b.parent)] : Imath::V3d(0.0, 1.0, 0.0));
        const Imath::V3d x = b.right ? -along[i] : along[i];
        Imath::V3d reference(0.0, 0.0, b.arm ? -1.0 : 1.0);
        if (std::abs(reference.dot(x)) > 0.9) reference = Imath::V3d(0.0, 1.0, 0.0);
        const Imath::V3d z = (reference - x * reference.dot(x)).normalized() * (b.right ? -1.0 : 1.0);
        const Imath::V3d y = z.cross(x);
        Imath::M44d w(x.x, x.y, x.z, 0.0, y.x, y.y, y.z, 0.0, z.x, z.y, z.z, 0.0, b.head.x, b.head.y, b.head.z, 1.0);
        if (b.parent < 0) w = Imath::M44d();
        placed[i].number = b.number;
        placed[i].parent = b.parent;
        placed[i].world = w;
        placed[i].local = b.parent >= 0 ? w * placed[size_t(b.parent)].world.inverse() : w;
    }
    return placed;
}

} // namespace testkit
