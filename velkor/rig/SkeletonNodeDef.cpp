/*
 * Turns the rows of a node table into node definitions and works out each node's counterpart on
 * the other side of the body from its name alone.
 */
#include "velkor/rig/SkeletonNodeDef.h"

namespace Velkor::RySys {

SkeletonNodeDef::SkeletonNodeDef(const char* name_, const char* mirror_, const char* parent_, double rx, double ry,
                                 double rz, double ox, double oy, double oz, int32_t kind_)
    : SkeletonNodeDef(name_, mirror_, parent_, 1.0, rx, ry, rz, ox, oy, oz, kind_) {}

SkeletonNodeDef::SkeletonNodeDef(const char* name_, const char* mirror_, const char* parent_, double length_,
                                 double rx, double ry, double rz, double ox, double oy, double oz, int32_t kind_)
    : name(name_), mirror(mirror_), parent(parent_), length(length_), rotation(rx, ry, rz), offset(ox, oy, oz),
      kind(kind_) {}

SkeletonNodeDef MakeSkeletonNodeDef(const SkeletonNodeRow& row) {
    const std::string mirror = MirrorNodeName(row.name);
    return SkeletonNodeDef(row.name, mirror.c_str(), row.parent, double(row.length), double(row.rotation[0]),
                           double(row.rotation[1]), double(row.rotation[2]), double(row.offset[0]),
                           double(row.offset[1]), double(row.offset[2]), row.kind);
}

std::string MirrorNodeName(std::string_view name) {
    if (name == "TR") return "TL";
    if (name == "TL") return "TR";
    if (name == "TY_R") return "TY_L";
    if (name == "TY_L") return "TY_R";
    std::string out(name);
    // Starting at 1 leaves a leading letter alone, because the test looks at the character before
    // it. "hand_r" becomes "hand_l" and "x_l_01" becomes "x_r_01", while "arm_rx" stays. A swap
    // never touches an underscore, so changing the text in place cannot upset later tests, and
    // mirroring twice gives the first name back.
    for (size_t i = 1; i < out.size(); ++i) {
        const bool between = out[i - 1] == '_' && (i + 1 == out.size() || out[i + 1] == '_');
        if (between && out[i] == 'r')
            out[i] = 'l';
        else if (between && out[i] == 'l')
            out[i] = 'r';
    }
    return out;
}

} // namespace Velkor::RySys
