#pragma once
// The Python model of the resampling rules (transform blit and scaled copies), for the oracle tests.
inline const char* kResampleModel = R"PY(
# --- transform blit model: the frame, routes and samplers of the transform blit, from their rules ---
from fractions import Fraction as Fr
import numpy as np

def wrap64(v): return (v + 2**63) % 2**64 - 2**63
def wrap32(v): return (v + 2**31) % 2**32 - 2**31
def reduce248(v): return wrap32(wrap64(v + 128) >> 8)

def tb_step(scale, filt):
    if not (scale > 0) or scale == float('inf'): return 0
    q = 1 / scale
    v = (q + 1 / 512) * 256
    limit = float(2**20 + 1) if filt == 3 else 2147483648.0
    if not (v < limit): return 0
    return max(int(v), 1)

def to_fixed(v):
    v = v + Fr(1, 131072) if v >= 0 else v - Fr(1, 131072)
    v = v * 65536
    if not (-9.2e18 < v < 9.2e18): return None
    return int(v)

class Source:
    # The whole block grid of a source image: colour (rows, cols, 4), alpha (rows, cols), which blocks
    # have data, and the block-aligned rectangle its accessor holds open.
    def __init__(self, color, alpha, present, width, height, open_rect):
        self.c, self.a, self.present = color, alpha, present
        self.w, self.h = width, height
        self.across = present.shape[1]
        self.open = open_rect
        self.index, self.block = -1, None
    def move(self, x, y):  # the accessor's PixelAddress: the cursor to (x, y)
        l, t, r, b = self.open
        if x < l or x >= r or y < t or y >= b: x = y = -1
        if x < 0 or y < 0 or x >= self.w or y >= self.h:
            self.index, self.block = -1, None
            return
        self.index = (y >> 8) * self.across + (x >> 8)
        self.block = (x >> 8, y >> 8) if self.present[y >> 8, x >> 8] else None
    def planes(self):
        return self.block
    def read(self, block, x, y):
        bx, by = block
        yy, xx = by * 256 + (y & 255), bx * 256 + (x & 255)
        return (int(self.c[yy, xx, 0]) | int(self.c[yy, xx, 1]) << 8 | int(self.c[yy, xx, 2]) << 16 |
                int(self.c[yy, xx, 3]) << 24, int(self.a[yy, xx]))
    def fetch(self, sx, sy):
        # (present, pixel or None for a block without data)
        index = self.across * (sy >> 8) + (sx >> 8)
        if index != self.index: self.move(sx & ~255, sy & ~255)
        if self.block is None: return index >= 0, None
        return index >= 0, self.read(self.block, sx, sy)
    def fetch_edge(self, sx, sy, clamp):
        if clamp == 1:
            sx = min(max(sx, 0), self.w - 1); sy = min(max(sy, 0), self.h - 1)
        if sx < 0 or sy < 0 or sx >= self.w or sy >= self.h: return False, None
        return self.fetch(sx, sy)

def put(dst, x, y, word, alpha):
    for k in range(4): dst[y, x, k] = (word >> (8 * k)) & 255
    dst[y, x, 4] = alpha

def get_word(dst, x, y):
    return sum(int(dst[y, x, k]) << (8 * k) for k in range(4))

def divide(S, N):
    # (colour bytes or None, alpha)
    SA = S[3]
    if SA == 0: return None, 0
    return [((S[k] << 8) // SA + 128) >> 8 for k in range(3)], ((SA << 8) // N + 128) >> 8

def write_div(dst, x, y, S, N):
    col, a = divide(S, N)
    if col is not None:
        for k in range(3): dst[y, x, k] = col[k]
    dst[y, x, 4] = a

def chan(word, k): return (word >> (8 * k)) & 255

class Kernel:
    def __init__(self, src, dst, filt, mag, vec, skip, clamp, centre, step, opts):
        self.src, self.dst = src, dst
        self.filt, self.mag, self.vec, self.skip = filt, mag, vec, skip
        self.clamp, self.centre, self.step = clamp, centre, step
        self.fill = opts is not None and opts['fill_flag'] != 0
        self.checker = opts is not None and opts['checker_flag'] != 0
        self.opts = opts
    def start(self):
        return (self.opts['fill'], 255) if self.fill else (0, 0)
    def neighbour(self, sx, sy, edge):
        present, px = self.src.fetch_edge(sx, sy, self.clamp) if edge else self.src.fetch(sx, sy)
        if not present: return self.start()
        if px is None: return (0, 0)
        return px

    # ---- classification ----
    def index_at(self, x, y):
        s = self.src
        if x < 0 or y < 0 or x >= s.w or y >= s.h: return -1
        return (y >> 8) * s.across + (x >> 8)
    def route(self, x0, y0, x1, y1):
        if self.skip:
            a = (y0 >> 8) * self.src.across + (x0 >> 8); b = (y1 >> 8) * self.src.across + (x1 >> 8)
            return ('in', a) if a == b and a >= 0 else ('cross', a)
        a, b, c, d = self.index_at(x0, y0), self.index_at(x1, y1), self.index_at(x1, y0), self.index_at(x0, y1)
        if a == b == c == d == -1: return ('out', -1)
        if a == b == c == d: return ('in', a)
        if -1 in (a, b, c, d): return ('edge', a)
        return ('cross', a)

    # ---- weights of the 2 x 2 samplers: None for the exact case ----
    def weights(self, ox, oy):
        if self.filt == 1:
            fx, fy = ox & 255, oy & 255
            if fx == 0 and fy == 0: return None
            return [(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy]
        s = self.step
        x0, y0 = ox >> 8, oy >> 8
        l = min(ox + s, (x0 + 1) * 256) - ox; r = s - l
        t = min(oy + s, (y0 + 1) * 256) - oy; b = s - t
        if r == 0 and b == 0: return None
        return [l * t, r * t, l * b, r * b]
    def normaliser(self): return 65536 if self.filt == 1 else self.step * self.step

    def vector_pixel(self, ns, ws):
        if ws is None:
            w, a = ns[0]
            return [chan(w, 0), chan(w, 1), chan(w, 2), a]
        acc = np.zeros(4, np.float32); sw = np.float32(0)
        for (word, a), w in zip(ns, ws):
            if a == 0: continue
            W = np.float32((w * a + 128) >> 8)
            acc = acc + np.array([chan(word, 0), chan(word, 1), chan(word, 2), 1], np.float32) * W
            sw = np.float32(sw + W)
        d = np.float32(256) if self.filt == 1 else np.float32(self.step * self.step) / np.float32(256)
        div = np.array([sw, sw, sw, d], np.float32)
        out = []
        with np.errstate(all='ignore'):
            q = acc / div + np.float32(0.5)
        for k in range(4):
            v = 0 if div[k] == 0 else int(np.trunc(q[k]))
            out.append(min(max(v, 0), 255))
        return out

    def scalar_2x2(self, x, y, ns, ws):
        S = [0, 0, 0, 0]
        for (word, a), w in zip(ns, ws):
            if a == 0: continue
            W = w * a
            for k in range(3): S[k] += W * chan(word, k)
            S[3] += W
        write_div(self.dst, x, y, S, self.normaliser())

    # ---- reducing area ----
    def spans(self, o):
        s = self.step; end = o + s
        cl, ce = (o + 255) >> 8, end >> 8
        out = []
        if o & 255: out.append((o >> 8, (cl * 256 - o) * 256))
        for i in range(cl, ce): out.append((i, 65536))
        if end & 255: out.append((ce, (end & 255) * 256))
        return out
    def area_sum(self, x, y, ox, oy, pixel):
        S = [0, 0, 0, 0]
        for yy, rw in self.spans(oy):
            for xx, cw in self.spans(ox):
                word, a = pixel(xx, yy)
                if a == 0: continue
                W = ((rw * cw) >> 16) * a
                for k in range(3): S[k] += W * chan(word, k)
                S[3] += W
        write_div(self.dst, x, y, S, self.step * self.step)

    # ---- samplers: one pixel ----
    def in_block(self, block, x, y, spot):
        ox, oy, px, py = spot
        rd = lambda sx, sy: self.src.read(block, sx, sy)
        if self.filt == 0:
            put(self.dst, x, y, *rd(px >> 8, py >> 8)); return
        if self.filt == 3 and not self.mag:
            self.area_sum(x, y, ox, oy, rd); return
        x0, y0 = ox >> 8, oy >> 8
        ws = self.weights(ox, oy)
        if ws is None: put(self.dst, x, y, *rd(x0, y0)); return
        self.scalar_2x2(x, y, [rd(x0, y0), rd(x0 + 1, y0), rd(x0, y0 + 1), rd(x0 + 1, y0 + 1)], ws)
    def outer(self, x, y, spot, edge):
        ox, oy, px, py = spot
        if self.filt == 0:
            sx, sy = px >> 8, py >> 8
            if edge:
                present, p = self.src.fetch_edge(sx, sy, self.clamp)
                if not present:
                    put(self.dst, x, y, *((self.opts['fill'], 255) if self.fill else (0, 0))); return
            else:
                present, p = self.src.fetch(sx, sy)
                if not present: return
            if p is None: self.dst[y, x, 4] = 0
            else: put(self.dst, x, y, *p)
            return
        if self.filt == 3 and not self.mag:
            self.area_sum(x, y, ox, oy, lambda sx, sy: self.neighbour(sx, sy, edge)); return
        x0, y0 = ox >> 8, oy >> 8
        ws = self.weights(ox, oy)
        if ws is None: put(self.dst, x, y, *self.neighbour(x0, y0, edge)); return
        ns = [self.neighbour(x0, y0, edge), self.neighbour(x0 + 1, y0, edge),
              self.neighbour(x0, y0 + 1, edge), self.neighbour(x0 + 1, y0 + 1, edge)]
        self.scalar_2x2(x, y, ns, ws)

    def vector_groups(self):
        return self.vec and (self.filt == 1 or (self.filt == 3 and self.mag))
    def four(self, x, y, spots, how, block=None):
        if not self.vector_groups():
            for i in range(4):
                if how == 'in': self.in_block(block, x + i, y, spots[i])
                else: self.outer(x + i, y, spots[i], how == 'edge')
            return
        for i in range(4):
            ox, oy = spots[i][0], spots[i][1]
            x0, y0 = ox >> 8, oy >> 8
            ws = self.weights(ox, oy)
            pts = [(x0, y0)] if ws is None else [(x0, y0), (x0 + 1, y0), (x0, y0 + 1), (x0 + 1, y0 + 1)]
            if how == 'in': ns = [self.src.read(block, a, b) for a, b in pts]
            else: ns = [self.neighbour(a, b, how == 'edge') for a, b in pts]
            v = self.vector_pixel(ns, ws)
            for k in range(4): self.dst[y, x + i, k] = v[k]
            self.dst[y, x + i, 4] = v[3]

    def flatten(self, x, y, cx, cy):
        a = int(self.dst[y, x, 4])
        if a == 255: return
        sh = self.opts['shift'] & 31
        C = self.opts['checker'][((cx >> sh) + (cy >> sh)) & 1]
        for k in range(3):
            c = chan(C, k)
            if a == 0: self.dst[y, x, k] = c
            else:
                d = (int(self.dst[y, x, k]) - c) * a
                q = abs(d) // 255 * (1 if d >= 0 else -1)
                self.dst[y, x, k] = c + q
        self.dst[y, x, 4] = 255

    def run(self, rect, offset, m):
        left, top, right, bottom = rect
        width, height = right - left, bottom - top
        if width <= 0 or height <= 0: return
        h = Fr(1, 2) if self.centre else Fr(0)
        M = [Fr(v) for v in m]
        X0, Y0 = left + h, top + h
        mx = lambda X, Y: M[0] * X + M[1] * Y + M[2]
        my = lambda X, Y: M[3] * X + M[4] * Y + M[5]
        vals = [mx(X0, Y0), my(X0, Y0), mx(X0 + 1, Y0) - mx(X0, Y0), my(X0 + 1, Y0) - my(X0, Y0),
                mx(X0, Y0 + 1) - mx(X0, Y0), my(X0, Y0 + 1) - my(X0, Y0)]
        f = [to_fixed(v) for v in vals]
        if None in f: return
        sx0, sy0, pxs, pys, rxs, rys = f
        step = self.step
        half = ((step << 8) >> 1) if self.centre else 0
        bx, by = (left + offset[0]) & 255, (top + offset[1]) & 255
        for r in range(height):
            posx, posy = wrap64(sx0 + r * rxs), wrap64(sy0 + r * rys)
            y = by + r; cy = top + r
            x = bx; cx = left
            cache = [-1, None]
            n0 = min(width, (-x) & 3)
            groups, tail = (width - n0) // 4, (width - n0) % 4
            def planes(index, x0, y0):
                if index != cache[0]:
                    if self.src.index != index: self.src.move(x0 & ~255, y0 & ~255)
                    cache[0], cache[1] = index, self.src.planes()
                return cache[1]
            def single():
                nonlocal posx, posy, x, cx
                spot = (reduce248(posx - half), reduce248(posy - half), reduce248(posx), reduce248(posy))
                ox, oy = spot[0], spot[1]
                x0, y0, x1, y1 = ox >> 8, oy >> 8, (ox + step + 255) >> 8, (oy + step + 255) >> 8
                kind, index = self.route(x0, y0, x1, y1)
                if kind == 'out':
                    if self.fill:
                        for k in range(3): self.dst[y, x, k] = chan(self.opts['fill'], k)
                        self.dst[y, x, 4] = 255
                elif kind == 'in':
                    block = planes(index, x0, y0)
                    if block is None: self.dst[y, x, 4] = 0
                    else: self.in_block(block, x, y, spot)
                else:
                    self.outer(x, y, spot, kind == 'edge'); cache[0] = -1
                if self.checker: self.flatten(x, y, cx, cy)
                posx, posy = wrap64(posx + pxs), wrap64(posy + pys)
                x += 1; cx += 1
            for _ in range(n0): single()
            for _ in range(groups):
                spots = []
                for i in range(4):
                    qx, qy = wrap64(posx + i * pxs), wrap64(posy + i * pys)
                    spots.append((reduce248(qx - half), reduce248(qy - half), reduce248(qx), reduce248(qy)))
                x0 = min(s[0] for s in spots) >> 8; y0 = min(s[1] for s in spots) >> 8
                x1 = (max(s[0] for s in spots) + step + 255) >> 8; y1 = (max(s[1] for s in spots) + step + 255) >> 8
                kind, index = self.route(x0, y0, x1, y1)
                if kind == 'out':
                    if self.fill:
                        for i in range(4):
                            for k in range(3): self.dst[y, x + i, k] = chan(self.opts['fill'], k)
                            self.dst[y, x + i, 4] = 255
                elif kind == 'in':
                    block = planes(index, x0, y0)
                    if block is None: self.dst[y, x:x + 4, 4] = 0
                    else: self.four(x, y, spots, 'in', block)
                else:
                    self.four(x, y, spots, kind); cache[0] = -1
                if self.checker:
                    for i in range(4): self.flatten(x + i, y, cx + i, cy)
                posx, posy = wrap64(posx + 4 * pxs), wrap64(posy + 4 * pys)
                x += 4; cx += 4
            for _ in range(tail): single()
)PY";
