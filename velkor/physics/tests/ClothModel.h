#pragma once
// A model of the cloth solver step written from its description, run by python3: pure Python floats in
// the solver's order of operations, so that results compare to 1e-9 after hundreds of steps. Input: a
// head line (rows, columns, closed, steps, gravity, capsules, radius, length, every[, timing]), the grid
// points, then per step the root matrix and each capsule's matrix. Output: every particle position each
// "every" steps; with timing set, last a line "TIME" and the seconds per step.
inline const char* const kClothModelScript = R"PY(
import math
import sys

def add(a, b): return (a[0] + b[0], a[1] + b[1], a[2] + b[2])
def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def mul(a, s): return (a[0] * s, a[1] * s, a[2] * s)
def dot(a, b): return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def length(a): return math.sqrt(dot(a, a))
def unit(a):
    l = length(a)
    return (a[0] / l, a[1] / l, a[2] / l) if l != 0 else a
ZERO = (0.0, 0.0, 0.0)

def identity(): return [[1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]
def matmul(a, b):
    return [[a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j] for j in range(4)] for i in range(4)]
def carry(p, m):
    x = p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0]
    y = p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1]
    z = p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2]
    w = p[0] * m[0][3] + p[1] * m[1][3] + p[2] * m[2][3] + m[3][3]
    return (x / w, y / w, z / w)
def inverse(m):
    import numpy as np
    return [list(r) for r in np.linalg.inv(np.array(m))]
def translation(m): return (m[3][0], m[3][1], m[3][2])
def frame_of(x, y, z, p):
    return [[x[0], x[1], x[2], 0.0], [y[0], y[1], y[2], 0.0], [z[0], z[1], z[2], 0.0], [p[0], p[1], p[2], 1.0]]
def matrix(values): return [values[4 * i:4 * i + 4] for i in range(4)]

UP, LEFT, RIGHT, DOWN, SECOND, UPLEFT, DOWNLEFT, UPRIGHT, DOWNRIGHT = range(9)
OPPOSITE = [3, 2, 1, 0, 0, 8, 7, 6, 5]

class Proxy:
    def __init__(self, world):
        self.world = world
        self.offset = identity()

class Particle:
    def __init__(self, source):
        self.source = source
        self.P = ZERO; self.v = ZERO; self.prev = ZERO; self.disp = ZERO; self.F = ZERO
        self.rest_offset = ZERO; self.rest_target = ZERO; self.R = -1.0
        self.r = 0.1; self.kR = 0.0; self.kS = 4.0; self.z = 0.01; self.kG = 500.0
        self.gp = None; self.gp_rest = 0.0
        self.links = [None] * 9; self.rest = [0.0] * 9
        self.frame = identity(); self.bone_offset = identity()
    def parent(self): return self.links[UP]
    def set_link(self, kind, other):
        self.links[kind] = other
        other.links[OPPOSITE[kind]] = self
    def compute_frame(self):
        x = ZERO; y0 = ZERO
        if self.links[UP]: x = add(x, sub(self.P, self.links[UP].P))
        if self.links[DOWN]: x = add(x, sub(self.links[DOWN].P, self.P))
        if self.links[SECOND]: x = add(x, sub(self.links[SECOND].P, self.P))
        if self.links[RIGHT]: y0 = add(y0, sub(self.links[RIGHT].P, self.P))
        if self.links[LEFT]: y0 = add(y0, sub(self.P, self.links[LEFT].P))
        x = unit(x); y0 = unit(y0)
        z = unit(cross(x, y0)); y = unit(cross(z, x))
        return frame_of(x, y, z, self.P)
    def parent_frame(self):
        up = self.links[UP]
        if not up: return identity()
        x = unit(sub(self.P, up.P)); y0 = ZERO
        if self.links[RIGHT]: y0 = add(y0, sub(self.links[RIGHT].P, self.P))
        if self.links[LEFT]: y0 = add(y0, sub(self.P, self.links[LEFT].P))
        y0 = unit(y0)
        z = unit(cross(x, y0))
        return frame_of(x, cross(z, x), z, self.P)
    def reset(self):
        self.P = self.prev = translation(self.source.world)
        self.v = self.F = self.disp = ZERO
    def bind(self):
        for k in range(9):
            if self.links[k]: self.rest[k] = length(sub(self.P, self.links[k].P))
        self.frame = self.compute_frame()
        self.bone_offset = matmul(self.source.world, inverse(self.frame))
        par = self.parent()
        if not par: return
        self.rest_offset = carry(translation(self.source.world), inverse(par.parent_frame()))
        self.gp = par.parent()
        if self.gp:
            self.gp_rest = length(sub(self.P, self.gp.P)); return
        inv = inverse(par.source.world)
        self.gp_rest = 2.0 * length(sub(par.P, self.P))
        self.rest_offset = carry(add(self.P, mul(sub(par.P, self.P), 2.0)), inv)
        f = self.compute_frame()
        d = length(sub(par.P, self.P))
        s = add(self.P, mul((f[2][0], f[2][1], f[2][2]), 2.0 * d))
        self.rest_target = carry(s, inv)
        self.R = length(sub(s, self.P))
    def shape_force(self):
        if self.kS == 0: return
        par = self.parent()
        target = carry(self.rest_offset, par.parent_frame()) if par and par.parent() else translation(self.source.world)
        d = sub(target, self.P); l = length(d)
        if l > self.z: self.F = add(self.F, mul((d[0] / l, d[1] / l, d[2] / l), self.kS * (l - self.z) * (l - self.z)))
    def external(self, f, kT, sT):
        self.F = add(self.F, f)
        par = self.parent()
        if self.R > 0 and par:
            t = carry(self.rest_target, par.source.world)
            d = sub(t, self.P); e = length(d) - self.R - sT
            if e > 0: self.F = add(self.F, mul(d, kT * e))
        if par:
            d = sub(par.P, self.P)
            if length(d) - self.rest[UP] + 0.05 < 0: self.F = sub(self.F, mul(unit(d), 2.0))
    def integrate_velocity(self, dt, invDt, invM, c, s):
        self.prev = self.P
        self.v = add(self.v, mul(sub(self.F, mul(self.v, c)), dt * invM))
        self.P = add(self.P, mul(self.v, dt))
        self.F = ZERO
        up = self.links[UP]
        if up:
            d = sub(up.P, self.P); l = length(d); e = l - self.rest[UP]
            if e > 0:
                u = (d[0] / l, d[1] / l, d[2] / l)
                self.P = add(self.P, mul(u, e))
                self.v = add(self.v, mul(u, min(e * s * invDt, 24.0)))
    def limit_stretch(self, invDt, s):
        right = self.links[RIGHT]
        if right:
            d = sub(right.P, self.P); l = length(d); e = l - 1.05 * self.rest[RIGHT]
            if e > 0:
                h = 0.5 * e / l
                self.P = add(self.P, mul(d, h)); right.P = sub(right.P, mul(d, h))
                g = min(e * s * invDt, 24.0)
                self.v = add(self.v, mul(d, g * h)); right.v = sub(right.v, mul(d, g * h))
        self.disp = sub(self.P, self.prev)
    def integrate_position(self, dt, invDt, invM):
        d = ZERO
        if self.gp: d = sub(self.P, self.gp.P)
        elif self.gp_rest != 0 and self.parent(): d = sub(self.P, carry(self.rest_offset, self.parent().source.world))
        self.F = add(self.F, mul(d, (self.gp_rest - length(d)) * self.kG))
        dv = mul(self.F, dt * invM)
        self.P = add(self.P, mul(dv, dt)); self.v = add(self.v, dv); self.F = ZERO
        up = self.links[UP]
        if up:
            u = sub(up.P, self.P); l = length(u); e = l - self.rest[UP]
            if e > 0: self.P = add(self.P, mul(u, e / l))
    def update_frame(self):
        self.frame = self.compute_frame()
        self.source.world = matmul(self.bone_offset, self.frame)
    def spread(self, i):
        for k in (1, 2, 3, 4):
            if self.links[k]: self.links[k].F = add(self.links[k].F, i)

class Capsule:
    def __init__(self, radius, length_):
        self.world = identity(); self.radius = radius; self.length = length_; self.k = 1500.0
        self.prev = ZERO; self.centre = ZERO; self.motion = ZERO
    def reset(self):
        self.prev = self.centre = translation(self.world); self.motion = ZERO
    def update(self):
        self.prev = self.centre
        self.centre = carry(ZERO, self.world)
        self.motion = sub(self.centre, self.prev)
    def closest(self, x, previous):
        a = (self.world[1][0], self.world[1][1], self.world[1][2]); h = self.length / 2.0
        c = self.prev if previous else self.centre
        s = min(h, max(dot(sub(x, c), a), -h))
        return add(c, mul(a, s))
    def collide(self, p, m):
        R, k = self.radius, self.k
        rel = sub(p.disp, self.motion)
        if (0.6 * R) * (0.6 * R) > dot(rel, rel):
            d = sub(p.P, self.closest(p.P, False)); l = length(d)
            if l < R and l > 1e-12: p.F = add(p.F, mul(d, (R - l) * k * m / l))
        else:
            p0 = sub(p.prev, self.closest(p.prev, True))
            a = dot(rel, rel); b = 2.0 * dot(p0, rel); c = dot(p0, p0) - R * R
            disc = b * b - 4.0 * a * c
            if disc >= 0:
                t = (-b - math.sqrt(disc)) / (2.0 * a)
                if 0 <= t <= 1:
                    j = -k * m * (1.0 - t)
                    p.F = add(p.F, mul(rel, j)); p.spread(mul(rel, 0.5 * j))
        for kind in (UP, RIGHT, LEFT, UPRIGHT, UPLEFT):
            q = p.links[kind]
            if q: self.edge(p, q, m, 0.5)
    def edge(self, p, q, m, w):
        R, k = self.radius, self.k
        e = add(mul(q.P, 1.0 - w), mul(p.P, w)); e0 = add(mul(q.prev, 1.0 - w), mul(p.prev, w))
        rel = sub(sub(e, e0), self.motion)
        if (0.6 * R) * (0.6 * R) > dot(rel, rel):
            d = sub(e, self.closest(e, False)); l = length(d)
            if l < R and l > 1e-12:
                push = mul(d, (R - l) * k * m / l)
                p.F = add(p.F, push); q.F = add(q.F, push)
            return
        p0 = sub(e0, self.closest(e0, True))
        a = dot(rel, rel); b = 2.0 * dot(p0, rel); c = dot(p0, p0) - R * R
        disc = b * b - 4.0 * a * c
        if disc < 0: return
        t = (-b - math.sqrt(disc)) / (2.0 * a)
        if 0 <= t <= 1:
            j = -k * m * (1.0 - t)
            p.F = add(p.F, mul(rel, j)); q.F = add(q.F, mul(rel, j))
            p.spread(mul(rel, 0.5 * j)); q.spread(mul(rel, 0.5 * j))

def ground(p, m):
    s = p.P[1] - 0.0
    if s < 0:
        p.F = add(p.F, mul((0.0, 1.0, 0.0), -s * 1500.0 * m)); p.v = mul(p.v, 0.6)

def run(lines):
    head = lines[0].split()
    rows, cols, closed, steps, gravity, has_capsule = int(head[0]), int(head[1]), int(head[2]), int(head[3]), float(head[4]), int(head[5])
    radius, clength, every = float(head[6]), float(head[7]), int(head[8])
    timing = len(head) > 9 and int(head[9]) == 1
    pts = list(map(float, lines[1].split()))
    root = Proxy(identity())
    proxies, grid = [], []
    for r in range(rows):
        row = []
        for c in range(cols):
            i = 3 * (r * cols + c)
            w = identity(); w[3][0], w[3][1], w[3][2] = pts[i], pts[i + 1], pts[i + 2]
            px = Proxy(w); px.offset = matmul(w, inverse(root.world))
            proxies.append(px); row.append(Particle(px))
        grid.append(row)
    for r in range(rows):
        for c in range(cols):
            has_right = closed or c + 1 < cols
            right = (c + 1) % cols
            p = grid[r][c]
            if has_right: p.set_link(RIGHT, grid[r][right])
            if has_right and r + 1 < rows: p.set_link(DOWNRIGHT, grid[r + 1][right])
            if r + 1 < rows:
                p.set_link(DOWN, grid[r + 1][c])
                if has_right: grid[r][right].set_link(DOWNLEFT, grid[r + 1][c])
    for row in grid:
        for p in row: p.reset()
    for row in grid:
        for p in row: p.bind()
    capsules = [Capsule(radius, clength) for _ in range(has_capsule)]
    s, c_damp, kT, sT, mass = 0.25, 0.5, 200.0, 0.5, 0.1
    out = []
    dt = float(__import__('numpy').float32(1.0 / 60.0))
    import time
    began = time.perf_counter()
    for k in range(steps):
        v = list(map(float, lines[2 + k].split()))
        root.world = matrix(v[0:16])
        for px in proxies: px.world = matmul(px.offset, root.world)
        for ci, capsule in enumerate(capsules):
            capsule.world = matrix(v[16 + 16 * ci:32 + 16 * ci])
            if k == 0: capsule.reset()
            capsule.update()
        for p in grid[0]:
            p.prev = p.P; p.P = translation(p.source.world)
        m = mass if mass > 0.0001 else 0.0001
        f = (0.0, m * gravity, 0.0)
        invDt = 1.0 / dt; invM = 1.0 / m
        for r in range(1, rows):
            row = grid[r]
            for p in row: p.shape_force()
            for p in row: p.external(f, kT, sT)
            for p in row: p.integrate_velocity(dt, invDt, invM, c_damp, s)
            for p in row: p.limit_stretch(invDt, s)
            for i in range(len(row)):
                for j in range(i + 1, len(row)):
                    a, b = row[i], row[j]
                    if a.kR + b.kR == 0: continue  # adds only zeros
                    d = sub(a.P, b.P); l = length(d); rs = a.r + b.r
                    if l < rs and l > 1e-12:
                        q = mul(d, (a.kR + b.kR) * 0.25 * (rs - l) / l)
                        a.F = add(a.F, q); b.F = sub(b.F, q)
            for q_ in range(r):
                for p in row:
                    for o in grid[q_]:
                        if o.kR == 0: continue  # adds only zeros
                        d = sub(o.P, p.P); l = length(d); rs = o.r + p.r
                        if l < rs and l > 1e-12: p.F = sub(p.F, mul(d, (rs - l) * o.kR / l))
            for p in row: ground(p, m)
            for p in row:
                for capsule in capsules: capsule.collide(p, m)
            for p in row: p.integrate_position(dt, invDt, invM)
        for row in grid:
            for p in row: p.update_frame()
        if (k + 1) % every == 0:
            vals = []
            for row in grid:
                for p in row: vals.extend(p.P)
            out.append(' '.join(repr(x) for x in vals))
    if timing:
        out.append('TIME ' + repr((time.perf_counter() - began) / steps))
    return out

lines = [l for l in sys.stdin.read().split('\n') if l.strip()]
for l in run(lines): print(l)
)PY";
