/*
 * A Python program is held here as one string, and a test joins it between the pieces that define
 * its helpers and a script that calls it. For one case, book returns a list of triangle strips
 * with their selectors and the expected outline corners, matrices returns one clip-space matrix,
 * and raster turns strips and matrix into a boolean mask. The script sends the corners through
 * to_window, the mapping raster uses, so mask and outlines share one projection. The names np,
 * math, f32 and build are used without being defined here, so the text fails if it runs ahead of
 * the pieces that supply them.
 */
#pragma once
// The numpy model of a frame of the 3D book: the page curves from the page curve's model, the sheets,
// caps and paper edges swept along the page height, the world matrix from scipy's rotations, a look-at
// view and a frustum projection of our own, faces kept by their selector, and the covered pixels
// rasterised at pixel centres. Reads one JSON case a line; runs after kFloat32Prelude and kPageCurveModel.
namespace booktest {

// Strip points alternate between two edges, and raster swaps the first two points of odd triangles
// to keep one winding. Selector 1 drops negative areas and 2 positive ones, so a bottom cap, the
// top lowered by H, takes the opposite selector. In solid the shorter curve repeats its last
// point. Outline corners start at inner_end minus one: with W 200, fold 20 and 21 points, int(21 *
// 0.8 / 0.9) is 18, so points 17 and 20 are taken, at z and z - H. Corner keys are 2 and 3 when
// closed, 0 and 1 otherwise. Window y runs downwards, so the centre of a 240 by 180 view is (120,
// 90).
inline const char* kBookDrawingModel = R"PY(
import json
from scipy.spatial.transform import Rotation

def rot(q):
    # (w, x, y, z) -> the column-vector matrix
    return Rotation.from_quat([q[1], q[2], q[3], q[0]]).as_matrix()

def sweep(pos, H, sel, first=0, end=None):
    end = len(pos) if end is None else end
    out = []
    for p in pos[first:end]:
        out.append([float(p[0]), float(p[1]), float(p[2])])
        out.append([float(p[0]), float(p[1]), float(p[2]) - H])
    return (out, sel)

def solid(A, B, H, edge):
    strips = []
    if edge:
        strips.append(sweep([A[-1], B[-1]], H, 1))
    k = max(len(A), len(B))
    top = []
    for i in range(k):
        a, b = A[min(i, len(A) - 1)], B[min(i, len(B) - 1)]
        top.append([float(v) for v in a]); top.append([float(v) for v in b])
    strips.append((top, 2))
    strips.append(([[p[0], p[1], p[2] - H] for p in top], 1))
    return strips

def inner_end(n, ratio):
    return int(n * 0.7999999970197678 / float(ratio))

def book(c):
    W, H, T = f32(c['W']), float(c['H']), f32(c['T'])
    w = W - f32(c['fold']); ratio = w / W
    strips, corners = [], {}
    g = c['groups']
    if g[0]:
        strips += [sweep(g[0], H, 1), sweep(g[1], H, 2)]
        if c['saddle']:
            strips += solid(g[2], g[3], H, False) + solid(g[4], g[5], H, False)
        else:
            strips += solid(g[0], g[1], H, False)
    def top_corners(pos, k):
        n = len(pos); s = max(inner_end(n, ratio) - 1, 0)
        if s < n:
            corners[k] = [[float(v) for v in pos[s]], [float(pos[s][0]), float(pos[s][1]), float(pos[s][2]) - H],
                          [float(v) for v in pos[n - 1]], [float(pos[n - 1][0]), float(pos[n - 1][1]), float(pos[n - 1][2]) - H]]
    z = f32(0); one = f32(1)
    if c['open'] == 0:
        c0, _, _ = build(1, w, z, z, z, (T, z, z), 0, 1)
        c1, _, _ = build(1, w, z, z, z, (z, z, z), 1, 1)
        strips += [sweep(c0, H, 1), sweep(c1, H, 2)] + solid(c0, c1, H, True)
        top_corners(c0, 3); top_corners(c1, 2)
    else:
        o = f32(c['open']); fp = f32(c['fp']); gg = f32(c['g'])
        c0, _, _ = build(1, w, z, z, o, (T, z, z), 0, 1)
        c2, _, _ = build(0, w, f32(2) * fp * T, fp * T, o, ((one - fp) * T, z, z), 0, 1)
        c1, _, _ = build(1, w, z, z, o, (z, z, z), 1, 1)
        c3, _, _ = build(0, w, f32(2) * (one - gg) * T, (one - gg) * T, o, ((one - gg) * T, z, z), 1, 1)
        strips += [sweep(c0, H, 1), sweep(c2, H, 2)] + solid(c0, c2, H, True)
        strips += [sweep(c1, H, 2), sweep(c3, H, 1)] + solid(c3, c1, H, True)
        top_corners(c2, 0); top_corners(c3, 1)
    if c['turning']:
        tp = f32(c['tp']); mirror = 1 if tp < 0 else 0
        fe = 1 if c['bind'] else -1
        ease = 1 if (c['kind'] == 2 and fe > 0) or (c['kind'] != 2 and fe < 0) else 0
        faces = []
        for f in (f32(c['fa']), f32(c['fb'])):
            hinge = (one - f) * T if mirror else f * T
            p, _, _ = build(2, w, T, hinge, abs(tp), ((one - f) * T, z, z), mirror, ease)
            faces.append(p)
        strips += [sweep(faces[0], H, 1), sweep(faces[1], H, 2)] + solid(faces[0], faces[1], H, True)
    return strips, corners

def matrices(c):
    t = np.eye(4); t[:3, 3] = c['bt']
    r = np.eye(4); r[:3, :3] = rot(c['vq']) @ rot(c['bq'])
    world = r @ t
    eye, target = np.array(c['eye'], float), np.array(c['target'], float)
    f = target - eye; f /= np.linalg.norm(f)
    s = np.cross(f, [0.0, 1.0, 0.0]); s /= np.linalg.norm(s)
    u = np.cross(s, f)
    view = np.eye(4); view[0, :3], view[1, :3], view[2, :3] = s, u, -f
    view[:3, 3] = -view[:3, :3] @ eye
    n, fa = c['near'], c['far']
    hw = n * math.tan(c['fov'] / 2); hh = hw * c['vh'] / c['vw']
    proj = np.array([[n / hw, 0, 0, 0], [0, n / hh, 0, 0],
                     [0, 0, -(fa + n) / (fa - n), -2 * fa * n / (fa - n)], [0, 0, -1, 0]])
    return proj @ view @ world

def to_window(m, pts, vw, vh):
    p = np.hstack([np.array(pts, float), np.ones((len(pts), 1))]) @ m.T
    ndc = p[:, :3] / p[:, 3:4]
    return np.stack([(ndc[:, 0] + 1) * vw / 2, (1 - ndc[:, 1]) * vh / 2], axis=1), ndc

def raster(strips, m, vw, vh):
    mask = np.zeros((vh, vw), bool)
    for pts, sel in strips:
        if len(pts) < 3:
            continue
        win, ndc = to_window(m, pts, vw, vh)
        for j in range(len(pts) - 2):
            a, b, d = (j, j + 1, j + 2) if j % 2 == 0 else (j + 1, j, j + 2)
            area = (ndc[b, 0] - ndc[a, 0]) * (ndc[d, 1] - ndc[a, 1]) - (ndc[d, 0] - ndc[a, 0]) * (ndc[b, 1] - ndc[a, 1])
            if area == 0 or (sel == 1 and area < 0) or (sel == 2 and area > 0):
                continue
            tri = win[[a, b, d]]
            x0, x1 = max(int(np.floor(tri[:, 0].min())), 0), min(int(np.ceil(tri[:, 0].max())), vw - 1)
            y0, y1 = max(int(np.floor(tri[:, 1].min())), 0), min(int(np.ceil(tri[:, 1].max())), vh - 1)
            if x0 > x1 or y0 > y1:
                continue
            ys, xs = np.mgrid[y0:y1 + 1, x0:x1 + 1] + 0.5
            e = [(tri[(k + 1) % 3, 0] - tri[k, 0]) * (ys - tri[k, 1]) - (tri[(k + 1) % 3, 1] - tri[k, 1]) * (xs - tri[k, 0])
                 for k in range(3)]
            inside = ((e[0] >= 0) & (e[1] >= 0) & (e[2] >= 0)) | ((e[0] <= 0) & (e[1] <= 0) & (e[2] <= 0))
            mask[y0:y1 + 1, x0:x1 + 1] |= inside
    return mask
)PY";

} // namespace booktest
