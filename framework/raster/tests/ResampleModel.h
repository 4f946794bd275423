/*
 * Holds two Python programs as C++ string constants, which recompute in plain integer, fraction
 * and float steps what a resampler should write. The first walks a destination rectangle row by
 * row, maps each pixel into the source in fixed point, chooses a route by the source blocks its
 * footprint touches, and samples along that route. The second cuts the destination into 256 x 256
 * block pieces and runs one filter kernel over each, for scaled and for affine copies. Both keep a
 * record of which source blocks have data and which rectangle of the source is open, since a pixel
 * in a missing block follows other rules than a transparent one. The second uses no name defined
 * in the first.
 */
#pragma once
// The Python models of the resampling rules (transform blit, scaled and transformed copies) for the
// oracle tests.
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

// Scaled and affine copies use 32.32 positions: ipart is the floor and sub8 the top eight bits of
// the fraction, so 1.75 gives 1 and 192, and -0.25 gives -1 and 192. ctrunc_div and cmod exist
// because C++ division truncates toward zero where Python's floors. The start of each block piece
// is computed afresh from the floating-point scale and only the steps inside it are added up, so
// the truncation error of the step does not build up across blocks. Walking the rectangle in one
// piece would give other pixels.
inline const char* kStretchModel = R"PY(
# --- scaled copy model: whole images as integer arrays at their channel depth ---
M64 = 2**64
def to64(v): return (v + 2**63) % M64 - 2**63
def ipart(v): return to64(v) >> 32
def sub8(v): return (v % M64 >> 24) & 255
def ctrunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q
def cmod(a, b): return a - ctrunc_div(a, b) * b

def tile(v, w, flags, is_y):
    if w <= 0: return v
    m = v % w
    if flags & 0x20:
        if not is_y: return w - 1 - m
        return m if flags & 0x02 else w - 1 - m
    if flags & 0x10:
        period, r = ctrunc_div(v, w), cmod(v, w)
        if v > 0: return w - 1 - r if period & 1 else r
        if v < 0: return w - 1 + r if period & 1 else -r
        return 0
    return m

class Tiler:
    def __init__(self, flags, w, h, left=0, top=0):
        self.flags, self.w, self.h, self.left, self.top = flags, w, h, left, top
    def X(self, x): return self.left + tile(x - self.left, self.w, self.flags, False) if self.flags & 2 else x
    def Y(self, y): return self.top + tile(y - self.top, self.h, self.flags, True) if self.flags & 1 else y

class Img:
    # alpha (H, W), colour (H, W, n) at channel depth; blocks with data; the open rectangle's blocks
    def __init__(self, alpha, color, present, order, bytes_):
        self.a, self.c, self.present = alpha, color, present
        self.h, self.w = alpha.shape
        self.order, self.bytes = order, bytes_
        self.full = (1 << (8 * bytes_)) - 1
        self.n = color.shape[2]
        self.computed = 3 if order & 0x20 else self.n
        self.open = (0, 0, self.w, self.h)
    def has(self, x, y):
        l, t, r, b = self.open
        if x < 0 or y < 0 or x >= self.w or y >= self.h: return False
        if x < l or x >= r or y < t or y >= b: return False
        return bool(self.present[y >> 8, x >> 8])
    def read(self, x, y, A):
        # (alpha, colour list or None)
        if not self.has(x, y): return A, None
        return int(self.a[y, x]), [int(v) for v in self.c[y, x]]
    def chan(self, col, k): return self.full if col is None else col[k]

def aligned(r):
    return (r[0] >> 8 << 8, r[1] >> 8 << 8, -((-r[2]) >> 8) * 256, -((-r[3]) >> 8) * 256)

def intersect(a, b):
    r = (max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3]))
    return r if r[0] < r[2] and r[1] < r[3] else None

def pieces(rect):
    # the block pieces of a rectangle, row by row
    l, t, r, b = rect
    for by in range(t >> 8, ((b - 1) >> 8) + 1):
        for bx in range(l >> 8, ((r - 1) >> 8) + 1):
            q = intersect(rect, (bx * 256, by * 256, bx * 256 + 256, by * 256 + 256))
            if q: yield q

def put_empty(dst, x, y, A):
    dst.a[y, x] = A
    dst.c[y, x, :] = dst.full

def k_nearest(dst, src, q, x0, y0, sx, sy, tiler, A):
    y = y0
    for j in range(q[3] - q[1]):
        yi = ipart(y)
        if tiler:
            yi = tiler.Y(yi)
            if yi < 0 or yi >= src.h: y += sy; continue
        x = x0
        for i in range(q[2] - q[0]):
            xi = ipart(x)
            if tiler: xi = tiler.X(xi)
            X, Y = q[0] + i, q[1] + j
            if src.has(xi, yi):
                dst.a[Y, X] = src.a[yi, xi]; dst.c[Y, X, :] = src.c[yi, xi, :]
            else: put_empty(dst, X, Y, A)
            x += sx
        y += sy

def map_neighbour(nx, ny, tiler, limit):
    # a neighbour outside the limit goes through the tiling rule (reversed tiling: always), else is skipped
    if not limit: return nx, ny
    out = lambda: nx < limit[0] or nx >= limit[2] or ny < limit[1] or ny >= limit[3]
    if not out() and not (tiler and tiler.flags & 0x20): return nx, ny
    if not tiler or not tiler.flags & 3: return None, None
    nx, ny = tiler.X(nx), tiler.Y(ny)
    return (None, None) if out() else (nx, ny)

def bilinear_pixel(dst, src, X, Y, xi, yi, fx, fy, tiler, limit, A):
    ws = [(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy, fx * fy]
    asum = wsum = 0; csum = [0] * 4
    for n in range(4):
        nx, ny = xi + (n & 1), yi + (n >> 1)
        nx, ny = map_neighbour(nx, ny, tiler, limit)
        if nx is None: continue
        a, col = src.read(nx, ny, A)
        if a == 0: continue
        asum += a * ws[n]
        for k in range(src.computed): csum[k] += src.chan(col, k) * ws[n]
        wsum += ws[n]
    if wsum:
        dst.a[Y, X] = asum >> 16
        for k in range(src.computed): dst.c[Y, X, k] = csum[k] // wsum
    else:
        dst.a[Y, X] = 0
        for k in range(src.computed): dst.c[Y, X, k] = dst.full

def k_bilinear(dst, src, q, x0, y0, sx, sy, tiler, limit, A, colY=0, rowX=0):
    rx, ry = x0, y0
    for j in range(q[3] - q[1]):
        x, y = rx, ry
        for i in range(q[2] - q[0]):
            bilinear_pixel(dst, src, q[0] + i, q[1] + j, ipart(x), ipart(y), sub8(x), sub8(y), tiler, limit, A)
            x += sx; y += colY
        rx += rowX; ry += sy

def box_span(a, b, extent):
    f, l = min(a, b), max(a, b)
    if l <= f: l = f + 1
    if l == extent - 1: l = extent
    return f, l

def k_box(dst, src, q, x0, y0, sx, sy, A):
    y = y0
    for j in range(q[3] - q[1]):
        ya, yb = box_span(ipart(y), ipart(y + sy), src.h)
        x = x0
        for i in range(q[2] - q[0]):
            xa, xb = box_span(ipart(x), ipart(x + sx), src.w)
            asum = cnt = 0; cs = [0] * 4
            for yy in range(ya, yb):
                for xx in range(xa, xb):
                    a, col = src.read(xx, yy, A)
                    asum += a
                    if a == 0: continue
                    cnt += 1
                    for k in range(src.computed): cs[k] += src.chan(col, k)
            X, Y = q[0] + i, q[1] + j
            if asum == 0:
                dst.a[Y, X] = 0
                for k in range(src.computed): dst.c[Y, X, k] = dst.full
            else:
                dst.a[Y, X] = asum // ((xb - xa) * (yb - ya))
                for k in range(src.computed): dst.c[Y, X, k] = cs[k] // cnt
            x += sx
        y += sy

def exact_span(a, b, extent):
    if to64(b) < to64(a): a, b = b, a
    ia, ib = ipart(a), ipart(b)
    fa, fb = (a % 2**32) / 2**32, (b % 2**32) / 2**32
    if ia == ib: return [(ia, fb - fa)]
    first, fw = ia, 1 - fa
    last, lw = (ib - 1, 1.0) if fb == 0 else (ib, fb)
    if last > extent - 1: last = max(extent - 1, first)
    if last == first: return [(first, fw)]
    return [(first, fw)] + [(i, 1.0) for i in range(first + 1, last)] + [(last, lw)]

def k_exact(dst, src, q, x0, y0, sx, sy, A):
    y = y0
    for j in range(q[3] - q[1]):
        rows = exact_span(y, y + sy, src.h)
        x = x0
        for i in range(q[2] - q[0]):
            cols = exact_span(x, x + sx, src.w)
            W = Wa = 0.0; s = [0.0] * 4
            for yy, rw in rows:
                for xx, cw in cols:
                    w = rw * cw
                    a, col = src.read(xx, yy, A)
                    W += w; Wa += a * w
                    for k in range(src.computed): s[k] += src.chan(col, k) * a * w
            X, Y = q[0] + i, q[1] + j
            if Wa == 0 or W == 0:
                dst.a[Y, X] = 0
                for k in range(src.computed): dst.c[Y, X, k] = dst.full
            else:
                dst.a[Y, X] = min(int(Wa / W + 0.5), dst.full)
                for k in range(src.computed): dst.c[Y, X, k] = min(int(s[k] / Wa + 0.5), dst.full)
            x += sx
        y += sy

def halve(dst, src):
    if dst.bytes != src.bytes or dst.order != src.order: return 0
    for q in pieces((0, 0, src.w, src.h)):
        h = intersect((q[0] // 2, q[1] // 2, q[2] // 2, q[3] // 2), (0, 0, dst.w, dst.h))
        if not h or not src.present[q[1] >> 8, q[0] >> 8]: continue
        for Y in range(h[1], h[3]):
            for X in range(h[0], h[2]):
                quad = [(2 * X + (n & 1), 2 * Y + (n >> 1)) for n in range(4)]
                al = [int(src.a[y, x]) for x, y in quad]
                a = sum(al) >> 2
                dst.a[Y, X] = a
                if a == 0: continue
                for k in range(src.computed):
                    v = [int(src.c[y, x, k]) for (x, y), aa in zip(quad, al) if aa]
                    dst.c[Y, X, k] = sum(v) // len(v)
                if src.order & 0x20 and src.bytes == 1: dst.c[Y, X, 3] = 255
    return 1

def reduce_pow2(dst, rect, src, scale):
    if dst.bytes != src.bytes or dst.order != src.order or src.bytes not in (1, 2): return 0
    if not scale > 0: return 0
    v, k = 0.5, 1
    while v > scale and k < 31: v *= 0.5; k += 1
    if not abs(v - scale) <= 1e-8: return 0
    if any(not -2**31 <= (c << k) < 2**31 for c in rect): return 0
    src.open = aligned(tuple(c << k for c in rect))
    r = intersect(rect, (0, 0, dst.w, dst.h))
    if not r: return 1
    n = 1 << k
    for Y in range(r[1], r[3]):
        for X in range(r[0], r[2]):
            pts = [(x, y) for y in range(Y << k, (Y + 1) << k) for x in range(X << k, (X + 1) << k) if src.has(x, y)]
            if not pts:
                dst.a[Y, X] = 0; dst.c[Y, X, :] = dst.full; continue
            al = [int(src.a[y, x]) for x, y in pts]
            asum = sum(al); cnt = sum(1 for a in al if a)
            dst.a[Y, X] = asum >> (2 * k)
            for ch in range(src.computed):
                if cnt == 0: dst.c[Y, X, ch] = dst.full
                elif asum < (dst.full << (2 * k)):
                    dst.c[Y, X, ch] = sum(int(src.c[y, x, ch]) for (x, y), a in zip(pts, al) if a) // cnt
                else:
                    dst.c[Y, X, ch] = sum(int(src.c[y, x, ch]) for x, y in pts) >> (2 * k)
    return 1

def stretch(dst, src, D, S, L, filt, tiling, flipX, flipY, A):
    if dst.bytes != src.bytes or dst.order != src.order: return 0
    if S[2] - S[0] <= 0 or S[3] - S[1] <= 0 or D[2] - D[0] <= 0 or D[3] - D[1] <= 0: return 0
    sw, sh, dw, dh = float(S[2] - S[0]), float(S[3] - S[1]), float(D[2] - D[0]), float(D[3] - D[1])
    mx, my = sw / dw, sh / dh
    if flipX: mx = -mx
    if flipY: my = -my
    sx, sy = int(mx * 4294967296.0), int(my * 4294967296.0)
    if tiling:
        if filt != 1: filt = 2
    else:
        L = intersect(L, D)
        if not L: return 1
        if not flipX and not flipY:
            assert not (sw == dw and sh == dh), 'plain copies are not modelled'
            if filt != 1 and S == (0, 0, src.w, src.h) and D[2] - D[0] == (S[2] - S[0]) // 2 and \
               D[3] - D[1] == (S[3] - S[1]) // 2 and D[0] == 0 and D[1] == 0 and L == D:
                return halve(dst, src)
        if filt == 0:
            av = (abs(mx) + abs(my)) / 2
            filt = 1 if av < 0.5 else 3 if av > 2 else 2
    c = 0.5 if filt == 1 else 0.0
    src.open = aligned(S)
    tiler = Tiler(tiling, src.w, src.h) if tiling else None
    limit = (0, 0, src.w, src.h) if tiling and A == 0 else None
    for q in pieces(intersect(L, (0, 0, dst.w, dst.h)) or (0, 0, 0, 0)):
        x0 = int(((S[2] if flipX else S[0]) + (q[0] - D[0] + c) * mx) * 4294967296.0)
        y0 = int(((S[3] if flipY else S[1]) + (q[1] - D[1] + c) * my) * 4294967296.0)
        if filt == 1: k_nearest(dst, src, q, x0, y0, sx, sy, tiler, A)
        elif filt == 2 and src.bytes != 4: k_bilinear(dst, src, q, x0, y0, sx, sy, tiler, limit, A)
        elif filt == 3 and src.bytes != 4: k_box(dst, src, q, x0, y0, sx, sy, A)
        elif filt == 4: k_exact(dst, src, q, x0, y0, sx, sy, A)
    return 1

# --- the general affine copy ---
import math
def inv_affine(m):
    a, b, tx, c, d, ty = m
    det = a * d - b * c
    if not (det < -1e-8 or det > 1e-8): return None
    i = 1 / det
    return [d * i, -b * i, (b * ty - tx * d) * i, -c * i, a * i, (c * tx - ty * a) * i]

def cubic_weights(f):
    t = f / 256.0; t2 = t * t; t3 = t2 * t
    v = [-t * (1 - t) * (1 - t), 1 - 2 * t2 + t3, t + t2 - t3, t3 - t2]
    return [int(math.copysign(math.floor(abs(x * 65536) + 0.5), x)) for x in v]

def bicubic_pixel(dst, src, X, Y, xi, yi, fx, fy, tiler, limit, A):
    wx, wy = cubic_weights(fx), cubic_weights(fy)
    asum = wsum = 0; cs = [0] * 4; taken = False
    for n in range(16):
        nx, ny = xi - 1 + (n & 3), yi - 1 + (n >> 2)
        nx, ny = map_neighbour(nx, ny, tiler, limit)
        if nx is None: continue
        taken = True
        a, col = src.read(nx, ny, A)
        if a == 0: continue
        w = (wx[n & 3] * wy[n >> 2]) >> 16
        asum += a * w
        for k in range(src.computed): cs[k] += src.chan(col, k) * w
        wsum += w
    if not taken: put_empty(dst, X, Y, A); return
    full = dst.full
    alpha = 0 if asum <= 0 else full if asum >= (full << 16) else (asum + 0x8000) >> 16
    dst.a[Y, X] = min(alpha, full)
    if alpha == 0:
        for k in range(src.computed): dst.c[Y, X, k] = full
        return
    ws = max(wsum, 1)
    for k in range(src.computed):
        v = ctrunc_div(cs[k] + ws // 2, ws)
        dst.c[Y, X, k] = min(max(v, 0), full)

def affine_general(dst, src, S, m, D, filt, tiling, A):
    if dst.bytes != src.bytes or dst.order != src.order: return 0
    xs = [S[0], S[2], S[2], S[0]]; ys = [S[1], S[1], S[3], S[3]]
    px = [m[0] * xs[i] + m[1] * ys[i] + m[2] for i in range(4)]
    py = [m[3] * xs[i] + m[4] * ys[i] + m[5] for i in range(4)]
    B = (math.floor(min(px)), math.floor(min(py)), math.ceil(max(px)), math.ceil(max(py)))
    if B[2] <= B[0] or B[3] <= B[1]: B = (0, 0, 0, 0)
    if tiling: B = D
    else:
        B = intersect(B, D)
        if not B: return 0
    inv = inv_affine(m)
    if inv is None: return 0
    c = 0.5 if filt == 0 else 0.0
    src.open = aligned(S)
    fx = lambda v: int(v * 4294967296.0)
    sx, colY, rowX, sy = fx(inv[0]), fx(inv[3]), fx(inv[1]), fx(inv[4])
    tiler = Tiler(tiling, S[2] - S[0], S[3] - S[1], S[0], S[1]) if tiling else None
    limit = S if A == 0 else None
    for q in pieces(intersect(B, (0, 0, dst.w, dst.h)) or (0, 0, 0, 0)):
        X0, Y0 = q[0] + c, q[1] + c
        x0, y0 = fx(inv[0] * X0 + inv[1] * Y0 + inv[2]), fx(inv[3] * X0 + inv[4] * Y0 + inv[5])
        rx, ry = x0, y0
        for j in range(q[3] - q[1]):
            x, y = rx, ry
            for i in range(q[2] - q[0]):
                X, Y = q[0] + i, q[1] + j
                xi, yi = ipart(x), ipart(y)
                if filt == 0:
                    if (xi < S[0] or xi >= S[2] or yi < S[1] or yi >= S[3]) and tiler and tiler.flags & 3:
                        xi, yi = tiler.X(xi), tiler.Y(yi)
                    if S[0] <= xi < S[2] and S[1] <= yi < S[3] and src.has(xi, yi):
                        dst.a[Y, X] = src.a[yi, xi]; dst.c[Y, X, :] = src.c[yi, xi, :]
                    else: put_empty(dst, X, Y, A)
                elif src.bytes != 4:
                    (bicubic_pixel if filt == 2 else bilinear_pixel)(dst, src, X, Y, xi, yi, sub8(x), sub8(y), tiler, limit, A)
                x += sx; y += colY
            rx += rowX; ry += sy
    return 1
)PY";
