#pragma once
// Corner and vertex normals by the angle-weighted crease rule, worked out in numpy from the definition, and
// the text forms of a mesh that it reads.
#include <sstream>
#include <string>
#include <vector>

#include <Imath/ImathVec.h>

namespace n3dtest {

using Imath::V3f;

inline std::string Floats(const std::vector<V3f>& list) {
    std::ostringstream out;
    out.precision(9);
    for (const V3f& v : list) out << v.x << ' ' << v.y << ' ' << v.z << ' ';
    return out.str();
}

inline std::string Ints(const std::vector<int32_t>& list) {
    std::ostringstream out;
    for (int32_t v : list) out << v << ' ';
    return out.str();
}

inline std::vector<float> ParseNormals(const std::string& line) {
    std::istringstream in(line);
    std::vector<float> out;
    float v;
    while (in >> v) out.push_back(v);
    return out;
}

// Corner and vertex normals by the angle-weighted rule, written from the definition in numpy: a corner is
// the normalised sum, over the corners at its vertex whose face is within the crease angle of its own, of
// corner angle times face normal.
inline const char* kNormalsOracle = R"(
import sys, numpy as np
for line in sys.stdin:
    pos, idx, ang = line.split('|')
    P = np.array([float(v) for v in pos.split()]).reshape(-1, 3)
    I = np.array([int(v) for v in idx.split()]).reshape(-1, 3)
    c = np.cos(np.float32(float(ang)) * np.float32(3.1415927) / np.float32(180))
    p0, p1, p2 = P[I[:, 0]], P[I[:, 1]], P[I[:, 2]]
    fn = np.cross(p1 - p0, p2 - p0)
    fn /= np.linalg.norm(fn, axis=1)[:, None]
    def angle(a, b):
        return np.arccos(np.clip((a * b).sum(1) / np.linalg.norm(a, axis=1) / np.linalg.norm(b, axis=1), -1, 1))
    A = np.stack([angle(p1 - p0, p2 - p0), angle(p0 - p1, p2 - p1)], 1)
    A = np.concatenate([A, (np.pi - A.sum(1))[:, None]], 1)
    corners = I.reshape(-1)
    tri = np.repeat(np.arange(len(I)), 3)
    w = A.reshape(-1)
    out = []
    for k in range(len(corners)):
        same = np.nonzero(corners == corners[k])[0]
        keep = same[(fn[tri[same]] @ fn[tri[k]]) >= c]
        s = (w[keep, None] * fn[tri[keep]]).sum(0)
        out.append(s / np.linalg.norm(s))
    vn = np.zeros_like(P)
    np.add.at(vn, corners, w[:, None] * fn[tri])
    vn /= np.linalg.norm(vn, axis=1)[:, None]
    print(' '.join('%.9g' % v for v in np.concatenate([np.array(out).reshape(-1), vn.reshape(-1)])))
)";

} // namespace n3dtest
