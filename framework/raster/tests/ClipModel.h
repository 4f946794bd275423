#pragma once
// The Python model of the clipping rule of copies and composites between two images: clip(...) gives
// [non-empty, destination rectangle, source rectangle] as 32-bit rectangles hold them.
inline const char* kClipModel = R"PY(
def clip(dx, dy, w, h, sx, sy, dw, dh, sw, sh):
    if dx < 0: w += dx; sx -= dx; dx = 0
    if dy < 0: h += dy; sy -= dy; dy = 0
    if sx < 0: dx -= sx; w += sx; sx = 0
    if sy < 0: dy -= sy; h += sy; sy = 0
    if dx + w >= dw: w = dw - dx
    if dy + h >= dh: h = dh - dy
    if sx + w >= sw: w = sw - sx
    if sy + h >= sh: h = sh - sy
    i32 = lambda v: (v + 2**31) % 2**32 - 2**31  # what 32-bit rectangles hold of an empty result
    return [int(w > 0 and h > 0)] + [i32(v) for v in (dx, dy, dx + w, dy + h, sx, sy, sx + w, sy + h)]
)PY";
