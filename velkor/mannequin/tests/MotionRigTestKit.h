#pragma once
// Helpers of the motion-on-rig tests: frames of a public motion capture as numbers, rigs posed from them,
// clips with curves, and rotations handed to python3's scipy as the independent model.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <Imath/ImathEuler.h>
#include <Imath/ImathMatrix.h>

#include "framework/document/animation/ZTActionMixer.h"
#include "testkit/PythonOracle.h"
#include "velkor/rig/RyMath.h"
#include "velkor/rig/VKCAniconRoot.h"

namespace motionrigtest {

using Imath::M44d;
using Imath::V3d;

inline constexpr const char* kBvhPath = "/usr/share/assimp/models/BVH/01_01.bvh";

// The numbers of one frame of the capture's MOTION section.
inline std::vector<double> BvhFrame(int frame) {
    const auto lines = testkit::RunPython("import sys\n"
                                          "path, frame = sys.stdin.readline().split()\n"
                                          "rows = open(path).read().split('MOTION')[1].strip().splitlines()[2:]\n"
                                          "print(rows[int(frame)])\n",
                                          {std::string(kBvhPath) + " " + std::to_string(frame)});
    std::vector<double> values;
    if (lines.empty()) return values;
    std::istringstream in(lines[0]);
    for (double v; in >> v;) values.push_back(v);
    return values;
}

// The rotation of XYZ angles in degrees as the motion code builds it (row vectors).
inline M44d Euler(const V3d& degrees) {
    return Imath::Eulerd(degrees * 0.017453292519943295, Imath::Eulerd::XYZ).toMatrix44();
}

// Rig nodes a capture exports: the seven targets, the chain heads the motion turns into matrices, and the
// nodes it turns by their angles.
inline constexpr int32_t kTargetNodes[] = {1, 2, 5, 6, 3, 4, 7};
inline constexpr int32_t kChainNodes[] = {37, 46, 67, 82, 97, 121};
inline constexpr int32_t kAngleNodes[] = {50, 93, 117, 66, 81};

// Targets from the frame's numbers in model units, angles from its rotation channels. The chain heads
// carry the motion code's exact conversion, the angle nodes the rig's own, as each would after playing.
inline void PoseFromFrame(Velkor::VKCAniconRoot& rig, const std::vector<double>& f) {
    size_t at = 0;
    const auto next = [&] {
        V3d v(f[at % f.size()], f[(at + 1) % f.size()], f[(at + 2) % f.size()]);
        at += 3;
        return v;
    };
    for (int32_t node : kTargetNodes) {
        M44d m;
        rig.GetNodeLocalMatrix(rig.GetNode(node), m);
        const V3d p = next() * 0.1 + V3d(0.5 * node, 1.0, -0.25 * node);
        for (int k = 0; k < 3; ++k) m[3][k] = p[k];
        rig.SetNodeLocalMatrix(rig.GetNode(node), m);
    }
    for (int32_t node : kChainNodes) {
        const V3d angles = next() + V3d(3.0 * node, -1.0 * node, 0.5 * node) * 0.1;
        rig.SetNodeAnglesDegrees(rig.GetNode(node), angles);
        rig.SetNodeLocalMatrix(rig.GetNode(node), Euler(angles));
    }
    for (int32_t node : kAngleNodes) rig.SetNodeAnglesDegrees(rig.GetNode(node), next() + V3d(0.0, 0.1 * node, 0.0));
}

inline M44d Local(const Velkor::VKIAniconRoot& rig, int32_t node) {
    M44d m;
    rig.GetNodeLocalMatrix(rig.GetNode(node), m);
    return m;
}

inline double MaxDifference(const M44d& a, const M44d& b) {
    double d = 0.0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) d = std::max(d, std::fabs(a[i][j] - b[i][j]));
    return d;
}

inline std::string Numbers(std::initializer_list<double> values) {
    std::ostringstream s;
    s.precision(17);
    for (double v : values) s << v << ' ';
    return s.str();
}

// scipy: the row-vector matrix of the spherical interpolation from rotation a toward b (XYZ angles in
// radians) at weight w.
inline constexpr const char* kSlerpOracle = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation, Slerp
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    r = Rotation.from_euler('xyz', [v[0:3], v[3:6]])
    m = Slerp([0.0, 1.0], r)([v[6]]).as_matrix()[0].T
    print(' '.join('%.17g' % x for x in m.flatten()))
)PY";

inline M44d MatrixFromLine(const std::string& line) {
    std::istringstream in(line);
    M44d m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) in >> m[i][j];
    return m;
}

// A curve through (time, value) keys of the automatic kind.
inline std::shared_ptr<Zantor::ZTAnimationFCurve> Curve(std::initializer_list<std::pair<double, double>> keys,
                                                        int32_t kind = Zantor::ZTFCurveKey::kAutomatic) {
    std::vector<Zantor::ZTFCurveKey> list;
    for (const auto& [t, v] : keys) {
        Zantor::ZTFCurveKey k;
        k.interpolation = kind;
        k.time = t;
        k.value = v;
        list.push_back(k);
    }
    auto curve = std::make_shared<Zantor::ZTAnimationFCurve>();
    curve->SetKeys(list);
    curve->GetKeyList()->UpdateAllAutoSlopes();
    return curve;
}

} // namespace motionrigtest
