#pragma once
// Reads limited rotations back against their node's limits with a float64 model of the swing-twist split:
// each rotation is taken into the joint frame, its twist axis direction gives the swing angles, the swing
// taken off leaves the twist, and the angles must lie in the limits of the node's limiter (a hinge in the
// swing-first order whatever the node's rotation type). The answer is "ok" or what is wrong.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "n3dcore/scene/N3DNode.h"
#include "testkit/PythonOracle.h"

namespace n3dtest {

// One line: the node's settings, its derived cone planes and a rotation in the node frame.
inline std::string LimitReadBackLine(const N3DCore::N3DNode& n, const N3DCore::M33f& rotation) {
    std::ostringstream o;
    o.precision(9);
    o << n.anglereferencetype << ' ' << n.anglelimitrottype << ' ' << int(n.isanglelimitfreex) << ' '
      << int(n.isanglelimitfreey) << ' ' << int(n.isanglelimitfreez) << ' ' << int(n.isanglelimitarearect);
    for (const N3DCore::N3DFloatPair* p : {&n.anglelimitx, &n.anglelimity, &n.anglelimitz})
        o << ' ' << p->first << ' ' << p->second;
    const N3DCore::N3DNode::LimitCache& L = n.limits;
    for (const N3DCore::N3DLimitPlane* p : {&L.yLower, &L.yUpper, &L.zLower, &L.zUpper, &L.boundary[0], &L.boundary[1]})
        o << ' ' << p->a << ' ' << p->b << ' ' << p->c << ' ' << p->d;
    for (int e = 0; e < 9; ++e) o << ' ' << rotation[e / 3][e % 3];
    return o.str();
}

inline const char* const kLimitReadBack = R"PY(
import sys
import numpy as np
COLS = {292: ((1, 1), (0, 1), (2, -1)), 352: ((1, 1), (0, -1), (2, 1)), 517: ((2, 1), (1, 1), (0, -1)),
        577: ((2, 1), (1, -1), (0, 1)), 1028: ((0, -1), (1, 1), (2, -1)), 1312: ((1, -1), (0, 1), (2, 1)),
        1380: ((1, -1), (0, -1), (2, -1)), 1537: ((2, -1), (1, 1), (0, 1)), 1605: ((2, -1), (1, -1), (0, -1))}
ANGLE = 2e-4
TWO_PI = 2 * np.pi
def perm(code):
    p = np.eye(3)
    if code != 0 and abs(code) in COLS:
        p = np.zeros((3, 3))
        for k, (src, sign) in enumerate(COLS[abs(code)]): p[src][k] = sign
        if code < 0: p = p.T
    return p
def swing(sy, sz):
    t1, t2 = np.tan(sy / 2), np.tan(sz / 2)
    k = 2 / (t1 * t1 + t2 * t2 + 1)
    s = np.empty(sy.shape + (3, 3))
    s[:, 0] = np.stack([k - 1, t2 * k, -t1 * k], -1)
    s[:, 1] = np.stack([-t2 * k, 1 - t2 * t2 * k, t1 * t2 * k], -1)
    s[:, 2] = np.stack([t1 * k, t1 * t2 * k, 1 - t1 * t1 * k], -1)
    return s
lines = sys.stdin.read().splitlines()
w = np.array(' '.join(lines).split(), dtype=float).reshape(len(lines), -1)
code, rt = w[:, 0].astype(int), w[:, 1].astype(int)
fx, fy, fz, rect = (w[:, k] == 1 for k in range(2, 6))
x, y, z = w[:, 6:8], w[:, 8:10], w[:, 10:12]
planes = w[:, 12:36].reshape(-1, 6, 4)
finite = np.isfinite(w[:, 36:45]).all(1)
m = np.where(finite[:, None], w[:, 36:45], 0).reshape(-1, 3, 3)
m = np.einsum('nij,njk->nik', m, np.array([perm(c) for c in code]))
err = np.abs(np.einsum('nik,njk->nij', m, m) - np.eye(3)).max((1, 2))
fixy, fixz = y[:, 0] == y[:, 1], ~fz & (z[:, 0] == z[:, 1])
swing_kind = ~fy & fixy & ~fz & fixz
hinge_z = ~fy & fixy & ~fz & ~fixz & (y[:, 0] == 0)
hinge_y = ~fy & ~fixy & ~fz & fixz & (z[:, 0] == 0)
cone = ~fy & ~fixy & ~fz & ~fixz
limited = swing_kind | hinge_z | hinge_y | cone
# A hinge is composed swing first whatever the rotation type.
order3 = (rt == 3) & (swing_kind | cone)
d = np.where(order3[:, None], np.stack([m[:, 0, 0], -m[:, 1, 0], -m[:, 2, 0]], -1), m[:, 0])
around = 1 + d[:, 0] <= 1e-12
sy, sz = 2 * np.arctan2(-d[:, 2], 1 + d[:, 0]), 2 * np.arctan2(d[:, 1], 1 + d[:, 0])
s = swing(sy, sz)
st = np.transpose(s, (0, 2, 1))
t = np.where(order3[:, None, None], np.einsum('nij,njk->nik', st, m), np.einsum('nij,njk->nik', m, st))
twist = np.arctan2(t[:, 1, 2], t[:, 1, 1])
def inside(a, r): return (r[:, 0] - ANGLE <= a) & (a <= r[:, 1] + ANGLE)
span = np.mod(x[:, 1] - x[:, 0], TWO_PI)
twist_ok = fx | (np.mod(twist - x[:, 0], TWO_PI) <= span + ANGLE) | (np.mod(x[:, 0] - twist, TWO_PI) <= ANGLE)
side = np.einsum('npk,nk->np', planes[:, :, :3], d) - planes[:, :, 3]
area = (side[:, :4] >= -ANGLE).all(1) | (side[:, 4] >= -ANGLE) | (side[:, 5] >= -ANGLE)
box = inside(sy, y) & inside(sz, z)
region_ok = np.where(swing_kind, (np.abs(sy - y[:, 0]) <= ANGLE) & (np.abs(sz - z[:, 0]) <= ANGLE),
            np.where(hinge_z, (np.abs(sy) <= ANGLE) & inside(sz, z),
            np.where(hinge_y, (np.abs(sz) <= ANGLE) & inside(sy, y),
            np.where(rect, box, box & area))))
names = np.where(swing_kind, 'fixed swing', np.where(hinge_z | hinge_y, 'hinge', np.where(rect, 'rectangle', 'ellipse')))
out = []
for i in range(len(lines)):
    if not finite[i]: out.append('not finite'); continue
    if err[i] > 1e-4: out.append('not a rotation (%g)' % err[i]); continue
    if not limited[i]: out.append('ok'); continue
    if around[i]: out.append(names[i] + ' turns the twist axis around'); continue
    bad = ([] if region_ok[i] else ['outside its region']) + ([] if twist_ok[i] else ['twist outside its range'])
    out.append('ok' if not bad else '%s %s: twist %.6f swing %.6f %.6f' % (names[i], ', '.join(bad), twist[i], sy[i], sz[i]))
print('\n'.join(out))
)PY";

// One answer per line.
inline std::vector<std::string> ReadBackAgainstLimits(const std::vector<std::string>& lines) {
    return testkit::RunPython(kLimitReadBack, lines);
}

// Reads the lines back and fails for each answer that is not "ok" (the first 20 of them told, with what
// the line was).
inline void ExpectEveryReadBackOk(const std::vector<std::string>& lines, const std::vector<std::string>& what) {
    const auto answers = ReadBackAgainstLimits(lines);
    ASSERT_EQ(answers.size(), lines.size());
    int wrong = 0;
    for (size_t i = 0; i < answers.size(); ++i)
        if (answers[i] != "ok" && ++wrong <= 20) ADD_FAILURE() << what[i] << ": " << answers[i];
    EXPECT_EQ(wrong, 0) << "of " << answers.size();
}

} // namespace n3dtest
