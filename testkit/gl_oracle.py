#!/usr/bin/python3
# OpenGL answers for the 3D core's tests: matrices of the fixed-function pipeline, GLU projections and
# GL_SELECT hits, from Mesa's software rasteriser in a surfaceless pbuffer context (no display, no GPU).
# One request per input line, one answer line per request; numbers are written with repr (exact floats).
#   lookat ex ey ez tx ty tz ux uy uz   -> 16 (the model-view array)
#   frustum l r b t n f | ortho l r b t n f -> 16
#   lookat64, frustum64, ortho64 with the same arguments -> 16, the same matrices in numpy float64
#   project mv[16] p[16] vp[4] x y z    -> window x y z (gluProject)
#   unproject mv[16] p[16] vp[4] x y z  -> object x y z (gluUnProject)
#   select vp[4] px py pw ph cull p[16] mv[16] count {name kind n coords[3n]}...
#       kind 0 polygon, 1 line strip of two points, 2 box (min, max as two points)
#     -> pick projection[16], hit count, then per hit: name near (0..1), then per box name: corner-inside flag
# Arrays are OpenGL's column-major arrays, which read row by row are the row-vector matrices of the caller.
import os
import sys

os.environ["PYOPENGL_PLATFORM"] = "egl"
os.environ["EGL_PLATFORM"] = "surfaceless"
# The software rasteriser everywhere, so that a GPU never moves the tolerances.
os.environ["GALLIUM_DRIVER"] = "llvmpipe"
os.environ["LIBGL_ALWAYS_SOFTWARE"] = "1"

import ctypes

import numpy as np
from OpenGL import EGL


def make_context():
    dpy = EGL.eglGetDisplay(EGL.EGL_DEFAULT_DISPLAY)
    major, minor = EGL.EGLint(), EGL.EGLint()
    if not EGL.eglInitialize(dpy, ctypes.pointer(major), ctypes.pointer(minor)):
        sys.exit("eglInitialize failed")
    attrs = (EGL.EGLint * 7)(EGL.EGL_SURFACE_TYPE, EGL.EGL_PBUFFER_BIT, EGL.EGL_RENDERABLE_TYPE,
                             EGL.EGL_OPENGL_BIT, EGL.EGL_DEPTH_SIZE, 24, EGL.EGL_NONE)
    cfg, n = EGL.EGLConfig(), EGL.EGLint()
    if not EGL.eglChooseConfig(dpy, attrs, ctypes.pointer(cfg), 1, ctypes.pointer(n)) or n.value < 1:
        sys.exit("no pbuffer configuration")
    surface = EGL.eglCreatePbufferSurface(dpy, cfg, (EGL.EGLint * 5)(EGL.EGL_WIDTH, 64, EGL.EGL_HEIGHT, 64,
                                                                       EGL.EGL_NONE))
    EGL.eglBindAPI(EGL.EGL_OPENGL_API)
    ctx = EGL.eglCreateContext(dpy, cfg, EGL.EGL_NO_CONTEXT, None)
    if not EGL.eglMakeCurrent(dpy, surface, surface, ctx):
        sys.exit("eglMakeCurrent failed")


make_context()
from OpenGL import GL, GLU  # noqa: E402  (after the context exists)


def out(values):
    print(" ".join(repr(float(v)) for v in values))


def matrix(mode):
    return [float(v) for v in np.array(GL.glGetFloatv(mode), dtype=np.float64).reshape(16)]


def load(mode, array):
    GL.glMatrixMode(mode)
    GL.glLoadMatrixf(np.array(array, dtype=np.float32))


def select(t):
    vp = [int(v) for v in t[0:4]]
    px, py, pw, ph = t[4:8]
    cull = int(t[8])
    proj = t[9:25]
    mv = t[25:41]
    count = int(t[41])
    at = 42
    prims = []
    for _ in range(count):
        name, kind, n = int(t[at]), int(t[at + 1]), int(t[at + 2])
        pts = np.array(t[at + 3:at + 3 + 3 * n], dtype=np.float64).reshape(n, 3)
        prims.append((name, kind, pts))
        at += 3 + 3 * n
    GL.glViewport(*vp)
    GL.glMatrixMode(GL.GL_PROJECTION)
    GL.glLoadIdentity()
    # The caller's pointer has y growing downward.
    GLU.gluPickMatrix(px, vp[3] - py, pw, ph, vp)
    GL.glMultMatrixf(np.array(proj, dtype=np.float32))
    pick = matrix(GL.GL_PROJECTION_MATRIX)
    load(GL.GL_MODELVIEW, mv)
    GL.glDisable(GL.GL_CULL_FACE)
    GL.glFrontFace(GL.GL_CCW)
    GL.glSelectBuffer(4 * len(prims) + 16)
    GL.glRenderMode(GL.GL_SELECT)
    GL.glInitNames()
    GL.glPushName(0)
    for name, kind, pts in prims:
        GL.glLoadName(name)
        if kind == 0:
            if cull:
                GL.glEnable(GL.GL_CULL_FACE)
                GL.glCullFace(GL.GL_BACK if cull == 1 else GL.GL_FRONT)
            GL.glBegin(GL.GL_POLYGON)
            for p in pts:
                GL.glVertex3d(*p)
            GL.glEnd()
            GL.glDisable(GL.GL_CULL_FACE)
        elif kind == 1:
            GL.glBegin(GL.GL_LINES)
            for p in pts:
                GL.glVertex3d(*p)
            GL.glEnd()
        else:
            a, b = pts
            GL.glBegin(GL.GL_QUADS)
            for face in box_faces(a, b):
                for p in face:
                    GL.glVertex3d(*p)
            GL.glEnd()
    records = GL.glRenderMode(GL.GL_RENDER)
    values = pick + [len(records)]
    for r in records:
        values += [r.names[-1], r.near]
    # Corners of the pick frustum inside each box, in the box's space.
    m = np.array(pick, dtype=np.float64).reshape(4, 4).T @ np.array(mv, dtype=np.float64).reshape(4, 4).T
    back = np.linalg.inv(m)
    for name, kind, pts in prims:
        if kind != 2:
            continue
        inside = 0
        for c in [(x, y, z, 1.0) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]:
            q = back @ np.array(c)
            q = q[:3] / q[3]
            if np.all(q >= pts[0]) and np.all(q <= pts[1]):
                inside = 1
        values += [name, inside]
    out(values)


def lookat64(t):
    eye, center, up = (np.array(t[i:i + 3], dtype=np.float64) for i in (0, 3, 6))
    f = center - eye
    f /= np.linalg.norm(f)
    side = np.cross(f, up)
    side /= np.linalg.norm(side)
    u = np.cross(side, f)
    m = np.identity(4)
    m[0, :3], m[1, :3], m[2, :3] = side, u, -f
    m[:3, 3] = -m[:3, :3] @ eye
    return m.T.reshape(16)


def frustum64(l, r, b, t, n, f):
    m = np.zeros((4, 4))
    m[0, 0], m[0, 2] = 2 * n / (r - l), (r + l) / (r - l)
    m[1, 1], m[1, 2] = 2 * n / (t - b), (t + b) / (t - b)
    m[2, 2], m[2, 3] = -(f + n) / (f - n), -2 * f * n / (f - n)
    m[3, 2] = -1.0
    return m.T.reshape(16)


def ortho64(l, r, b, t, n, f):
    m = np.identity(4)
    m[0, 0], m[0, 3] = 2 / (r - l), -(r + l) / (r - l)
    m[1, 1], m[1, 3] = 2 / (t - b), -(t + b) / (t - b)
    m[2, 2], m[2, 3] = -2 / (f - n), -(f + n) / (f - n)
    return m.T.reshape(16)


def box_faces(a, b):
    x0, y0, z0 = a
    x1, y1, z1 = b
    return [
        [(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)],
        [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)],
        [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)],
        [(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)],
        [(x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (x0, y1, z0)],
        [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)],
    ]


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            print()
            continue
        cmd, t = words[0], [float(w) for w in words[1:]]
        if cmd == "lookat":
            GL.glMatrixMode(GL.GL_MODELVIEW)
            GL.glLoadIdentity()
            GLU.gluLookAt(*t)
            out(matrix(GL.GL_MODELVIEW_MATRIX))
        elif cmd in ("frustum", "ortho"):
            GL.glMatrixMode(GL.GL_PROJECTION)
            GL.glLoadIdentity()
            (GL.glFrustum if cmd == "frustum" else GL.glOrtho)(*t)
            out(matrix(GL.GL_PROJECTION_MATRIX))
        elif cmd == "lookat64":
            out(lookat64(t))
        elif cmd in ("frustum64", "ortho64"):
            out((frustum64 if cmd == "frustum64" else ortho64)(*t))
        elif cmd in ("project", "unproject"):
            mv = np.array(t[0:16], dtype=np.float64)
            p = np.array(t[16:32], dtype=np.float64)
            vp = np.array([int(v) for v in t[32:36]], dtype=np.int32)
            f = GLU.gluProject if cmd == "project" else GLU.gluUnProject
            out(f(t[36], t[37], t[38], mv, p, vp))
        elif cmd == "select":
            select(t)
        else:
            sys.exit("unknown request " + cmd)
        sys.stdout.flush()


main()
