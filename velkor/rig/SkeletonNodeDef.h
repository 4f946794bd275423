#pragma once
// One row of a skeleton node table: what a node is called, whom it hangs from, which class it is and
// where it rests. A node refers to its row for its whole life.
#include <cstdint>
#include <string>
#include <string_view>

#include "n3dcore/N3DString.h"
#include "velkor/rig/RyMath.h"

namespace Velkor::RySys {

struct SkeletonNodeDef {
    // Length and factors 1.0, fourth text empty.
    SkeletonNodeDef(const char* name, const char* mirror, const char* parent, double rx, double ry, double rz,
                    double ox, double oy, double oz, int32_t kind);
    SkeletonNodeDef(const char* name, const char* mirror, const char* parent, double length, double rx,
                    double ry, double rz, double ox, double oy, double oz, int32_t kind);

    N3DCore::N3DString name;
    N3DCore::N3DString mirror;
    N3DCore::N3DString parent;
    N3DCore::N3DString fourth;
    double length = 1.0;
    double factors[3] = {1.0, 1.0, 1.0};
    V3d rotation;
    V3d offset;
    int32_t kind = 0;
};

// The row data the tables are written in: ASCII names and single-precision numbers, so that the
// tables' doubles are the widened floats.
struct SkeletonNodeRow {
    const char* name;
    const char* parent;
    int32_t kind;
    float rotation[3];
    float offset[3];
    float length = 1.0f;
};

SkeletonNodeDef MakeSkeletonNodeDef(const SkeletonNodeRow& row);

// The counterpart on the other side of the body: a component "r" or "l" between underscores or at the
// end changes sides, as do "TR"/"TL" and "TY_R"/"TY_L"; any other name is its own mirror.
std::string MirrorNodeName(std::string_view name);

} // namespace Velkor::RySys
