#pragma once
// A numpy model of binding skirt vertices to the rest net: every vertex against the four corner triangles
// (c_k, c_k+1, c_k-1) of each of the 96 elements at once, the first nearest winning, its barycentric
// weights mapped back to the element's (s, t). Input: the 7 x 16 net points row by row on one line, the
// vertices on the next; output: "row column s t" per vertex, then "TIME seconds" of the search alone.

inline const char* const kSkirtNearestQuadScript = R"PY(
import sys, time
import numpy as np
lines = sys.stdin.read().split('\n')
net = np.array(lines[0].split(), float).reshape(7, 16, 3)
x = np.array(lines[1].split(), float).reshape(-1, 3)
t0 = time.perf_counter()
R, C = np.meshgrid(np.arange(6), np.arange(16), indexing='ij')
R, C = R.ravel(), C.ravel()
corners = np.stack([net[R, C], net[R, (C + 1) % 16], net[R + 1, (C + 1) % 16], net[R + 1, C]], 1)  # (96, 4, 3)
# Corner triangle k of a quad: (c_k, c_k+1, c_k-1).
a = corners.reshape(-1, 3)
b = corners[:, [1, 2, 3, 0]].reshape(-1, 3)
c = corners[:, [3, 0, 1, 2]].reshape(-1, 3)
ab, ac = b - a, c - a
out = []
for start in range(0, len(x), 500):
    p = x[start:start + 500, None, :]
    ap, bp, cp = p - a, p - b, p - c
    d1, d2 = (ab * ap).sum(-1), (ac * ap).sum(-1)
    d3, d4 = (ab * bp).sum(-1), (ac * bp).sum(-1)
    d5, d6 = (ab * cp).sum(-1), (ac * cp).sum(-1)
    va, vb, vc = d3 * d6 - d5 * d4, d5 * d2 - d1 * d6, d1 * d4 - d3 * d2
    with np.errstate(divide='ignore', invalid='ignore'):
        conds = [(d1 <= 0) & (d2 <= 0), (d3 >= 0) & (d4 <= d3), (vc <= 0) & (d1 >= 0) & (d3 <= 0),
                 (d6 >= 0) & (d5 <= d6), (vb <= 0) & (d2 >= 0) & (d6 <= 0),
                 (va <= 0) & (d4 - d3 >= 0) & (d5 - d6 >= 0)]
        e = (d4 - d3) / ((d4 - d3) + (d5 - d6))
        den = 1.0 / (va + vb + vc)
        u = np.select(conds, [0.0, 1.0, d1 / (d1 - d3), 0.0, 0.0, 1.0 - e], vb * den)
        v = np.select(conds, [0.0, 0.0, 0.0, 1.0, d2 / (d2 - d6), e], vc * den)
    q = a + u[..., None] * ab + v[..., None] * ac
    dist = ((q - p) ** 2).sum(-1)
    best = dist.argmin(1)
    rows = np.arange(len(best))
    bu, bv, k = u[rows, best], v[rows, best], best % 4
    s = np.select([k == 0, k == 1, k == 2], [2 * bu - 1, 1 - 2 * bv, 1 - 2 * bu], 2 * bv - 1)
    t = np.select([k == 0, k == 1, k == 2], [2 * bv - 1, 2 * bu - 1, 1 - 2 * bv], 1 - 2 * bu)
    out.append(np.stack([R[best // 4], C[best // 4], s, t], 1))
seconds = time.perf_counter() - t0
for r in np.concatenate(out):
    print(int(r[0]), int(r[1]), repr(r[2]), repr(r[3]))
print('TIME', repr(seconds))
)PY";
